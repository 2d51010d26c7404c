#pragma once
// The built-in nodes: the grouping backdrop, the variable node, the if/else pair with its end
// node, the for-loop with its collector, print, unpack, the keyword-argument builder, the file and
// folder path pickers, the image display, the integer and float sliders and save-to-workspace.
//
// What the window uses:
// - `builtinNodeTypes()`: every built-in node type a user may place, in a fixed order, with its
//   type string, display name and description text; `registerBuiltinNodes` registers them all
//   with a graph's factory in that order. The shared base of the path pickers is no such type.
// - Capability interfaces (below) that the window and the nodes find on one another with
//   `dynamic_cast`, never by class: the if/else pair keeps its branch counts in step through them,
//   and the window calls the session hooks on every node that offers them after a load.
// - Values flow through the function node's value protocol (core/callableblock/value_protocol.hpp).
//
// `setUpBuiltinNodes()` runs once per process before the first node is made (the module's Python
// face runs it on import, `registerBuiltinNodes` calls it too): it applies the canvas adaptation
// and installs the connected-ports filter, so that a port never reports a peer whose node is not
// on its own graph (a node taken out by a delete that undo may bring back). The filter never edits
// a connection record.
//
// Everything here runs on the GUI thread; the nodes take the GIL themselves.

#include "support/export.hpp"

#include "nodegraph/node_factory.hpp"

#include <QString>

#include <vector>

namespace plexora::stdblocks {

/// One built-in node type.
struct BuiltinNodeType {
    nodegraph::NodeType type;   ///< identifier, display name, class name
    QString description;        ///< the class's description text (empty: none)
    nodegraph::NodeCreator create;
};

/// Every built-in node type a user may place, in definition order.
PLEXORA_API const std::vector<BuiltinNodeType>& builtinNodeTypes();

/// Registers every type of `builtinNodeTypes()` with `factory`, in order (after the set-up).
PLEXORA_API void registerBuiltinNodes(nodegraph::NodeFactory& factory);

/// Once per process: canvas adaptation and the connected-ports filter. Later calls do nothing.
PLEXORA_API void setUpBuiltinNodes();

/// Type strings the window needs by name.
inline const QString IfElseType = QStringLiteral("basic.ifelse.IfElse");
inline const QString IfElseMergeType = QStringLiteral("basic.ifelsemerge.IfElseMerge");
inline const QString VariableType = QStringLiteral("basic.variable.VAR");

/// The property that links the two nodes of an if/else pair (the partner's node id; empty while
/// unpaired).
inline const QString PairedNodeProperty = QStringLiteral("paired_node_id");

// --- capability interfaces ---------------------------------------------------------------------

/// `_set_statement_count`: the if/else node takes its statement count from its end node (no sync
/// back, no structure notice). Counts below 1 count as 1.
class PLEXORA_API StatementCountSync {
public:
    virtual ~StatementCountSync() = default;
    virtual void setStatementCount(long long count) = 0;
};

/// `_set_branch_count`: the end node takes its branch count from its if/else node (no sync back,
/// no structure notice). Counts below 2 count as 2.
class PLEXORA_API BranchCountSync {
public:
    virtual ~BranchCountSync() = default;
    virtual void setBranchCount(long long count) = 0;
};

/// `_restore_ifelse_from_session` / `_restore_ifelse_merge_from_session`: rebuilds what a loaded
/// session holds beyond plain properties and ports. Called once the loaded graph is complete;
/// may raise (the window catches).
class PLEXORA_API SessionRestorable {
public:
    virtual ~SessionRestorable() = default;
    virtual void restoreFromSession() = 0;
};

/// `_update_output_value`: sends the node's stored value again (after a session load).
class PLEXORA_API OutputResendable {
public:
    virtual ~OutputResendable() = default;
    virtual void updateOutputValue() = 0;
};

/// `_refresh_iterable_warning`: the for-loop shows its warning while its iterable input is
/// connected but carries no value, and hides it otherwise.
class PLEXORA_API IterableWarning {
public:
    virtual ~IterableWarning() = default;
    virtual void refreshIterableWarning() = 0;
};

} // namespace plexora::stdblocks
