#pragma once
// InfluenceTracker: which node's upstream influence the canvas shows, and when that ends.
//
// Double-clicking a node makes it the origin: every node that feeds it, directly or through
// other nodes, is outlined and the pipes feeding them restyled (the marking itself belongs to the
// highlighting module, upstream_glow.hpp). The highlight ends when the origin is no longer
// selected, when the origin is deleted, when another node is double-clicked, or when the caller
// clears it (a session load). Deleting other nodes only drops them from the list; nothing is
// recomputed or repainted then, and connecting, moving or editing nodes leaves the marks alone.
//
// The tracker holds the origin by id and the marked nodes as they were returned, in that order;
// nodes are dropped from the list as the graph reports them deleted, so the list only ever holds
// nodes of the graph. GUI thread only; the slots are the graph's signal handlers.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace nodegraph {
class BaseNode;
class NodeGraph;
} // namespace nodegraph

namespace plexora::ui {

class InfluenceTracker {
public:
    explicit InfluenceTracker(nodegraph::NodeGraph& graph) : m_graph(graph) {}

    /// The origin's id while a highlight is shown.
    const std::optional<QString>& originId() const { return m_originId; }
    /// The marked nodes in the order the highlighting returned them; never the origin.
    const std::vector<nodegraph::BaseNode*>& nodes() const { return m_nodes; }

    /// Clears the current highlight, then highlights `node`'s upstream nodes (none: only clears).
    void highlight(nodegraph::BaseNode* node);
    /// Removes every mark, the origin's included, and forgets the origin.
    void clear();

    /// The graph's selection changed: ends the highlight once the origin is not selected.
    void onSelectionChanged();
    /// Nodes left the graph: ends the highlight when the origin is among them, else forgets them.
    void onNodesDeleted(const QStringList& nodeIds);

private:
    nodegraph::NodeGraph& m_graph;
    std::optional<QString> m_originId;
    std::vector<nodegraph::BaseNode*> m_nodes;
};

} // namespace plexora::ui
