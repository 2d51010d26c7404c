/*
 * Shows an upstream value as one line of text in the node's display field. A new connection and
 * the Refresh button pull the value through updateFromInput, while updateInputWidget receives a
 * value handed to it. Both paths end in updateDisplay, which formats, flattens and cuts the text;
 * disconnecting passes it None. The pull tries several places in turn, moving on as long as the
 * value is still None.
 */
#include "core/stdblocks/print_node.hpp"

#include "core/stdblocks/value_preview.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

const QString kDisplay = QStringLiteral("display");

// None is named "None" here, not "NoneType" as its Python type would be.
std::string className(const py::handle& value)
{
    return value.is_none() ? std::string("None") : py::str(py::type::of(value).attr("__name__")).cast<std::string>();
}

} // namespace

nodegraph::NodeType Print::nodeType()
{
    return {QStringLiteral("basic.print"), QStringLiteral("Print"), QStringLiteral("Print")};
}

const QString& Print::description()
{
    static const QString text = QStringLiteral(
        "A PRINT node that displays any type of data in a text preview field.\n"
        "\n"
        "This node has:\n"
        "- One input port (no output)\n"
        "- A single-line text preview of the connected value\n"
        "- Automatic update when input value changes\n"
        "\n"
        "The node can display any Python data type, formatting it intelligently for readability:\n"
        "- Primitives: int, float, str, bool, complex, None\n"
        "- Collections: list, dict, tuple, set (with length info and smart truncation)\n"
        "- NumPy arrays: with shape, dtype, size, memory usage, and preview\n"
        "- Pandas DataFrames/Series: with shape, dtypes, and preview\n"
        "- Binary data: bytes, bytearray (with hex preview)\n"
        "- Qt objects: PySide6/PyQt objects with object names\n"
        "- Custom objects: using __dict__ or repr with attribute count\n"
        "- Callables: functions, methods, classes with docstring preview\n"
        "- Large data: automatic truncation and preview for performance\n"
        "\n"
        "Features smart formatting that:\n"
        "- Shows metadata (type, length, shape, dtype, memory) for complex types\n"
        "- Truncates large structures to prevent performance issues\n"
        "- Provides readable previews for binary and hex data\n"
        "- Handles nested structures with depth limits\n"
        "- Gracefully handles formatting errors with fallback display");
    return text;
}

Print::Print()
    : BuiltinNode(nodeType())
{
    // The constructor creates Python objects, so it needs the GIL. The acquire nests, which lets
    // updateDisplay take it again below.
    py::gil_scoped_acquire gil;
    add_input(kIn, false, true);
    add_text_input(kDisplay, QString(), QStringLiteral("<No data>"), {}, {}, {}, QStringLiteral("text"));
    // The button may come back null, in which case nothing is connected. With context() as
    // receiver, Qt drops the connection when that object is destroyed.
    if (nodegraph::NodeBaseWidget* refresh = add_button(QStringLiteral("refresh"), QString(), QStringLiteral("Refresh")))
        QObject::connect(refresh, &nodegraph::NodeBaseWidget::value_changed, context(),
                         [this] { runSlot("Print Refresh", [this] { updateFromInput(); }); });
    // Comes last because it writes to the display field added above.
    updateDisplay(py::none());
}

Print::~Print() = default;

void Print::updateDisplay(const py::object& value)
{
    py::gil_scoped_acquire gil;
    // Python slices count code points, as the cut must.
    const py::str flat = py::str(formatValuePreview(value)).attr("replace")("\n", " ");
    py::object shown = flat;
    // A text of exactly 500 characters is shown whole; one of 501 becomes its first 500 plus
    // "...", 503 in all.
    if (py::len(flat) > 500)
        shown = py::object(flat[py::slice(0, 500, 1)]).attr("__add__")("...");
    showDisplayText(kDisplay, QString::fromStdString(shown.cast<std::string>()));
    if (value.is_none())
        log::info("Print node: Displayed <No data> (input is None)");
    else
        log::debug("Print node: Displayed value of type " + className(value));
}

// Pulls the value from the node at the other end of the pipe. A missing port or an empty
// connection list clears the display by showing None.
void Print::updateFromInput()
{
    py::gil_scoped_acquire gil;
    nodegraph::Port* in = get_input(kIn);
    if (!in) {
        updateDisplay(py::none());
        log::debug("Print node: No input port found");
        return;
    }
    const std::vector<nodegraph::Port*> peers = in->connected_ports();
    if (peers.empty()) {
        updateDisplay(py::none());
        log::debug("Print node: No connected ports");
        return;
    }
    // Only the first connected port is read. Its name serves below as the key for the recorded
    // value and for both property lookups.
    nodegraph::BaseNode* upstream = peers.front()->node();
    const QString portName = peers.front()->name();
    const std::string port = portName.toStdString();
    py::object value = py::none();
    // ValueRecord is an interface a node may have besides its node base, as Kwargs does, so the
    // cast asks whether this upstream has it. A recorded None looks the same as no record and lets
    // the search go on.
    if (dynamic_cast<callable::ValueRecord*>(upstream)) {
        value = callable::recordedValue(upstream, portName);
        log::debug("Print node: Got value from _output_values[" + port + "]: " + className(value));
    }
    if (value.is_none()) {
        // getValue takes no port name, so this value belongs to the node as a whole; that is why
        // the record for the port is tried first.
        if (auto* current = dynamic_cast<callable::CurrentValue*>(upstream)) {
            try {
                value = current->getValue();
                log::debug("Print node: Got value from get_value(): " + className(value));
            } catch (const std::exception& error) {
                // The exception is logged and goes no further, so a failing getValue still leaves
                // the property lookups to try.
                log::warning("Print node: Error calling get_value(): " + errorText(error));
            }
        }
    }
    if (value.is_none()) {
        // Falls back to a property that has the same name as the port. A failed lookup is logged
        // at debug level and leaves the value None.
        try {
            value = propertyToPython(upstream->get_property(portName));
            log::debug("Print node: Got value from get_property(" + port + "): " + className(value));
        } catch (const std::exception& error) {
            log::debug("Print node: Could not get property " + port + ": " + errorText(error));
        }
    }
    // Last resort: the same name, asked of the node's model directly.
    if (value.is_none()) {
        try {
            value = propertyToPython(upstream->model().get_property(portName));
            log::debug("Print node: Got value from model.get_property(" + port + "): " + className(value));
        } catch (const std::exception& error) {
            log::debug("Print node: Could not get model property " + port + ": " + errorText(error));
        }
    }
    // An upstream that really holds None ends up here as well, since None is the mark for "nothing
    // found" throughout. The display is updated either way.
    if (value.is_none())
        log::info("Print node: Could not retrieve value from " + upstream->name().toStdString() + " port '"
                      + port + "'. Source node type: " + upstream->nodeType().className.toStdString());
    else
        log::info("Print node: Successfully retrieved value of type " + className(value) + " from "
                      + upstream->name().toStdString() + " port '" + port + "'");
    updateDisplay(value);
}

// Shows the value it is given without asking the upstream node; the port name is only logged. The
// value must be a real Python object, None included, because its type is read for the log.
void Print::updateInputWidget(const QString& portName, py::object value)
{
    py::gil_scoped_acquire gil;
    log::info("Print node: _update_input_widget called with port_name='" + portName.toStdString()
                  + "', value type=" + py::str(py::type::of(value).attr("__name__")).cast<std::string>());
    updateDisplay(value);
}

void Print::on_input_connected(nodegraph::Port*, nodegraph::Port*)
{
    // The ports passed in are ignored: updateFromInput looks up the input itself, so it relies on
    // the new link already being listed by connected_ports().
    runSlot("Print on_input_connected", [this] { updateFromInput(); });
}

void Print::on_input_disconnected(nodegraph::Port*, nodegraph::Port*)
{
    // Shows None directly instead of pulling again, so the result does not depend on whether the
    // port still lists its old peer.
    runSlot("Print on_input_disconnected", [this] { updateDisplay(py::none()); });
}

} // namespace plexora::stdblocks
