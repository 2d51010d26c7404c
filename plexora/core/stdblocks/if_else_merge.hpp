#pragma once
// IfElseMerge ("If-Else-End"): closes the branches an IfElse opens. Inputs "branch 0" ..
// "branch n-1" (at least two), output "out". A merge (Run, or AutoRun on every value, connection
// change and branch removal) records and pushes on "out" the first branch value that is not
// None, in branch order; None when there is none.
//
// Add / Remove change the branch inputs (Remove disconnects and deletes the last one), pass the
// statement count (branches - 1) to the paired IfElse and announce a "ports" change; a count taken
// from the partner is applied without either. The branch count always equals the inputs the node
// really has: a removal that fails changes nothing and reports it.

#include "support/export.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"
#include "core/stdblocks/branch_row.hpp"
#include "core/stdblocks/stdblocks.hpp"

#include <optional>

class QPushButton;

namespace plexora::stdblocks {

class PLEXORA_API IfElseMerge : public BuiltinNode,
                    public callable::ValueRecord,
                    public callable::ValueReceiver,
                    public BranchCountSync,
                    public SessionRestorable {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();

    IfElseMerge();
    ~IfElseMerge() override;

    pybind11::dict outputValues() override { return *m_outputValues; }
    pybind11::dict inputValues() const { return *m_inputValues; }
    void updateInputWidget(const QString& portName, pybind11::object value) override;
    void setBranchCount(long long count) override;
    /// Takes the branch count from the loaded inputs (highest branch index + 1, at least 2).
    void restoreFromSession() override;
    /// Refuses stored branch inputs numbered past kMaxIfElseConditions.
    void checkRestoredState() const override;

    void on_input_connected(nodegraph::Port* in, nodegraph::Port* out) override;
    void on_input_disconnected(nodegraph::Port* in, nodegraph::Port* out) override;

    void onAddClicked();
    void onRemoveClicked();
    void onRunClicked() { autoMerge(); }
    void onAutoRunChanged(bool checked);

    int branchCount() const { return m_branchCount; }
    /// Makes the button row if it is not made and returns its AutoRun switch (BranchRow).
    QPushButton* makeAutoRunButton();

private:
    QString addBranchInput();
    bool removeLastBranch();
    void afterBranchStructureChanged();
    void syncPairedIfElseStatements();
    void maybeAutoMerge();
    void autoMerge();
    void redraw();

    int m_branchCount = 0;
    Held<PyKind::Dict> m_inputValues;
    Held<PyKind::Dict> m_outputValues;
    bool m_syncingPair = false;
    std::optional<BranchRow> m_row;
};

} // namespace plexora::stdblocks
