/*
 * Builds a node around the Python callable of a record, keeps its switch, AutoRun and result
 * state, and takes it down again. Construction adds ports first and then frames whose buttons are
 * made later from the state the node holds. Two flags bracket the node's life: m_initializing
 * keeps change handlers quiet until construction ends, and m_isDeleting does so from teardown on.
 * Property writes pass through set_property, which treats the documentation, the switch and values
 * shown from upstream specially, and update_model preserves the user's own texts in the same
 * spirit. The destructor drops Python references under the GIL, or abandons them once the
 * interpreter has ended.
 */
#include "core/callableblock/callable_block.hpp"

#include "core/callableblock/callable_block_private.hpp"
#include "core/callableblock/control_panel.hpp"
#include "core/callableblock/enum_menu.hpp"
#include "core/callableblock/module_setup.hpp"
#include "core/callableblock/port_naming.hpp"
#include "core/callableblock/port_shapes.hpp"
#include "core/callableblock/py_tools.hpp"
#include "core/callableblock/slot_guard.hpp"
#include "core/callableblock/value_conversion.hpp"
#include "core/callableblock/widget_alignment.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_button.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"

#include <QGraphicsPixmapItem>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace py = pybind11;

namespace plexora::callable {

namespace {

const QString kToggleStyle = QStringLiteral(
    "QPushButton { background-color: #3a3a3a; color: #e0e0e0; border: 1px solid #555; border-radius: 3px; "
    "padding: 3px 8px; font-size: 10px; }\n"
    "QPushButton:hover { background-color: #4a4a4a; border: 1px solid #666; }\n"
    "QPushButton:pressed { background-color: #2a2a2a; }");

// Works on the constructor's argument because the base class is initialised before m_record
// exists.
nodegraph::NodeType nodeTypeOf(const CallableRecord& record)
{
    return {record.identifier, record.nodeName, record.className};
}

} // namespace

// m_self holds the node's own address in a shared pointer. AutorunWave keeps weak handles to it,
// which expire with the node, so a waiting entry can be told from a later node at the same
// address.
CallableBlock::CallableBlock(const CallableRecord& record)
    : BaseNode(nodeTypeOf(record))
    , m_record(record)
    , m_py(std::make_unique<PyState>())
    , m_self(std::make_shared<CallableBlock*>(this))
{
    py::gil_scoped_acquire gil;
    construct();
}

// An exception ends the setup at the step that threw and is logged, not passed on: the caller
// still gets a node, with the parts made up to then.
void CallableBlock::construct()
{
    try {
        setFormerInputNames(m_record.formerInputNames);
        add_input(QStringLiteral("switch"), false, true, false, drawSquarePort);
        // Stored by hand because setSwitchOn writes this value only when the state changes, so an
        // untouched switch would otherwise have no input value.
        m_py->inputValues[kSwitchPort] = py::bool_(true);
        buildSwitch();
        autoSetInputsOutputs();
        if (!m_optionalParams.empty())
            buildToggle();
        buildControlPanel();
        updateNodeStatusAppearance();
        installPortWidgetAlignment(view());
    } catch (const std::exception& error) {
        log::error("Error in CallableBlock.__init__ for " + m_record.className.toStdString() + ": "
                       + errorText(error));
        // A Python exception arrives here as a std::exception too; the cast picks it out so that
        // its traceback is printed besides the logged text.
        if (const auto* pyError = dynamic_cast<const py::error_already_set*>(&error))
            printTraceback(*pyError);
    }
    // Cleared after a failed setup as well, since the edit, switch and AutoRun handlers would
    // otherwise ignore every change for good.
    m_initializing = false;
    try {
        // If the block above threw before its last step, this call is the one that installs the
        // alignment. A failure here costs only the alignment.
        installPortWidgetAlignment(view());
    } catch (const std::exception&) {
    }
}

void CallableBlock::buildSwitch()
{
    nodegraph::NodeItem* item = view();
    if (!item)
        return;
    auto* widget = new nodegraph::ButtonsNodeWidget(item, QStringLiteral("input_switch"), QString());
    // Kept before any button exists, so that showSwitchState and disconnectQtParts can ask isBuilt
    // and pass over an unmade button.
    m_switchWidget = widget;
    // Made when first drawn or embedded, or by code that needs it: the node holds the state
    // meanwhile.
    widget->buildButtonsLater([this] { return QStringList{switchText(m_switchOn)}; }, [this, widget] {
        // Made inside its frame: styled once, not again when the frame takes it.
        auto* button = new QPushButton(widget->groupBox());
        button->setCheckable(true);
        // The state is shown before toggled is connected, so making the button does not count as a
        // click. Later echoes of showSwitchState end in setSwitchOn, which returns when the state
        // is already the same.
        showState(button, m_switchOn, switchText(m_switchOn));
        button->setMinimumWidth(90);
        button->setMaximumHeight(22);
        button->setStyleSheet(BaseFuncControlPanel::autorunStyleSheet());
        // A click asks the node, which keeps the state and shows it.
        QObject::connect(button, &QPushButton::toggled, &m_context, [this](bool checked) { setSwitchOn(checked); });
        widget->set_custom_widget(button);
    });
    item->add_widget(widget);
}

void CallableBlock::buildToggle()
{
    nodegraph::NodeItem* item = view();
    if (!item)
        return;
    auto* widget = new nodegraph::ButtonsNodeWidget(item, QStringLiteral("toggle_params_btn"), QString());
    m_toggleParamsButton = widget;
    // Made when first drawn, showing the node's state: a node never drawn in full has no button
    // for it.
    widget->buildButtonsLater([this] { return QStringList{optionalToggleText()}; }, [this, widget] {
        auto* button = new QPushButton(optionalToggleText(), widget->groupBox());
        button->setStyleSheet(kToggleStyle);
        // With m_context as the receiver, Qt drops the connection when that object is destroyed,
        // so the captured this is not called after the node is gone.
        QObject::connect(button, &QPushButton::clicked, &m_context, [this] {
            runSlot("optional parameters toggle", [this] { toggleOptionalParameters(); });
        });
        widget->set_custom_widget(button);
    });
    item->add_widget(widget);
}

// The wrapper gets two callbacks: one reads the current AutoRun state, the other hands the panel
// to connectControlPanel, which sets m_controlPanel. Until then setAutorun only changes the flag,
// and the panel picks it up when made.
void CallableBlock::buildControlPanel()
{
    nodegraph::NodeItem* item = view();
    if (!item)
        return;
    // Made when first drawn, embedded or made (makeControlPanel): the node holds AutoRun's state
    // meanwhile.
    m_controlPanelWrapper = new ControlPanelNodeWidget(
        item, QStringLiteral("control_panel"), QString(), [this] { return m_autorunOn; },
        [this](BaseFuncControlPanel* panel) { connectControlPanel(panel); });
    item->add_widget(m_controlPanelWrapper->widget());
}

// Forces the panel into being for code that needs it before it is drawn. Gives null when the node
// had no view at construction.
BaseFuncControlPanel* CallableBlock::makeControlPanel()
{
    if (!m_controlPanelWrapper)
        return nullptr;
    m_controlPanelWrapper->widget()->make();
    return m_controlPanelWrapper->get_control_panel();
}

CallableBlock::~CallableBlock()
{
    if (Py_IsInitialized()) {
        py::gil_scoped_acquire gil;
        // Teardown comes first because it still reads m_py. The Python references are then dropped
        // by hand inside this scope: left to the member destructors, they would be released after
        // the GIL was given back.
        teardown();
        m_optionalParams.clear();
        m_py.reset();
        m_record.function = py::object();
    } else {
        // The interpreter has ended: its objects can no longer be released, so they are left
        // behind; the Qt side is still taken down.
        m_isDeleting = true;
        // Called directly, because teardown would also unsubscribe and clear containers that hold
        // Python objects.
        disconnectQtParts();
        // release gives up the pointer without lowering the reference count, so the member
        // destructors that follow find empty handles and do not touch Python.
        for (OptionalParam& param : m_optionalParams)
            param.defaultValue.release();
        (void)m_py.release();
        m_record.function.release();
    }
    // The node owns the wrapper. It goes last in both branches, after the panel's signals are
    // disconnected.
    delete m_controlPanelWrapper;
}

void CallableBlock::teardown()
{
    // Set before anything else: isInactive is true from here on, so a handler or timer firing
    // during the teardown returns at once.
    m_isDeleting = true;
    try {
        // The loop walks a copy, so it stays valid even if unsubscribe takes entries out of the
        // vector. Each call has its own try, so one failure does not keep the rest subscribed.
        const std::vector<Subscription> snapshot = m_py->subscriptions;
        for (const Subscription& subscription : snapshot) {
            try {
                unsubscribe(subscription);
            } catch (const std::exception&) {
            }
        }
        m_py->subscriptions.clear();
        m_py->unshownValues.clear();
        disconnectQtParts();
    } catch (const std::exception& error) {
        log::error("Error during node cleanup: " + errorText(error));
    }
}

// Uses no Python object, which lets the destructor call it with or without a live interpreter.
void CallableBlock::disconnectQtParts()
{
    if (m_switchWidget && m_switchWidget->isBuilt()) {
        if (auto* button = qobject_cast<QPushButton*>(m_switchWidget->get_custom_widget()))
            QObject::disconnect(button, &QPushButton::toggled, &m_context, nullptr);
    }
    if (m_controlPanel) {
        QObject::disconnect(m_controlPanel, &BaseFuncControlPanel::autorun_changed, &m_context, nullptr);
        QObject::disconnect(m_controlPanel, &BaseFuncControlPanel::run_clicked, &m_context, nullptr);
    }
    if (m_autorunTimer) {
        // The timer is created without a parent, so it has to be disposed of here. deleteLater
        // leaves a timeout now being delivered to finish, and the null pointer makes a second call
        // skip this block.
        m_autorunTimer->stop();
        QObject::disconnect(m_autorunTimer, &QTimer::timeout, &m_context, nullptr);
        m_autorunTimer->deleteLater();
        m_autorunTimer = nullptr;
    }
}

// --- state -------------------------------------------------------------------------------------

const CallableRecord& CallableBlock::record() const
{
    return m_record;
}

py::object CallableBlock::function_body() const
{
    return m_record.function;
}

py::dict CallableBlock::inputValues() const
{
    // The returned dict is another handle to the same Python object, so what a caller writes into
    // it changes the node's stored inputs.
    return m_py->inputValues;
}

py::dict CallableBlock::outputValues()
{
    return m_py->outputValues;
}

// With both flags off the badge shows stale. AutoRun is not checked here, so this alone starts no
// run.
void CallableBlock::resetResultStatus()
{
    m_isResultValid = false;
    m_isResultError = false;
    updateNodeStatusAppearance();
}

bool CallableBlock::isInactive() const
{
    // A node that is on no graph yet counts as active; one whose graph no longer contains it, as
    // after removal, does not.
    return m_isDeleting || (graph() && !graph()->contains(this));
}

QStringList CallableBlock::subscriptionKeys() const
{
    QStringList keys;
    for (const Subscription& subscription : m_py->subscriptions)
        keys << subscription.key;
    return keys;
}

bool CallableBlock::isParameterName(const QString& name) const
{
    return m_parameterNames.contains(name);
}

// Reverses widgetNameForInputPort by trying each parameter. An empty result means the property is
// no parameter's field, and callers test for that.
QString CallableBlock::parameterOfProperty(const QString& property) const
{
    for (const QString& name : m_parameterNames) {
        if (widgetNameForInputPort(name) == property)
            return name;
    }
    return {};
}

// The pointer refers into m_optionalParams, so it must not be kept across a change to that
// container.
const CallableBlock::OptionalParam* CallableBlock::optionalParam(const QString& name) const
{
    for (const OptionalParam& param : m_optionalParams) {
        if (param.name == name)
            return &param;
    }
    return nullptr;
}

// --- status badge ------------------------------------------------------------------------------

void CallableBlock::updateNodeStatusAppearance()
{
    if (m_isDeleting)
        return;
    // Any failure in here is swallowed: the badge is only display, and the result flags already
    // hold the state.
    try {
        const StatusBadges& badges = statusBadges();
        // An error outranks a valid result. With both flags set the error icon shows; with
        // neither, the stale one.
        const QString path = m_isResultError ? badges.errorIcon : m_isResultValid ? badges.validIcon : badges.staleIcon;
        nodegraph::NodeItem* item = view();
        if (badges.setStatusVectorIcon && item) {
            badges.setStatusVectorIcon(item, path);
            // The path is recorded (and saved with the session) without showing the raster icon.
            item->setIconPath(path);
            model().setPropertyBuiltin(QStringLiteral("icon"), nodegraph::PropertyValue(path.toStdString()));
            if (item->iconItem())
                item->iconItem()->setVisible(false);
            return;
        }
        // The framework's icon, without an undo step per status change.
        BaseNode::set_property(QStringLiteral("icon"), nodegraph::PropertyValue(path.toStdString()), false);
    } catch (...) {
    }
}

// --- session properties ------------------------------------------------------------------------

void CallableBlock::set_property(const QString& name, const nodegraph::PropertyValue& value, bool push_undo)
{
    auto delegate = [&] { BaseNode::set_property(name, value, push_undo); };
    // The node shows its type's documentation, whose first line is the call the generated script
    // makes: a text stored by an earlier version (a session) does not replace it.
    if (name == QLatin1String("info") && !m_record.info.isEmpty()) {
        // The value passed in is dropped whatever it is. A record without documentation skips this
        // branch and keeps the given text.
        BaseNode::set_property(name, nodegraph::fromQString(m_record.info), push_undo);
        return;
    }
    // Values arriving during construction or teardown are stored as they are, without moving the
    // switch.
    if (m_initializing || m_isDeleting) {
        delegate();
        return;
    }
    // A value pushed from upstream is only shown: the parameter keeps its own text as its
    // property, so the session saves what the user entered.
    if (m_updatingWidgetProgrammatically && !parameterOfProperty(name).isEmpty())
        return;
    if (name == QLatin1String("input_switch") && !value.is_null()) {
        try {
            // Texts count as on by isTrueWord, numbers when not zero, and arrays or objects when
            // not empty: 0 is off, -1 is on, [] is off and [0] is on.
            const bool on = value.is_string() ? isTrueWord(QString::fromStdString(value.get<std::string>()))
                          : value.is_boolean() ? value.get<bool>()
                          : value.is_number()  ? value.get<double>() != 0.0
                          : !value.empty();
            // Besides showing the state, this reports a real change as a toggle, which makes the
            // result stale. The raw value is still stored below, even if reading it threw.
            setSwitchOn(on);
        } catch (const std::exception&) {
        }
    }
    delegate();
}

void CallableBlock::update_model()
{
    if (m_initializing || m_isDeleting)
        return;
    try {
        showPendingValuesSavedAsText();
        // The base update may write the text now on show into a field's property, so the user's
        // own texts are read first and put back afterwards. If the user entered 5 and upstream
        // shows 12, the property ends as 5.
        std::vector<std::pair<QString, nodegraph::PropertyValue>> ownTexts;
        for (const QString& name : m_shownFromUpstream) {
            const QString field = widgetNameForInputPort(name);
            ownTexts.emplace_back(field, model().get_property(field));
        }
        BaseNode::update_model();
        for (const auto& [name, text] : ownTexts)
            model().setPropertyBuiltin(name, text);
    } catch (const std::exception& error) {
        log::warning("Could not update model: " + errorText(error));
    }
}

// --- enumeration menus -------------------------------------------------------------------------

void CallableBlock::addEnumContextMenu(const QString& widgetName, py::list enumValues)
{
    try {
        // The conversion to texts can throw on its own, which is what this try is for; the
        // overload called here logs its own failures.
        addEnumContextMenu(widgetName, enumChoiceTexts(std::move(enumValues)));
    } catch (const std::exception& error) {
        log::error("Error adding enum context menu to widget '" + widgetName.toStdString() + "': "
                       + errorText(error));
    }
}

void CallableBlock::addEnumContextMenu(const QString& widgetName, const QStringList& choices)
{
    try {
        nodegraph::NodeBaseWidget* widget = get_widget(widgetName);
        if (!widget) {
            log::warning("Widget '" + widgetName.toStdString() + "' not found for enum context menu");
            return;
        }
        // A line edit of this kind may have no field yet, so the hook is left with the widget. It
        // holds its own copy of the choices, since the caller's list may be gone by the time it
        // runs.
        if (auto* line = qobject_cast<nodegraph::NodeLineEdit*>(widget)) {
            // Hooked now if the field is made, and whenever it is made.
            line->whenBuilt(QStringLiteral("enum menu"), [line, choices] {
                if (QLineEdit* lineEdit = line->lineEdit())
                    hookEnumMenu(lineEdit, choices);
            });
            return;
        }
        // Other widgets get no deferred hook: their line edit must exist now, or the menu is given
        // up with a warning.
        auto* lineEdit = qobject_cast<QLineEdit*>(widget->get_custom_widget());
        if (!lineEdit) {
            log::warning("Could not access QLineEdit for widget '" + widgetName.toStdString() + "'");
            return;
        }
        hookEnumMenu(lineEdit, choices);
    } catch (const std::exception& error) {
        log::error("Error adding enum context menu to widget '" + widgetName.toStdString() + "': "
                       + errorText(error));
    }
}

} // namespace plexora::callable
