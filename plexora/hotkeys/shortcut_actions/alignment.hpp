#pragma once
// Aligning the selected nodes on a shared edge or centre line of their bounding box, and spacing
// them evenly along one axis. Backdrops never take part. Each command that moves nodes is one undo
// step ("Align Nodes", "Distribute Nodes Horizontally", "Distribute Nodes Vertically") and reports
// in the status bar; too small a selection is reported and nothing moves.

#include <QRectF>
#include <QString>

#include <vector>

namespace nodegraph {
class NodeGraph;
}

namespace plexora::hotkeys {

void align_nodes_left(nodegraph::NodeGraph& graph);
void align_nodes_center(nodegraph::NodeGraph& graph);
void align_nodes_right(nodegraph::NodeGraph& graph);
void align_nodes_top(nodegraph::NodeGraph& graph);
void align_nodes_middle(nodegraph::NodeGraph& graph);
void align_nodes_bottom(nodegraph::NodeGraph& graph);
void distribute_nodes_horizontal(nodegraph::NodeGraph& graph);
void distribute_nodes_vertical(nodegraph::NodeGraph& graph);

namespace alignment {

/// Where each rectangle's top-left goes when aligned by `mode` ("left", "center", "right", "top",
/// "middle", "bottom"; another word keeps every position). Same order as `rects`.
std::vector<QPointF> alignedPositions(const std::vector<QRectF>& rects, const QString& mode);

/// The distribution of `rects` along x (`horizontal`) or y: `order` receives the indices sorted by
/// (x, y) or (y, x), stably; the result holds the new top-left of each, in that sorted order. The
/// first and last keep their place and the free space between neighbours is equal (it may be
/// negative).
std::vector<QPointF> distributedPositions(const std::vector<QRectF>& rects, bool horizontal, std::vector<int>& order);

} // namespace alignment
} // namespace plexora::hotkeys
