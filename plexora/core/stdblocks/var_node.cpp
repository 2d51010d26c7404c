/*
 * One method, updateOutputValue, turns the node's text into a Python value and carries it out to
 * the record, the connected nodes and the subscribers. The constructor runs it once,
 * onPropertyChanged runs it for a changed "var_value", and onVarValueChanged runs it itself when
 * no such change will follow. getValue reads back what it recorded. The methods that touch Python
 * objects take the GIL themselves, so callers need not hold it.
 */
#include "core/stdblocks/var_node.hpp"

#include "core/flag_union/field_text.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

const QString kText = QStringLiteral("var_value");
const PushStyle kVarPush{"VAR node: Updated ", "Error propagating VAR output: "};

// Also true for subclasses: a subscriber raising NotImplementedError, which derives from
// RuntimeError, is logged and the walk goes on.
bool isTypeOrRuntimeError(const py::error_already_set& error)
{
    return error.matches(PyExc_TypeError) || error.matches(PyExc_RuntimeError);
}

} // namespace

py::object autoConvert(const QString& text)
{
    py::gil_scoped_acquire gil;
    return fieldtext::readVariableText(text.toStdString());
}

nodegraph::NodeType VarNode::nodeType()
{
    return {QStringLiteral("basic.variable"), QStringLiteral("VAR"), QStringLiteral("VAR")};
}

const QString& VarNode::description()
{
    static const QString text = QStringLiteral(
        "A variable node that outputs a single value of any type.\n"
        "\n"
        "This node has no inputs - it simply stores and outputs a value\n"
        "that can be set via a text input widget. The value can be of any type\n"
        "(int, float, string, etc.) and is automatically converted.\n"
        "\n"
        "The value is automatically updated when the text widget changes,\n"
        "and connected nodes' widgets will update to reflect the new value.");
    return text;
}

VarNode::VarNode()
    : BuiltinNode(nodeType())
{
    // The input and the output have to exist before updateOutputValue, which reads the text of one
    // and pushes on the other.
    py::gil_scoped_acquire gil;
    add_text_input(kText, QStringLiteral("Value"), QString());
    add_output(kOut);
    updateOutputValue();
}

VarNode::~VarNode() = default;

void VarNode::updateOutputValue()
{
    py::gil_scoped_acquire gil;
    bool pushed = false;
    try {
        const py::object value = autoConvert(inputText(kText));
        (*m_outputValues)[pyText(kOut)] = value;
        // The record is written before this push, so code that the push sets off already reads the
        // new value from getValue.
        pushToConnected(kOut, value, kVarPush);
        pushed = true;
        // In place: a callback that (un)subscribes changes what this walk reaches.
        for (std::size_t i = 0; i < py::len(*m_callbacks); ++i) {
            // An owning reference: a callback that unsubscribes itself stays alive until its call
            // returns.
            const py::object callback = (*m_callbacks)[i];
            try {
                callback(value);
            } catch (py::error_already_set& error) {
                // Other exceptions end the walk. If the second of three subscribers raises
                // ValueError, the third is not called, the outer handler logs the error and the
                // value stays recorded; a KeyError passes on to the caller.
                if (!isTypeOrRuntimeError(error))
                    throw;
                log::error("Error in value change callback: " + errorText(error));
            }
        }
    } catch (py::error_already_set& error) {
        if (!error.matches(PyExc_AttributeError) && !error.matches(PyExc_ValueError) && !error.matches(PyExc_TypeError))
            throw;
        log::error("Error updating variable value: " + errorText(error));
        // A subscriber's failure leaves the pushed value recorded: the record matches what the
        // connected nodes received.
        if (!pushed)
            (*m_outputValues)[pyText(kOut)] = py::none();
    }
}

void VarNode::onPropertyChanged(const QString& name, const nodegraph::PropertyValue&)
{
    if (name == kText)
        runSlot("VAR.on_value_changed", [this] { updateOutputValue(); });
}

void VarNode::onVarValueChanged(const QString& name, const QString& value)
{
    py::gil_scoped_acquire gil;
    try {
        const nodegraph::PropertyValue text = nodegraph::fromQString(value);
        // A changed "var_value" updates the output through onPropertyChanged; an unchanged one
        // is sent again here.
        const bool reacts = name == kText && get_property(name) != text;
        // The comparison has to come before this call, since afterwards the property already
        // equals the text. Going from "5" to "7" updates through onPropertyChanged; sending "7"
        // again, or setting another property, updates below.
        set_property(name, text);
        if (!reacts)
            updateOutputValue();
    } catch (const std::exception&) {
    }
}

void VarNode::addValueChangeCallback(py::object callback)
{
    py::gil_scoped_acquire gil;
    // Equality matters for bound methods: Python makes a new object each time obj.method is read,
    // yet two of them compare equal, so the second is not added.
    if (!m_callbacks->contains(callback))
        m_callbacks->append(std::move(callback));
}

void VarNode::removeValueChangeCallback(py::object callback)
{
    py::gil_scoped_acquire gil;
    // list.remove raises ValueError for a missing item, so an unknown callback is ignored here.
    if (m_callbacks->contains(callback))
        m_callbacks->attr("remove")(callback);
}

py::object VarNode::getValue()
{
    py::gil_scoped_acquire gil;
    return m_outputValues->contains(pyText(kOut)) ? py::object((*m_outputValues)[pyText(kOut)]) : py::none();
}

} // namespace plexora::stdblocks
