#pragma once
// CallableBlock: the canvas node that wraps one Python callable.
//
// A node type per callable is built at run time from a CallableRecord (identifier, display name,
// class name, the callable as `function_body`); see callable_type.hpp. The constructor reads the
// callable's signature once and builds the "switch" input, one input port, line edit and custom
// property per ordinary parameter, "*args"/"**kwargs" multi-inputs for variadic parameters, the
// outputs ("result", or "result_0", "result_1", ... for a tuple return annotation), the optional-
// parameters toggle, the AutoRun/Run control panel and the status badge. What a run needs of the
// signature (parameter kinds, defaults, how each widget text converts) is kept from that reading.
//
// Evaluation (`on_run_clicked`) calls the callable under the GIL on the GUI thread with values
// pulled from upstream records, its own widgets (each text converted once while it is unchanged)
// or the values it keeps; results are recorded and pushed to every connected downstream node,
// which marks itself stale. Every failure becomes node state (error flag, message, badge);
// nothing escapes a Qt callback.
//
// AutoRun: a user's edits, toggles and connections start a 50 ms debounce, so a burst of edits
// gives one run. Values pushed by a run reach the downstream AutoRun nodes in the same wave: each
// of them runs once, in dependency order, after all of its changed inputs have arrived, with the
// event loop turning between runs (autorun_wave.hpp). A node that changes again after its run in
// a wave (a cycle) waits for its own debounce.
//
// A pushed value is shown in the receiving widget as its text form (`str`), made when the widget
// is drawn or read (`showPendingValues`), not on every push: nothing is formatted for widgets
// that nobody looks at. A push asks for the field to be drawn again, so a field in view shows the
// new text in the next frame.
//
// Lifetime: a node that has left its graph (deleted, even if the undo stack still holds it) and
// a node being destroyed ignore pushes, callbacks, timers and runs. The destructor unregisters
// value-source subscriptions and disconnects the panel, switch and timer; when the interpreter has
// already ended it releases its Qt parts and leaves the Python objects it can no longer free.
//
// All members are GUI-thread only and take the GIL themselves where they touch Python.

// Python's headers before Qt's: Qt's `slots` keyword would break them.
#include <pybind11/pybind11.h>

#include "core/callableblock/control_panel.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "support/export.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPushButton;
class QTimer;

namespace plexora::callable {

struct EvaluationPlan;
struct PlannedParameter;

/// What a node type for one callable is built from.
struct PLEXORA_API CallableRecord {
    QString identifier;           ///< `__identifier__`, dotted, first part lower case
    QString nodeName;             ///< `NODE_NAME`
    QString className;            ///< last part of the type string
    pybind11::object function;    ///< `function_body`; its signature defines the ports
    QString info;                 ///< set with `set_info` after construction when not empty
    QString description = {};     ///< the class's own documentation (`__doc__`), empty when none
    /// Parameters that `function` hands on as None while nothing is set, because the library
    /// requires them; kept in the node's hidden property kFilledWithNoneProperty, so that the
    /// generated script passes the same None.
    QStringList filledWithNone = {};
    /// Input names that sessions of earlier versions stored -> the input's name now.
    std::map<QString, QString> formerInputNames = {};
};

/// The hidden custom property listing (comma-separated) a node's CallableRecord::filledWithNone.
inline constexpr const char* kFilledWithNoneProperty = "_filled_with_none";

/// Callback kinds of `_create_safe_callback`.
enum class CallbackType { Regular, Args, Kwargs, Other };

class PLEXORA_API CallableBlock : public nodegraph::BaseNode,
                                  public ValueRecord,
                                  public ValueReceiver,
                                  public StaleMarkable,
                                  public NodeStatus {
public:
    /// One parameter with a default (`_optional_params` entry).
    struct OptionalParam {
        QString name;
        nodegraph::Port* port = nullptr;
        QPointer<nodegraph::NodeBaseWidget> widget;
        pybind11::object defaultValue;
    };

    /// Builds the node; the caller holds the GIL (the record's callable is copied).
    explicit CallableBlock(const CallableRecord& record);
    ~CallableBlock() override;

    const CallableRecord& record() const;
    pybind11::object function_body() const;

    // --- state (Python names: _input_values, _output_values, _is_result_valid, ...) ----------
    pybind11::dict inputValues() const;
    pybind11::dict outputValues() override;
    bool isResultValid() const override { return m_isResultValid; }
    bool isResultError() const override { return m_isResultError; }
    /// Neither valid nor in error, with the stale badge: what every node shows after a session load.
    void resetResultStatus();
    std::optional<std::string> lastErrorMessage() const override { return m_lastErrorMessage; }
    bool hasVarArgs() const { return m_hasVarArgs; }
    bool hasVarKwargs() const { return m_hasVarKwargs; }
    bool isInitializing() const { return m_initializing; }
    bool isDeleting() const { return m_isDeleting; }
    bool isExecuting() const { return m_isExecuting; }
    /// Torn down, or removed from the graph it was on: the node no longer acts on anything.
    bool isInactive() const;
    const std::vector<OptionalParam>& optionalParams() const { return m_optionalParams; }
    bool optionalParamsVisible() const { return m_optionalParamsVisible; }
    /// Subscription keys in order (`_var_subscriptions`).
    QStringList subscriptionKeys() const;
    nodegraph::NodeBaseWidget* switchWidget() const { return m_switchWidget; }
    nodegraph::NodeBaseWidget* toggleParamsButton() const { return m_toggleParamsButton; }
    /// The AutoRun/Run panel, made now if it is not made (NodeBaseWidget::make; a node not drawn
    /// yet): for code that needs its buttons themselves.
    BaseFuncControlPanel* makeControlPanel();

    // --- switch and AutoRun: the node holds their state; their buttons show it ---------------
    bool switchOn() const { return m_switchOn; }
    /// Turns the switch on or off as its button does (the node goes stale and AutoRun follows);
    /// nothing when it already is.
    void setSwitchOn(bool on);
    bool autorunOn() const { return m_autorunOn; }
    /// Turns AutoRun on or off as its button does; nothing when it already is.
    void setAutorun(bool on);
    QTimer* autorunDebounceTimer() const { return m_autorunTimer; }

    // --- evaluation ---------------------------------------------------------------------------
    /// `on_run_clicked`: one evaluation. Interrupts and exit requests raised by the callable
    /// propagate as pybind11::error_already_set; every ordinary failure becomes node state.
    void on_run_clicked();

    // --- node value protocol -------------------------------------------------------------------
    void set_output_value(const QString& port, pybind11::object value);
    bool has_output(const QString& port) const;
    void propagateOutput(const QString& port, pybind11::object value);   ///< the push
    void updateInputWidget(const QString& port, pybind11::object value) override; ///< receive
    void markAsStale() override;
    pybind11::object get_input_value(const QString& port);                  ///< the pull
    pybind11::object createSafeCallback(const QString& key, CallbackType type);
    /// `_convert_value` with the annotation read at construction.
    pybind11::object convertValue(const QString& text, const QString& paramName);
    /// Makes every widget that received a value show its text form now (also done when a widget is
    /// drawn, gets the focus, or is read by the node itself).
    void showPendingValues();
    /// The same for the widgets whose text the node saves as its property (the model update
    /// before a save, a copy or the code panel): a parameter showing a pushed value saves the
    /// user's own text, so its value's text waits until the widget is drawn or read.
    void showPendingValuesSavedAsText();

    // --- AutoRun and input changes -------------------------------------------------------------
    void checkAutorun();
    void scheduleDebouncedAutorun();
    void executeDebouncedAutorun();
    /// A node's turn after its debounce or in a wave: runs when AutoRun is on and the result is
    /// stale; while the node is still running, its debounce starts again instead. True when it ran.
    bool runIfStaleWithAutorun();
    /// `_on_autorun_changed`: no state reads the panel.
    void onAutorunChanged(std::optional<bool> state);
    /// The parameter's field text changed: kept converted, the result goes stale.
    void onTextInputChanged(const QString& parameter, const QVariant& value);
    /// A parameter's property changed while the node is on a graph (its widget, the properties
    /// panel, a script, undo or redo): the new text is converted and kept, the result goes stale
    /// and AutoRun is scheduled (debounced), as for any edit.
    void onPropertyChanged(const QString& name, const nodegraph::PropertyValue& value) override;
    void onSwitchStateChanged(bool checked);
    /// Shows the switch's state on its button.
    void showSwitchState();

    // --- connections ---------------------------------------------------------------------------
    void on_input_connected(nodegraph::Port* in, nodegraph::Port* out) override;
    void on_input_disconnected(nodegraph::Port* in, nodegraph::Port* out) override;
    void updateConnectedPortNames(const QString& oldName, const QString& newName);

    // --- variadic collection -------------------------------------------------------------------
    pybind11::list collectStarArgs();
    pybind11::dict collectStarStarKwargs();
    pybind11::dict collectKwargsFromStarArgsPort();

    // --- status badge ----------------------------------------------------------------------------
    void updateNodeStatusAppearance();

    // --- session properties --------------------------------------------------------------------
    void set_property(const QString& name, const nodegraph::PropertyValue& value, bool push_undo = true) override;
    void update_model() override;

    // --- optional parameters -------------------------------------------------------------------
    void toggleOptionalParameters();
    /// What the optional-parameters button says while they are shown or hidden.
    QString optionalToggleText() const;
    bool optionalParamIsConnected(const QString& name) const;
    /// Shows or hides the parameter's port, label and widget; true when that changed any of them.
    bool setOptionalParamVisible(const QString& name, bool visible);
    /// Shows the optional parameters that are expanded or connected, hides the others; true when
    /// that changed any of them.
    bool applyOptionalParamVisibility();
    /// applyOptionalParamVisibility, then relayoutAfterOptionalVisibility unless nothing changed
    /// and the widgets are in order already (a session load settles every node this way).
    void settleOptionalParams();
    /// Widget names top to bottom: switch, required, optional, toggle, other portless, panel.
    QStringList embeddedWidgetOrder() const;
    void reorderEmbeddedWidgets();
    void relayoutAfterOptionalVisibility();
    void syncOptionalPortLabelVisibility();

    // --- enumeration menus ---------------------------------------------------------------------
    void addEnumContextMenu(const QString& widgetName, pybind11::list enumValues);
    /// The same with the choices' texts made already.
    void addEnumContextMenu(const QString& widgetName, const QStringList& choices);

    /// The finaliser's work; the destructor runs it. Safe to call more than once.
    void teardown();

private:
    struct PyState;
    struct Subscription;

    void construct();
    /// Disconnects the switch, the panel and the AutoRun timer (no Python involved).
    void disconnectQtParts();
    void buildSwitch();
    void buildToggle();
    void buildControlPanel();
    void autoSetInputsOutputs();
    void addParameter(const PlannedParameter& parameter);
    /// Wires a panel just made to the node.
    void connectControlPanel(BaseFuncControlPanel* panel);
    void watchForDrawing(nodegraph::NodeBaseWidget* widget);
    void showPendingValue(const QString& widgetName);
    void showValue(nodegraph::NodeBaseWidget* widget, const pybind11::object& value);
    /// The widget text converted, or the value kept for the same text.
    pybind11::object convertWidgetText(const QString& widgetName, const QString& text);
    friend class AutorunWave;

    const EvaluationPlan& plan();
    void runGuarded();
    void recordAndPush(const QString& port, const pybind11::object& value);
    void storeResults(const pybind11::object& result);
    void handleRunFailure(const pybind11::error_already_set* pyError, const std::exception& error);
    std::string inputSnapshotText();

    void connectNamed(const QString& portName, nodegraph::BaseNode* source, const QString& outName);
    void connectVariadic(const QString& portName, nodegraph::BaseNode* source, const QString& outName,
                         CallbackType type);
    void disconnectVariadic(const QString& portName, nodegraph::Port* out);
    void disconnectNamed(const QString& portName);
    void unsubscribe(const Subscription& subscription) const;
    /// Ends and forgets the subscription kept under `portName`, if any.
    void dropSubscription(const QString& portName);
    QString sourceKey(const QString& portName, const nodegraph::BaseNode* source) const;
    pybind11::object upstreamValue(nodegraph::Port* connected) const;
    /// Hands `use` the value of every pipe into `port` with its source node; a value that cannot
    /// be read is skipped with a debug record (`failureFormat` takes the error text).
    void forEachUpstreamValue(const QString& port, const char* failureFormat,
                              const std::function<void(const pybind11::object&, const nodegraph::BaseNode*)>& use) const;
    bool isParameterName(const QString& name) const;
    /// The parameter whose field is the property `property` (see widgetNameForInputPort); empty
    /// for a property that is no parameter's field.
    QString parameterOfProperty(const QString& property) const;
    const OptionalParam* optionalParam(const QString& name) const;

    CallableRecord m_record;
    std::unique_ptr<PyState> m_py;
    std::shared_ptr<CallableBlock*> m_self;
    QObject m_context;  ///< receiver of every Qt connection; dies before the view

    bool m_isResultValid = false;
    bool m_isResultError = false;
    std::optional<std::string> m_lastErrorMessage;
    bool m_hasVarArgs = false;
    bool m_hasVarKwargs = false;
    bool m_initializing = true;
    bool m_isDeleting = false;
    bool m_updatingWidgetProgrammatically = false;
    QPointer<nodegraph::NodeBaseWidget> m_switchWidget;
    bool m_switchOn = true;
    /// Off for every new or loaded node.
    bool m_autorunOn = false;
    ControlPanelNodeWidget* m_controlPanelWrapper = nullptr;
    /// The panel once it is made (when first drawn, embedded or made).
    QPointer<BaseFuncControlPanel> m_controlPanel;
    QTimer* m_autorunTimer = nullptr;
    bool m_isExecuting = false;
    bool m_changedWhileRunning = false; ///< marked stale during the present run
    std::vector<OptionalParam> m_optionalParams;
    bool m_optionalParamsVisible = false;
    QPointer<nodegraph::NodeBaseWidget> m_toggleParamsButton;
    QStringList m_parameterNames;
    QStringList m_shownFromUpstream; ///< parameters whose widget shows a value pushed from upstream
};

} // namespace plexora::callable
