/*
 * Moves values between nodes, their widgets, their properties and Python. pushToConnected carries
 * an output's value downstream, update_model copies widget values into the model, and the text
 * helpers pick widget or property by whether the node has a view. runSlot, pushToConnected and
 * update_model take the GIL themselves; errorObject, propertyToPython and pyBuiltin leave that to
 * their caller.
 */
#include "core/stdblocks/builtin_node.hpp"

#include "core/callableblock/value_protocol.hpp"

#include "support/guard.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/property_value.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_button.hpp"

#include <stdexcept>

namespace py = pybind11;

namespace plexora::stdblocks {

py::object errorObject(const std::exception& error)
{
    // A Python error is passed on as the exception object itself, another error as a str of its
    // message.
    if (const auto* pyError = dynamic_cast<const py::error_already_set*>(&error))
        return pyError->value();
    return py::str(error.what());
}

py::object propertyToPython(const nodegraph::PropertyValue& value)
{
    return py::module_::import("json").attr("loads")(value.dump());
}

py::object pyBuiltin(const char* name)
{
    return py::module_::import("builtins").attr(name);
}

void disconnectAllWithoutUndo(nodegraph::Port& port)
{
    // Loops over a copy, since disconnecting changes the port's own list of connections.
    for (nodegraph::Port* peer : std::vector<nodegraph::Port*>(port.connections())) {
        try {
            port.disconnect_from(peer, false);
        } catch (const std::exception&) {
        }
    }
}

void runSlot(const char* where, const std::function<void()>& body) noexcept
{
    // The GIL scope lies inside the guarded body, so it has already ended when an exception
    // reaches guarded.
    guarded(where, [&body] {
        py::gil_scoped_acquire gil;
        body();
    });
}

BuiltinNode::BuiltinNode(nodegraph::NodeType type)
    : BaseNode(std::move(type))
{
}

BuiltinNode::~BuiltinNode() = default;

void BuiltinNode::pushToConnected(const QString& outputName, const py::object& value, const PushStyle& style)
{
    // Taken outside the try, so the handler still holds the GIL when it makes a Python object of
    // the error.
    py::gil_scoped_acquire gil;
    try {
        nodegraph::Port* out = get_output(outputName);
        if (!out)
            return;
        for (nodegraph::Port* peer : out->connected_ports()) {
            nodegraph::BaseNode* target = peer->node();
            const QString portName = peer->name();
            if (auto* receiver = dynamic_cast<callable::ValueReceiver*>(target)) {
                receiver->updateInputWidget(portName, value);
                if (!style.updatedPrefix.empty())
                    log::info(style.updatedPrefix + target->name().toStdString() + "."
                                  + portName.toStdString() + " = " + pyStr(value));
            }
            if (!style.markStale)
                continue;
            // Asked separately from ValueReceiver, so a target that takes no values can still be
            // marked stale.
            if (auto* stale = dynamic_cast<callable::StaleMarkable*>(target))
                stale->markAsStale();
        }
    } catch (const std::exception& error) {
        // For example, "Push failed: %s" takes the error object as its argument, while "Push
        // failed: " gets the error's text appended.
        if (style.failure.find("%s") != std::string::npos)
            log::withArgs(log::Level::Error, style.failure, {errorObject(error)});
        else
            log::error(style.failure + errorText(error));
    }
}

void BuiltinNode::update_model()
{
    // A platform hook: the graph calls it from window code (session save, copy), not from Python.
    py::gil_scoped_acquire gil;
    const QSet<QString> skipped = skippedWidgets();
    if (nodegraph::NodeView* view = nodeView()) {
        for (const QString& name : view->embeddedWidgetNames()) {
            nodegraph::NodeBaseWidget* widget = view->embeddedWidget(name);
            if (!widget || qobject_cast<nodegraph::NodeButton*>(widget) || name == QLatin1String("button_row")
                || skipped.contains(name) || !model().is_custom_property(name))
                continue;
            // One try per widget, so a failure doesn't keep the others from being copied.
            // logic_error has to be caught ahead of its base std::exception, or a widget without a
            // value would log a warning.
            try {
                model().setPropertyBuiltin(name, nodegraph::fromVariant(widget->get_value()));
            } catch (const std::logic_error&) {
                // A widget kind without a value keeps what the model holds.
            } catch (const std::exception& error) {
                log::withArgs(log::Level::Warning, "%s: Error getting value from widget '%s': %s",
                              {py::str(NODE_NAME().toStdString()), py::str(name.toStdString()), errorObject(error)});
            }
        }
    }
    // Runs last, so the base class finds the properties already updated from the widgets.
    BaseNode::update_model();
}

QString BuiltinNode::widgetText(const QString& name) const
{
    // A missing widget, a null value and a failed read all give empty text, so callers can't tell
    // them from an empty field.
    try {
        nodegraph::NodeBaseWidget* widget = get_widget(name);
        if (!widget)
            return {};
        const QVariant value = widget->get_value();
        return value.isNull() ? QString() : value.toString();
    } catch (const std::exception&) {
        return {};
    }
}

QString BuiltinNode::inputText(const QString& name) const
{
    // With a view the widget alone decides: if it is missing, the result is empty and the property
    // isn't consulted.
    if (nodeView())
        return widgetText(name);
    const nodegraph::PropertyValue value = get_property(name);
    return value.is_string() ? nodegraph::textFromUtf8(value.get<std::string>()) : QString();
}

void BuiltinNode::setInputText(const QString& name, const QString& text)
{
    // On a node that has a view but no such widget, nothing is changed.
    if (nodegraph::NodeBaseWidget* widget = get_widget(name))
        widget->set_value(text);
    else if (!nodeView())
        set_property(name, nodegraph::fromQString(text), false);
}

void BuiltinNode::showDisplayText(const QString& name, const QString& text)
{
    // The property's change shows in the widget; the widget's echo then finds nothing changed.
    set_property(name, nodegraph::fromQString(text), false);
}

} // namespace plexora::stdblocks
