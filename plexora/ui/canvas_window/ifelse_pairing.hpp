#pragma once
// If/else pairs on the canvas. An if/else node opens branches that its end node closes; the two
// live as a pair, each holding the other's node id in "paired_node_id". This keeps the pairs
// whole on one graph:
//
// - Creating: a new if/else node (class named exactly "IfElse") that carries no partner id gets
//   a new end node 380 units to its right at the same height, unselected, and the two store each
//   other's id. The partner and the two id writes share the if/else node's undo step, so undo and
//   redo take or bring back both. Nodes added as restored (load, import, paste, duplicate) and
//   nodes that already name a partner get none.
// - Deleting: every deletion through the graph's delete_nodes / delete_node (the commands', the
//   context menu's and the framework's own) takes both members of a pair in one framework call,
//   so one undo step brings both back.
// - Removals that bypass those two (undo and redo of other steps) and leave one member behind:
//   the member left is deleted too, with no undo record.
// - Copies: nodes rebuilt from stored data (paste, duplicate, import, load) link to the copy of
//   their partner; a node whose partner was not among them becomes unpaired, so a copy never
//   reaches an original's partner and a stale id never names a node made later.
//
// Every node reported created is decorated (node_decoration.hpp) before anything else.
// GUI thread only. The slots never throw; the add and delete hooks pass on what the framework's
// own operations raise, and a partner that cannot be made is logged, not raised.

#include "nodegraph/node_graph.hpp"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace plexora::ui {

/// Horizontal distance from an if/else node to the end node made for it.
inline constexpr double kPartnerOffsetX = 380.0;

/// The partner id a node stores, or empty (no such property, or not a text).
QString pairedNodeId(const nodegraph::BaseNode& node);

/// `nodes` with each member's partner on the graph right behind it; every node once, missing
/// entries dropped, the caller's order kept otherwise. A partner's own link is not followed.
std::vector<nodegraph::BaseNode*> expandIfElsePairs(const nodegraph::NodeGraph& graph,
                                                    const std::vector<nodegraph::BaseNode*>& nodes);

/// Points each adopted node's partner id at the adopted copy of that partner, or clears it when
/// the partner was not adopted with it; writes only what changes, recorded as the adding was.
void relinkAdoptedPairs(const nodegraph::AdoptedNodes& adopted);

/// Installs the pairing on a graph for its lifetime: the add and delete hooks and the
/// node-created, nodes-deleted and nodes-adopted slots. Once this object is gone, its hooks
/// delegate straight to what they replaced and its slots are disconnected.
class IfElsePairing : public QObject {
public:
    explicit IfElsePairing(nodegraph::NodeGraph& graph);
    ~IfElsePairing() override;

private:
    using Hooks = nodegraph::NodeGraph::GraphHooks;
    using AddNode = decltype(Hooks::add_node)::Function;
    using DeleteNodes = decltype(Hooks::delete_nodes)::Function;
    using DeleteNode = decltype(Hooks::delete_node)::Function;

    nodegraph::BaseNode* addNode(std::unique_ptr<nodegraph::BaseNode> node, const nodegraph::AddNodeOptions& options,
                                 const AddNode& previous);
    void createPartner(nodegraph::BaseNode& ifElse, bool push_undo);
    void deleteNodes(const std::vector<nodegraph::BaseNode*>& nodes, bool push_undo);
    void deleteUnexpanded(const std::vector<nodegraph::BaseNode*>& nodes, bool push_undo);
    void onNodesDeleted(const QStringList& ids);

    nodegraph::NodeGraph& m_graph;
    DeleteNodes m_origDeleteNodes;
    DeleteNode m_origDeleteNode;
    /// Set while the pairing itself creates or deletes nodes: its own reports are ignored.
    bool m_pairGuard = false;
};

} // namespace plexora::ui
