// The node value protocol as the function node implements it: record, push, receive, pull and
// subscriptions, the connection hooks, and the collection of variadic arguments.

#include "core/callableblock/callable_block.hpp"

#include "core/callableblock/callable_block_private.hpp"
#include "core/callableblock/port_naming.hpp"
#include "core/callableblock/py_tools.hpp"
#include "core/callableblock/slot_guard.hpp"
#include "core/callableblock/value_conversion.hpp"
#include "core/flag_union/callable_path.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_combo_box.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QEvent>

#include <functional>

namespace py = pybind11;

namespace plexora::callable {

namespace {

// Exact match on the two collecting ports; numbered names such as arg_0 are not included and are
// tested separately on disconnection.
bool isVariadicPort(const QString& name)
{
    return name == QLatin1String("*args") || name == QLatin1String("**kwargs");
}

} // namespace

// --- record and push -----------------------------------------------------------------------------

void CallableBlock::set_output_value(const QString& port, py::object value)
{
    // Only records the value, replacing an earlier one for the same port. Nothing is sent to
    // connected nodes; that is the work of propagateOutput, which in turn does not write this
    // record.
    m_py->outputValues[pyText(port)] = std::move(value);
}

// A lookup that throws counts as a missing port, so callers can use this as a plain test.
bool CallableBlock::has_output(const QString& port) const
{
    try {
        return get_output(port) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

// Pushes the value to each connected node that implements ValueReceiver and skips the others. The
// try surrounds the whole loop, so a receiver that throws ends the push for the peers after it.
// The GIL must be held, since Python references are copied here.
void CallableBlock::propagateOutput(const QString& port, py::object value)
{
    nodegraph::Port* out = get_output(port);
    if (!out)
        return;
    try {
        for (nodegraph::Port* peer : out->connected_ports()) {
            if (auto* receiver = dynamic_cast<ValueReceiver*>(peer->node()))
                receiver->updateInputWidget(peer->name(), value);
        }
    } catch (const std::exception& error) {
        log::error("Error propagating output to connected nodes: " + errorText(error));
    }
}

// --- receive and stale marking -------------------------------------------------------------------

void CallableBlock::updateInputWidget(const QString& port, py::object value)
{
    if (isInactive())
        return;
    // Marks the changes that follow as made by the node, not typed by the user. The block below
    // catches standard exceptions so that the flag is cleared again before the node is marked
    // stale.
    m_updatingWidgetProgrammatically = true;
    try {
        const QString widgetName = widgetNameForInputPort(port);
        if (port == QLatin1String(kSwitchPort)) {
            // The node holds the switch's state; its button, once made, shows it.
            setSwitchOn(switchStateOf(value, true));
        } else if (nodegraph::NodeBaseWidget* widget = get_widget(widgetName)) {
            // Only the latest value counts; its text is made when the widget is drawn or read.
            m_py->unshownValues.insert(widgetName, std::move(value));
            // The canvas keeps a picture of each embedded widget until the widget changes: drop
            // it, so that the next frame draws the field, and with it the new text.
            widget->update();
            // Remembers that this parameter's field shows a pushed value, which
            // showPendingValuesSavedAsText uses to leave the user's own text alone. The contains
            // test keeps each name in the list once.
            if (isParameterName(port) && !m_shownFromUpstream.contains(port))
                m_shownFromUpstream << port;
        }
    } catch (const std::exception& error) {
        log::error("Error updating widget for " + port.toStdString() + ": " + errorText(error));
    }
    m_updatingWidgetProgrammatically = false;
    // A separate try, so a failed widget update still makes the old result stale and gives autorun
    // its chance. Marking comes first, so that checkAutorun already sees the result as invalid.
    try {
        markAsStale();
        checkAutorun();
    } catch (const std::exception& error) {
        log::error("Error after updating widget for " + port.toStdString() + ": " + errorText(error));
    }
}

// --- pushed values shown when needed ------------------------------------------------------------

namespace {

/// Shows a widget's unshown value just before the widget's frame is drawn or its field takes the
/// focus, so that what the user sees is always the latest value's text.
class ShowBeforeDrawing : public QObject {
public:
    // The parent owns the filter, so it is deleted together with the group box it watches.
    ShowBeforeDrawing(QObject* parent, std::function<void()> show)
        : QObject(parent)
        , m_show(std::move(show))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The value is shown before the event goes on to the widget, so the paint or focus
        // handling that follows already works with the new text. Passing the event to the base
        // class leaves it unconsumed.
        if (event->type() == QEvent::Paint || event->type() == QEvent::FocusIn)
            m_show();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_show;
};

} // namespace

// Installs the filter that turns a pushed value into text on demand. It sits on both the group box
// and the inner field, because either may receive the paint or focus event. The filter keeps a
// weak reference and the widget's name, so a frame that outlives its node finds nothing to do.
void CallableBlock::watchForDrawing(nodegraph::NodeBaseWidget* widget)
{
    if (!widget)
        return;
    std::weak_ptr<CallableBlock*> weak = m_self;
    // A widget whose frame is not made yet is watched once it is.
    widget->whenBuilt(QStringLiteral("watch for drawing"), [weak, widget] {
        const QString name = widget->get_name();
        auto* filter = new ShowBeforeDrawing(widget->groupBox(), [weak, name] {
            const std::shared_ptr<CallableBlock*> strong = weak.lock();
            // Read without the GIL: the table only changes on this thread, and a paint with nothing
            // to show must stay cheap.
            if (!strong || !*strong || !(*strong)->m_py || !(*strong)->m_py->unshownValues.contains(name))
                return;
            CallableBlock* node = *strong;
            // This is called from Qt's event handling, so runSlot takes the GIL for the Python
            // work and stops exceptions from passing through Qt.
            runSlot("showing a pushed value", [node, &name] { node->showPendingValue(name); });
        });
        widget->groupBox()->installEventFilter(filter);
        if (QWidget* field = widget->get_custom_widget())
            field->installEventFilter(filter);
    });
}

// Writes a value into a widget as text; None becomes an empty text. For a combo box, an object
// with a name attribute is shown by that name, so an enumeration member Color.RED selects the
// entry RED, while in other widgets it appears as its str().
void CallableBlock::showValue(nodegraph::NodeBaseWidget* widget, const py::object& value)
{
    QString text;
    if (!value.is_none()) {
        const bool choice = qobject_cast<nodegraph::NodeComboBox*>(widget) != nullptr;
        text = QString::fromStdString(py::str(choice && py::hasattr(value, "name") ? value.attr("name") : value)
                                          .cast<std::string>());
    }
    widget->set_value(text);
}

void CallableBlock::showPendingValue(const QString& widgetName)
{
    const auto it = m_py->unshownValues.constFind(widgetName);
    if (it == m_py->unshownValues.constEnd())
        return;
    // The value is copied and its entry erased before the widget is touched. Erasing invalidates
    // the iterator, and a repaint or read set off by set_value then finds no entry and does not
    // show the value a second time.
    const py::object value = it.value();
    m_py->unshownValues.erase(it);
    // The earlier state is restored at the end instead of being set to false, because this can run
    // inside another programmatic update that still needs the flag.
    const bool wasUpdating = m_updatingWidgetProgrammatically;
    m_updatingWidgetProgrammatically = true;
    try {
        if (nodegraph::NodeBaseWidget* widget = get_widget(widgetName))
            showValue(widget, value);
    } catch (const std::exception& error) {
        log::error("Error updating widget for " + widgetName.toStdString() + ": " + errorText(error));
    }
    m_updatingWidgetProgrammatically = wasUpdating;
}

void CallableBlock::showPendingValues()
{
    py::gil_scoped_acquire gil;
    // Works on a copy of the keys, since showPendingValue erases from the table during the loop.
    const QStringList names = m_py->unshownValues.keys();
    for (const QString& name : names)
        showPendingValue(name);
}

void CallableBlock::showPendingValuesSavedAsText()
{
    py::gil_scoped_acquire gil;
    const QStringList names = m_py->unshownValues.keys();
    for (const QString& name : names) {
        // A parameter showing a pushed value keeps the user's own text as its property.
        const QString parameter = parameterOfProperty(name);
        if (parameter.isEmpty() || !m_shownFromUpstream.contains(parameter))
            showPendingValue(name);
    }
}

// --- stale marking -------------------------------------------------------------------------------

void CallableBlock::markAsStale()
{
    if (isInactive())
        return;
    // Noted before the validity checks, so an input that changes during a run is remembered even
    // when the previous result was already invalid and nothing else changes here.
    if (m_isExecuting)
        m_changedWhileRunning = true;
    // The appearance is refreshed only if an error or a valid result was really cleared. Repeated
    // calls, as on connecting, where updateInputWidget and its caller both mark the node,
    // therefore cost little.
    bool changed = false;
    if (m_isResultError) {
        m_isResultError = false;
        m_lastErrorMessage.reset();
        changed = true;
    }
    if (m_isResultValid) {
        m_isResultValid = false;
        changed = true;
    }
    if (changed)
        updateNodeStatusAppearance();
}

// --- pull ------------------------------------------------------------------------------------------

py::object CallableBlock::get_input_value(const QString& port)
{
    // Looks for the value in a fixed order: the record of the connected node, the widget's text,
    // the stored input value, then None. Only the first connected peer is asked. If it has
    // recorded None, the search goes on to the widget, but an exception while reading it ends the
    // search with None.
    try {
        if (nodegraph::Port* in = get_input(port)) {
            const std::vector<nodegraph::Port*> peers = in->connected_ports();
            if (!peers.empty()) {
                py::object value = recordedValue(peers.front()->node(), peers.front()->name());
                if (!value.is_none())
                    return value;
            }
        }
    } catch (const std::exception& error) {
        log::error("Error getting input value for " + port.toStdString() + ": " + errorText(error));
        return py::none();
    }
    // The switch's button has no widget value: its state is kept in the input values.
    try {
        const QString widgetName = widgetNameForInputPort(port);
        nodegraph::NodeBaseWidget* widget = port == QLatin1String(kSwitchPort) ? nullptr : get_widget(widgetName);
        if (widget) {
            // A pushed value may still be waiting for a repaint. It has to be written to the
            // widget first, or the text read next would be the old one.
            showPendingValue(widgetName);
            const QVariant shown = widget->get_value();
            const QString text = shown.toString();
            // Blank text does not count as a value, so the search falls through to the stored
            // input. A failure in this block does the same without a message.
            if (!shown.isNull() && !text.trimmed().isEmpty())
                return convertWidgetText(port, text);
        }
    } catch (const std::exception&) {
    }
    try {
        const py::str key = pyText(port);
        return m_py->inputValues.contains(key) ? py::object(m_py->inputValues[key]) : py::none();
    } catch (const std::exception& error) {
        log::error("Error getting input value for " + port.toStdString() + ": " + errorText(error));
        return py::none();
    }
}

py::object CallableBlock::convertValue(const QString& text, const QString& paramName)
{
    // The path is taken from the node type on each call and decides which names a flag expression
    // in the text may use.
    const std::string callPath = flags::callablePathOfNodeType(type_().toStdString());
    const EvaluationPlan& known = m_py->plan;
    // Without a plan the signature is read for this call. With one, the matching parameter's
    // stored rule is used, and a name the plan does not list gets a default rule, which is marked
    // readable and so avoids a signature lookup.
    if (!known.read)
        return plexora::callable::convertValue(m_record.function, callPath, text, paramName);
    for (const PlannedParameter& parameter : known.parameters) {
        if (parameter.name == paramName)
            return convertWithRule(m_record.function, callPath, parameter.rule, text, paramName).value;
    }
    return convertWithRule(m_record.function, callPath, AnnotationRule{}, text, paramName).value;
}

py::object CallableBlock::convertWidgetText(const QString& widgetName, const QString& text)
{
    // A kept conversion is valid only for exactly the same text. Typing 5 and reading it twice
    // converts once; changing it to 6 fails the comparison and converts again.
    const auto kept = m_py->conversions.constFind(widgetName);
    if (kept != m_py->conversions.constEnd() && kept->text == text)
        return kept->value;
    Conversion conversion{py::none(), false};
    // The callable's path as the generated script reads it from the same type.
    const std::string callPath = flags::callablePathOfNodeType(type_().toStdString());
    if (m_py->plan.read) {
        const PlannedParameter* planned = nullptr;
        for (const PlannedParameter& parameter : m_py->plan.parameters) {
            if (parameter.name == widgetName)
                planned = &parameter;
        }
        conversion = convertWithRule(m_record.function, callPath, planned ? planned->rule : AnnotationRule{}, text,
                                     widgetName);
    } else {
        // On this path reusable stays false, so conversions made before a plan is read are not
        // kept.
        conversion.value = plexora::callable::convertValue(m_record.function, callPath, text, widgetName);
    }
    // Mutable results are made anew on each read: the text [1, 2] gives a fresh list every time,
    // so a callable that appends to its argument cannot affect the next run. Removing the entry
    // also discards what was kept for the widget's earlier text.
    if (conversion.reusable)
        m_py->conversions.insert(widgetName, {text, conversion.value});
    else
        m_py->conversions.remove(widgetName);
    return conversion.value;
}

// --- subscriptions --------------------------------------------------------------------------------

py::object CallableBlock::createSafeCallback(const QString& key, CallbackType type)
{
    // The callback is held by the source node and may be called after this node is gone. It
    // therefore captures a weak reference and returns early when the node has been destroyed or is
    // inactive.
    std::weak_ptr<CallableBlock*> weak = m_self;
    return py::cpp_function([weak, key, type](py::object value) {
        const std::shared_ptr<CallableBlock*> strong = weak.lock();
        if (!strong || !*strong || (*strong)->isInactive())
            return;
        CallableBlock* node = *strong;
        try {
            // For a regular port the key is the port name and the value goes through the widget
            // path. For variadic ports the key also identifies the source, and the value is just
            // stored, so the stale marking and autorun check below are what make it take effect.
            if (type == CallbackType::Regular)
                node->updateInputWidget(key, value);
            else if (type == CallbackType::Args || type == CallbackType::Kwargs)
                node->m_py->inputValues[pyText(key)] = value;
            node->markAsStale();
            node->checkAutorun();
        } catch (const std::exception&) {
        }
    });
}

// The api pointer belongs to the source node and dangles once that node is destroyed, so the
// lifetime token is tested before the call. Removal passes the same callback object that was
// registered.
void CallableBlock::unsubscribe(const Subscription& subscription) const
{
    if (subscription.api && !subscription.sourceAlive.expired())
        subscription.api->removeValueChangeCallback(subscription.callback);
}

void CallableBlock::dropSubscription(const QString& portName)
{
    auto it = std::find_if(m_py->subscriptions.begin(), m_py->subscriptions.end(),
                           [&portName](const Subscription& s) { return s.key == portName; });
    if (it == m_py->subscriptions.end())
        return;
    // The entry is erased even if unsubscribing throws, so the port cannot stay tied to its old
    // source.
    try {
        unsubscribe(*it);
    } catch (const std::exception&) {
    }
    m_py->subscriptions.erase(it);
}

// Builds the key that tells several sources on one variadic port apart: the port name, a colon and
// the node's address as a decimal number, for example *args:94021. disconnectVariadic relies on
// this form when it matches by prefix.
QString CallableBlock::sourceKey(const QString& portName, const nodegraph::BaseNode* source) const
{
    return portName + QLatin1Char(':') + QString::number(reinterpret_cast<quintptr>(source));
}

// --- connections ------------------------------------------------------------------------------------

void CallableBlock::on_input_connected(nodegraph::Port* in, nodegraph::Port* out)
{
    // The GIL is taken before anything else because the connection hook reads recorded values and
    // creates a Python callback.
    py::gil_scoped_acquire gil;
    try {
        const QString name = in->name();
        nodegraph::BaseNode* source = out->node();
        if (name == QLatin1String("*args"))
            connectVariadic(name, source, out->name(), CallbackType::Args);
        else if (name == QLatin1String("**kwargs"))
            connectVariadic(name, source, out->name(), CallbackType::Kwargs);
        else
            connectNamed(name, source, out->name());
        // Runs after the connection is handled, so the visibility of optional parameters is worked
        // out and the layout redone with the new state.
        if (optionalParam(name)) {
            applyOptionalParamVisibility();
            relayoutAfterOptionalVisibility();
        }
    } catch (const std::exception& error) {
        log::error("Error in on_input_connected: " + errorText(error));
        if (const auto* pyError = dynamic_cast<const py::error_already_set*>(&error))
            printTraceback(*pyError);
    }
}

void CallableBlock::connectVariadic(const QString& portName, nodegraph::BaseNode* source, const QString& outName,
                                    CallbackType type)
{
    // A source without a value record stores nothing, but the node is still marked stale below,
    // since its set of connections has changed. Of the sources with a record, those that also
    // implement ValueSource get a callback for later changes.
    if (dynamic_cast<ValueRecord*>(source)) {
        const QString key = sourceKey(portName, source);
        m_py->inputValues[pyText(key)] = recordedValue(source, outName);
        if (auto* api = dynamic_cast<ValueSource*>(source)) {
            py::object callback = createSafeCallback(key, type);
            api->addValueChangeCallback(callback);
            Subscription subscription{key, source, api, api->sourceLifetime(), callback};
            auto it = std::find_if(m_py->subscriptions.begin(), m_py->subscriptions.end(),
                                   [&key](const Subscription& s) { return s.key == key; });
            if (it != m_py->subscriptions.end())
                *it = subscription;
            else
                m_py->subscriptions.push_back(subscription);
        }
    }
    markAsStale();
    checkAutorun();
}

void CallableBlock::connectNamed(const QString& portName, nodegraph::BaseNode* source, const QString& outName)
{
    if (!dynamic_cast<ValueRecord*>(source))
        return;
    // The current value is taken over at once, because the callback registered below reports later
    // changes only.
    updateInputWidget(portName, recordedValue(source, outName));
    if (auto* api = dynamic_cast<ValueSource*>(source)) {
        // The old subscription goes first, which keeps a named port at one subscription and stops
        // an earlier source from writing to it.
        dropSubscription(portName);
        py::object callback = createSafeCallback(portName, CallbackType::Regular);
        api->addValueChangeCallback(callback);
        m_py->subscriptions.push_back({portName, source, api, api->sourceLifetime(), callback});
    }
    markAsStale();
    checkAutorun();
}

void CallableBlock::on_input_disconnected(nodegraph::Port* in, nodegraph::Port* out)
{
    py::gil_scoped_acquire gil;
    try {
        const QString name = in->name();
        // Numbered ports such as arg_0 or kwarg_0 take the variadic path too. Their entries are
        // dropped, whereas a named port gets its own value back.
        if (name.startsWith(QLatin1String("arg_")) || name.startsWith(QLatin1String("kwarg_")) || isVariadicPort(name))
            disconnectVariadic(name, out);
        else
            disconnectNamed(name);
    } catch (const std::exception& error) {
        log::error("Error in on_input_disconnected: " + errorText(error));
    }
}

void CallableBlock::disconnectVariadic(const QString& portName, nodegraph::Port* out)
{
    const QString prefix = portName + QLatin1Char(':');
    nodegraph::BaseNode* outNode = out ? out->node() : nullptr;
    QStringList noted;
    // Iterates over a copy, so the list itself can change while sources are being told to drop
    // their callbacks.
    const std::vector<Subscription> snapshot = m_py->subscriptions;
    for (const Subscription& entry : snapshot) {
        if (entry.key != portName && !entry.key.startsWith(prefix))
            continue;
        // With a known source, the subscriptions of other sources on the same port are kept.
        // Without one, as when out is null, every entry of the port is removed.
        if (isVariadicPort(portName) && entry.key.startsWith(prefix) && outNode && entry.source != outNode)
            continue;
        try {
            unsubscribe(entry);
        } catch (const std::exception&) {
        }
        noted << entry.key;
    }
    for (const QString& key : noted) {
        std::erase_if(m_py->subscriptions, [&key](const Subscription& s) { return s.key == key; });
        // PyDict_DelItem sets a Python error for a missing key, hence the contains test before
        // each deletion here.
        if (m_py->inputValues.contains(pyText(key)))
            PyDict_DelItem(m_py->inputValues.ptr(), pyText(key).ptr());
    }
    if (m_py->inputValues.contains(pyText(portName)))
        PyDict_DelItem(m_py->inputValues.ptr(), pyText(portName).ptr());
    // A source that has a record but sends no changes left a stored value and no subscription, so
    // the loop above did not find it. Its key is rebuilt from the node and removed here.
    if (isVariadicPort(portName) && outNode) {
        const py::str key = pyText(sourceKey(portName, outNode));
        if (m_py->inputValues.contains(key))
            PyDict_DelItem(m_py->inputValues.ptr(), key.ptr());
    }
    markAsStale();
    checkAutorun();
}

void CallableBlock::disconnectNamed(const QString& portName)
{
    // Done first, so that the old source can no longer overwrite the value restored below.
    dropSubscription(portName);
    py::object value;
    if (portName == QLatin1String(kSwitchPort)) {
        // A switch without a connection is on, and the stored input value is set to match because
        // the switch is read from there.
        value = py::bool_(true);
        m_py->inputValues[kSwitchPort] = value;
    } else if (const nodegraph::PropertyValue own = get_property(widgetNameForInputPort(portName));
               isParameterName(portName) && own.is_string()) {
        // The parameter's property holds the user's own text (also after a session load).
        value = py::str(own.get<std::string>());
    } else {
        // Ports without own text keep the last stored input value, or None if there is none.
        const py::str key = pyText(portName);
        value = m_py->inputValues.contains(key) ? py::object(m_py->inputValues[key]) : py::none();
    }
    updateInputWidget(portName, value);
    // This has to follow updateInputWidget, which adds the parameter to the list as if the value
    // came from upstream. In the other order the user's restored text would stay marked as a
    // pushed value.
    m_shownFromUpstream.removeAll(portName);
    markAsStale();
    checkAutorun();
    if (optionalParam(portName)) {
        applyOptionalParamVisibility();
        relayoutAfterOptionalVisibility();
    }
}

void CallableBlock::updateConnectedPortNames(const QString& oldName, const QString& newName)
{
    // The qualified name selects the free function; unqualified, the call would find this method
    // again and recurse.
    plexora::callable::updateConnectedPortNames(this, oldName, newName);
}

// --- variadic collection ------------------------------------------------------------------------------

py::object CallableBlock::upstreamValue(nodegraph::Port* connected) const
{
    nodegraph::BaseNode* node = connected->node();
    // The record is preferred because it is kept per port. CurrentValue is asked for nodes without
    // one and gives a single value for the whole node; any other node counts as None.
    if (dynamic_cast<ValueRecord*>(node))
        return recordedValue(node, connected->name());
    if (auto* current = dynamic_cast<CurrentValue*>(node))
        return current->getValue();
    return py::none();
}

namespace {

/// The connections of `port`, or none when listing them fails.
std::vector<nodegraph::Port*> peersOf(const nodegraph::BaseNode& node, const QString& port)
{
    // A failed lookup gives an empty list, so the collectors treat the port as unconnected.
    try {
        if (nodegraph::Port* in = node.get_input(port))
            return in->connected_ports();
    } catch (const std::exception&) {
    }
    return {};
}

// Decides whether a value on the *args port is spread as keywords. A filled dict always is, but an
// empty one only from a kwargs builder node; from another node, {} is an ordinary positional
// value.
bool spreadsAsKeywords(const py::object& value, const nodegraph::BaseNode* node)
{
    return py::isinstance<py::dict>(value) && (isKwargsBuilderNode(node) || py::len(value) > 0);
}

} // namespace

void CallableBlock::forEachUpstreamValue(const QString& port, const char* failureFormat,
                                         const std::function<void(const py::object&, const nodegraph::BaseNode*)>& use) const
{
    for (nodegraph::Port* peer : peersOf(*this, port)) {
        // The try is inside the loop, so one unreadable connection is logged at debug level and
        // the rest are still used. Python errors that isOrdinaryError rejects are rethrown and end
        // the collection.
        try {
            use(upstreamValue(peer), peer->node());
        } catch (const py::error_already_set& error) {
            if (!isOrdinaryError(error))
                throw;
            log::withArgs(log::Level::Debug, failureFormat, {py::str(error.value())});
        } catch (const std::exception& error) {
            log::withArgs(log::Level::Debug, failureFormat, {py::str(error.what())});
        }
    }
}

// Gathers positional values in connection order, leaving out None and keyword dicts. Connections
// giving 1, {"a": 2}, None and an empty dict from an ordinary node result in [1, {}].
py::list CallableBlock::collectStarArgs()
{
    py::list result;
    forEachUpstreamValue(QStringLiteral("*args"), "Could not read *args connection: %s",
                         [&](const py::object& value, const nodegraph::BaseNode* source) {
                             if (!spreadsAsKeywords(value, source) && !value.is_none())
                                 result.append(value);
                         });
    return result;
}

py::dict CallableBlock::collectStarStarKwargs()
{
    py::dict result;
    forEachUpstreamValue(QStringLiteral("**kwargs"), "Could not read **kwargs connection: %s",
                         [&](const py::object& value, const nodegraph::BaseNode* source) {
                             // Dicts are merged, with later connections replacing equal keys.
                             // Another value is stored under a key derived from its source node,
                             // and None adds nothing.
                             if (py::isinstance<py::dict>(value))
                                 result.attr("update")(value);
                             else if (!value.is_none())
                                 result[pyText(varKwargKeyForNode(source))] = value;
                         });
    return result;
}

// The counterpart of collectStarArgs: both use spreadsAsKeywords, so a value on *args goes to one
// of the two results and never to both. The {"a": 2} of the example there ends up here.
py::dict CallableBlock::collectKwargsFromStarArgsPort()
{
    py::dict result;
    forEachUpstreamValue(QStringLiteral("*args"), "Could not read Kwargs on *args: %s",
                         [&](const py::object& value, const nodegraph::BaseNode* source) {
                             if (spreadsAsKeywords(value, source))
                                 result.attr("update")(value);
                         });
    return result;
}

} // namespace plexora::callable
