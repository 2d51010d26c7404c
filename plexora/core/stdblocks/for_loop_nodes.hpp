#pragma once
// ForLoop and ForLoopCollector: stepping through a sequence and gathering what it produced.
//
// ForLoop iterates the value on "iterable" when that input provides one, else the integer range
// start..end by step (Python's range; unconnected inputs read their text inputs "input_start",
// "input_end" and "input_step"). Run One sends the next item on "current" with its position on
// "index", and True on "done" once the sequence is exhausted; Run All rewinds and sends every
// item, processing pending events between items so that a second click (the button then reads
// "Stop"), Run One or Reset can act meanwhile; a Run All that takes longer than half a second
// shows a bar with the count of items sent over the canvas, and the window is repainted while the
// nodes downstream work through a long item; Reset rewinds. A connected "iterable" that yields
// nothing puts the node into its warning state (stale badge, message).
//
// The Run All button starts its run from the event queue, never inside the click's own event
// handling. Run All ends cleanly when the node is reset, destroyed, or deleted from its graph
// (and kept only for undo) while it pumps events; disconnecting "iterable" discards the iterator, so an old
// sequence never goes on feeding.
//
// ForLoopCollector appends every value arriving on "item" and, when True itself arrives on
// "trigger" (or on Output Now), sends a copy of the list on "result" and starts a new one.

#include "support/export.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"
#include "core/stdblocks/button_row.hpp"
#include "core/stdblocks/stdblocks.hpp"

#include <memory>
#include <optional>
#include <string>

class QPushButton;

namespace plexora::stdblocks {

class PLEXORA_API ForLoop : public BuiltinNode,
                public callable::ValueRecord,
                public callable::ValueReceiver,
                public callable::NodeStatus,
                public SessionRestorable,
                public IterableWarning {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();

    ForLoop();
    ~ForLoop() override;

    pybind11::dict outputValues() override { return *m_outputValues; }
    pybind11::dict inputValues() const { return *m_inputValues; }
    void updateInputWidget(const QString& portName, pybind11::object value) override;

    // Status: the loop is never valid or in error, only warned.
    bool isResultValid() const override { return false; }
    bool isResultError() const override { return false; }
    bool isResultWarning() const override { return m_warning; }
    std::optional<std::string> lastWarningMessage() const override { return m_warningMessage; }
    /// After a load: the warning follows the loaded connections.
    void restoreFromSession() override { refreshIterableWarning(); }

    void onRunOneClicked();
    void onRunAllClicked();
    void onResetClicked();
    bool isComplete() const { return m_complete; }
    bool isRunningAll() const { return m_runningAll; }
    /// Makes the button row if it is not made (NodeBaseWidget::make) and returns its Run All
    /// button: for code that needs the button itself.
    QPushButton* makeRunAllButton();

    /// The value an input provides now (upstream record, then its own text or stored value).
    pybind11::object inputValue(const QString& portName);
    void refreshIterableWarning() override;

    /// "start_index", "end_index" and "step_size" read and write the stored start, end and step.
    void set_property(const QString& name, const nodegraph::PropertyValue& value, bool push_undo = true) override;
    nodegraph::PropertyValue get_property(const QString& name) const override;

    void on_input_connected(nodegraph::Port* in, nodegraph::Port* out) override;
    void on_input_disconnected(nodegraph::Port* in, nodegraph::Port* out) override;

private:
    void initializeIterator();
    /// The next item, or nothing when the iterator is exhausted.
    std::optional<pybind11::object> nextItem();
    void sendItem(const pybind11::object& item, bool storeDone);
    void sendDone();
    bool iterablePortConnected() const;
    void setRunAllText(const QString& text);

    Held<> m_iterator;
    long long m_currentIndex = 0;
    Held<> m_currentValue;
    bool m_complete = false;
    bool m_runningAll = false;
    bool m_stopRequested = false;
    Held<PyKind::Dict> m_inputValues;
    Held<PyKind::Dict> m_outputValues;
    bool m_warning = false;
    std::optional<std::string> m_warningMessage;
    ButtonRowWidget* m_buttonRow = nullptr;
    QString m_runAllText = QStringLiteral("Run All");
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class PLEXORA_API ForLoopCollector : public BuiltinNode,
                         public callable::ValueRecord,
                         public callable::ValueReceiver,
                         public SessionRestorable {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();

    ForLoopCollector();
    ~ForLoopCollector() override;

    pybind11::dict outputValues() override { return *m_outputValues; }
    void updateInputWidget(const QString& portName, pybind11::object value) override;
    /// A loaded collector holds nothing: its count line says so.
    void restoreFromSession() override { updateDisplay(); }
    void on_input_connected(nodegraph::Port* in, nodegraph::Port* out) override;

    void appendItem(const pybind11::object& item);
    void onClearClicked();
    /// Sends a copy of the collection on "result", then clears it.
    void outputCollection();
    pybind11::list collection() const { return *m_collection; }

private:
    void updateDisplay();

    Held<PyKind::List> m_collection;
    Held<PyKind::Dict> m_outputValues;
};

} // namespace plexora::stdblocks
