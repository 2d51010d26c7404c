#pragma once
// IfElse: routes by conditions. Input "x"; statements "statement_1".."statement_n" (Python
// expressions in `x`, typed into text inputs and saved as properties); outputs "branch 0" ..
// "branch n", one per statement plus the else branch (always statements + 1).
//
// Run (or AutoRun, on every statement edit, connection or pushed value) reads x from the
// upstream record, evaluates the statements in order with only `x` and the builtins in scope,
// and writes True on the first statement that holds (the else branch when none does) and False
// on every other branch, each pushed downstream. Evaluating the user's expressions is this
// node's job; nothing sandboxes them. Without a connected input every branch carries None.
//
// Add / Remove grow or shrink the statements and the branch outputs (surplus outputs are deleted
// with their pipes), pass the new branch count to the paired IfElseMerge and announce a "ports"
// change to the graph; a count taken from the partner is applied without either.

#include "support/export.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"
#include "core/stdblocks/branch_row.hpp"
#include "core/stdblocks/stdblocks.hpp"

#include <QStringList>

#include <optional>
#include <vector>

class QPushButton;

namespace plexora::stdblocks {

class PLEXORA_API IfElse : public BuiltinNode,
               public callable::ValueRecord,
               public callable::ValueReceiver,
               public StatementCountSync,
               public SessionRestorable {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();

    IfElse();
    ~IfElse() override;

    pybind11::dict outputValues() override { return *m_outputValues; }
    /// A value pushed into "x" is kept and, with AutoRun on, evaluated.
    void updateInputWidget(const QString& portName, pybind11::object value) override;
    void setStatementCount(long long count) override;
    /// Re-creates the statements a loaded session holds (with their texts) and the branch outputs.
    void restoreFromSession() override;
    /// Refuses stored conditions numbered past kMaxIfElseConditions.
    void checkRestoredState() const override;

    void on_input_connected(nodegraph::Port* in, nodegraph::Port* out) override;
    void on_input_disconnected(nodegraph::Port* in, nodegraph::Port* out) override;
    /// A statement's change (from any source) is evaluated with AutoRun on.
    void onPropertyChanged(const QString& name, const nodegraph::PropertyValue& value) override;

    /// The buttons' work: Add, Remove (false when nothing was removed), Run, AutoRun.
    void onAddStatementClicked();
    void onRemoveStatementClicked();
    void onRunClicked() { autoEvaluate(); }
    void onAutoRunChanged(bool checked);

    int statementCount() const { return m_statementCount; }
    bool autoRunEnabled() const { return m_row && m_row->autoRun(); }
    pybind11::object inputValue() const { return *m_inputValue; }
    /// Branch outputs ("branch N", any case and separator) by index.
    QStringList existingBranchPorts() const;
    /// Makes the button row if it is not made and returns its AutoRun switch (BranchRow).
    QPushButton* makeAutoRunButton();

private:
    void addStatementWidget(bool syncPorts);
    bool removeLastStatement();
    void deleteOutputPort(const QString& portName);
    void syncBranchOutputPorts();
    void reorderWidgets();
    void afterBranchStructureChanged();
    void syncPairedEndPorts();
    void maybeAutoEvaluate();
    void autoEvaluate();
    void clearBranchOutputs();
    void writeBranchOutputs(const std::vector<bool>& results, bool allowNone);

    Held<> m_inputValue;
    Held<PyKind::Dict> m_outputValues;
    int m_statementCount = 0;
    QStringList m_statementWidgets;
    bool m_restoring = false;
    bool m_syncingPair = false;
    std::optional<BranchRow> m_row;
};

} // namespace plexora::stdblocks
