/*
 * Splits an incoming value into elements and hands each to the output named after its index. The
 * index text is parsed into a list, the output ports are brought into line with that list, and the
 * list then drives the extraction. Values arrive in two ways, pushed in by an upstream node or
 * fetched from the first connected peer after a connection or a text change, and both end in
 * unpackValue. That method refills the output record and pushes element by element, so the ports
 * must match the index list before it runs.
 */
#include "core/stdblocks/unpack_node.hpp"

#include <pybind11/stl.h>

#include "nodegraph/port.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <algorithm>

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

const QString kIndices = QStringLiteral("indices");

// Index 2 gives "out_2" and -1 gives "out_-1", so 2 and -1 have separate ports even when they read
// the same element of a three-element list.
QString portFor(long long index)
{
    return QStringLiteral("out_") + QString::number(index);
}

// Goes through Python's list repr, so the caller must hold the GIL; the result reads like "[0, 2,
// -1]".
std::string listText(const std::vector<long long>& indices)
{
    return py::repr(py::cast(indices)).cast<std::string>();
}

} // namespace

nodegraph::NodeType Unpack::nodeType()
{
    return {QStringLiteral("basic.unpack"), QStringLiteral("Unpack"), QStringLiteral("Unpack")};
}

const QString& Unpack::description()
{
    static const QString text = QStringLiteral(
        "A node that unpacks sequences (tuple, list, etc.) and outputs individual elements by index.\n"
        "\n"
        "- One input that accepts any sequence-like object\n"
        "- A text input of comma-separated indices (e.g. \"0,1,2\" or \"0, 2, 4\")\n"
        "- Output ports created from the indices, one element per port\n"
        "- Negative indices count from the end\n"
        "\n"
        "Examples:\n"
        "- [10, 20, 30, 40] with \"0,2\": out_0 = 10, out_2 = 30\n"
        "- ('a', 'b', 'c') with \"1,2\": out_1 = 'b', out_2 = 'c'\n"
        "- \"hello\" with \"0,4\": out_0 = 'h', out_4 = 'o'\n"
        "- [1, 2, 3] with \"-1\": out_-1 = 3\n"
        "- [1, 2, 3] with \"0,-1\": out_0 = 1, out_-1 = 3");
    return text;
}

// The text "2, x,,-1" gives {2, -1}: "x" is warned about and the empty piece is dropped silently.
// Duplicates stay in the list.
std::vector<long long> Unpack::parseIndices(const QString& text)
{
    std::vector<long long> indices;
    if (text.trimmed().isEmpty())
        return {0, 1, 2};
    py::gil_scoped_acquire gil;
    // Python's own int(), which reads "+1", " 2" and "1_000" as Python code would.
    const py::handle toInt(reinterpret_cast<PyObject*>(&PyLong_Type));
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty())
            continue;
        try {
            // Both steps may throw: int() on text that is no integer, and the cast on a number
            // beyond 64 bits. Either way only this piece is lost.
            indices.push_back(toInt(py::str(piece.toStdString())).cast<long long>());
        } catch (const std::exception&) {
            log::warning("Invalid index '" + piece.toStdString() + "' in Unpack node, skipping");
        }
    }
    // Reached with no index for text such as "," or "a,b", so the node still has outputs.
    if (indices.empty())
        return {0, 1, 2};
    return indices;
}

Unpack::Unpack()
    : BuiltinNode(nodeType())
{
    py::gil_scoped_acquire gil;
    set_port_deletion_allowed(true);
    add_input(kIn, false, true);
    add_text_input(kIndices, QStringLiteral("unpack indices"), QStringLiteral("0,1,2"));
    // Must follow add_text_input, because the port list is read from that text.
    createOutputPorts();
}

Unpack::~Unpack() = default;

void Unpack::onPropertyChanged(const QString& name, const nodegraph::PropertyValue&)
{
    if (name == kIndices)
        runSlot("Unpack on_indices_changed", [this] { onIndicesChanged(); });
}

void Unpack::onIndicesChanged()
{
    // Ports first: updateOutputs walks the new index list and pushes through the ports by name.
    createOutputPorts();
    updateOutputs();
}

// Works by difference, so a port that stays listed keeps its pipes. Going from "0,1,2" to "0,2,-1"
// deletes out_1, adds out_-1 and leaves out_0 and out_2 alone.
void Unpack::createOutputPorts()
{
    py::gil_scoped_acquire gil;
    // These defaults remain in force when the text cannot be read below.
    std::vector<long long> indices{0, 1, 2};
    if (nodeView() && !get_widget(kIndices)) {
        log::warning("Unpack node: indices widget not found, using defaults");
    } else {
        try {
            indices = parseIndices(inputText(kIndices));
        } catch (const std::exception& error) {
            log::warning("Unpack node: Error getting indices from widget: " + errorText(error) + ". Using defaults.");
        }
    }
    QStringList wanted;
    for (long long index : indices)
        wanted << portFor(index);
    int due = 0;
    for (const auto& [name, port] : outputs()) {
        if (wanted.contains(name))
            continue;
        ++due;
        try {
            disconnectAllWithoutUndo(*port);
            delete_output(name);
            // The recorded element goes with its port. The key is looked up first because
            // PyDict_DelItem on a missing key would leave a KeyError set in the interpreter.
            if (m_outputValues->contains(pyText(name)))
                PyDict_DelItem(m_outputValues->ptr(), pyText(name).ptr());
            log::info("Unpack node: Removed output port " + name.toStdString());
        } catch (const std::exception& error) {
            log::error("Unpack node: Error removing port " + name.toStdString() + ": " + errorText(error));
        }
    }
    int created = 0;
    for (const QString& name : wanted) {
        // Also takes care of duplicates: for "0,0" the second round finds out_0 already there.
        if (!get_output(name)) {
            add_output(name, true, false);
            ++created;
        }
    }
    m_currentIndices = indices;
    if (created > 0 || due > 0)
        log::info("Unpack node: Created " + std::to_string(created) + " ports, removed "
                      + std::to_string(due) + " ports. Total: " + std::to_string(indices.size())
                      + " ports for indices: " + listText(indices));
}

void Unpack::updateOutputs()
{
    py::gil_scoped_acquire gil;
    nodegraph::Port* in = get_input(kIn);
    const std::vector<nodegraph::Port*> peers = in ? in->connected_ports() : std::vector<nodegraph::Port*>{};
    if (peers.empty()) {
        // Only the record is emptied here; nothing is pushed, so connected nodes are not told.
        m_outputValues->clear();
        return;
    }
    nodegraph::BaseNode* upstream = peers.front()->node();
    py::object value = py::none();
    // A recorded value is looked up by the peer's port name and takes precedence; a node that is
    // both a ValueRecord and a CurrentValue is read through its record. With neither interface the
    // value stays None and the outputs are cleared.
    if (dynamic_cast<callable::ValueRecord*>(upstream))
        value = callable::recordedValue(upstream, peers.front()->name());
    else if (auto* current = dynamic_cast<callable::CurrentValue*>(upstream))
        value = current->getValue();
    unpackValue(value);
}

void Unpack::unpackValue(const py::object& value)
{
    // Cleared before any check, so each early return below leaves an empty record instead of
    // elements of the previous value.
    m_outputValues->clear();
    if (value.is_none()) {
        log::info("Unpack node: Input value is None, outputs cleared");
        return;
    }
    const std::string type = pyTypeName(value);
    std::string description = "type=" + type;
    // This length is for the log line alone, so a failure to get it is ignored; the one that
    // counts is taken further down.
    if (py::hasattr(value, "__len__")) {
        try {
            description += ", len=" + std::to_string(py::len(value));
        } catch (const std::exception&) {
        }
    }
    log::info("Unpack node: Received value - " + description);
    if (!py::hasattr(value, "__getitem__")) {
        log::warning("Unpack node: Input value of type " + type + " is not subscriptable");
        return;
    }
    long long length = 0;
    try {
        length = static_cast<long long>(py::len(value));
    } catch (py::error_already_set& error) {
        // A TypeError means the object has no usable length, and the value is given up with a
        // warning. Other Python errors go on to the caller.
        if (!error.matches(PyExc_TypeError))
            throw;
        log::warning("Unpack node: Cannot get length of " + type);
        return;
    }
    for (long long index : m_currentIndices) {
        const QString port = portFor(index);
        try {
            // Catches a negative index that reaches past the front: with length 3, -4 gives -1 and
            // yields None, while -3 gives 0 and goes on. An index past the end is left to the
            // IndexError handler.
            if (index < 0 && length + index < 0) {
                log::warning("Unpack node: Index " + std::to_string(index) + " out of range for length "
                                 + std::to_string(length));
                (*m_outputValues)[pyText(port)] = py::none();
                pushElement(port, py::none());
                continue;
            }
            // Assigning to py::object performs the lookup here, inside the try. A negative index
            // is passed on unchanged, so the value's own rules decide what it means.
            const py::object element = value[py::int_(index)];
            (*m_outputValues)[pyText(port)] = element;
            std::string what = "type=" + pyTypeName(element);
            if (element.is_none())
                what += ", value=None";
            else if (py::hasattr(element, "shape"))
                what += ", shape=" + pyStr(element.attr("shape"));
            else if (py::isinstance<py::int_>(element) || py::isinstance<py::float_>(element)
                     || py::isinstance<py::str>(element) || py::isinstance<py::bool_>(element))
                what += ", value=" + pyStr(element);
            log::info("Unpack node: Extracted " + port.toStdString() + " from index "
                          + std::to_string(index) + " - " + what);
            // Pushed after it is recorded, so a receiver that reads this node's record during the
            // push finds the new element.
            pushElement(port, element);
        } catch (py::error_already_set& error) {
            // A dict lands here with a KeyError when it lacks the integer key, and that port gets
            // None while the loop goes on. Errors of other types end the unpacking.
            if (!error.matches(PyExc_IndexError) && !error.matches(PyExc_KeyError) && !error.matches(PyExc_TypeError))
                throw;
            log::warning("Unpack node: Cannot access index " + std::to_string(index) + ": " + errorText(error));
            (*m_outputValues)[pyText(port)] = py::none();
            pushElement(port, py::none());
        }
    }
    // Counts the record's keys, so an index listed twice counts once and a None element counts
    // too.
    log::info("Unpack node: Unpacked " + std::to_string(py::len(*m_outputValues)) + " elements from "
                  + type + " and propagated to connected nodes");
}

// Exceptions derived from std::exception stop here, so a failing receiver does not keep
// unpackValue from serving the next index.
void Unpack::pushElement(const QString& port, const py::object& value)
{
    try {
        nodegraph::Port* out = get_output(port);
        if (!out)
            return;
        for (nodegraph::Port* peer : out->connected_ports()) {
            // Peers whose node takes no pushed values are passed over.
            if (auto* receiver = dynamic_cast<callable::ValueReceiver*>(peer->node()))
                receiver->updateInputWidget(peer->name(), value);
        }
    } catch (const std::exception& error) {
        log::error("Error propagating output from Unpack node: " + errorText(error));
    }
}

void Unpack::updateInputWidget(const QString& portName, py::object value)
{
    if (portName != kIn)
        return;
    py::gil_scoped_acquire gil;
    // Uses the value as handed over and does not ask the upstream node again; a pushed None
    // empties the record.
    unpackValue(value);
}

void Unpack::on_input_connected(nodegraph::Port*, nodegraph::Port*)
{
    runSlot("Unpack on_input_connected", [this] { updateOutputs(); });
}

void Unpack::on_input_disconnected(nodegraph::Port*, nodegraph::Port*)
{
    runSlot("Unpack on_input_disconnected", [this] { m_outputValues->clear(); });
}

} // namespace plexora::stdblocks
