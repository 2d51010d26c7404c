#pragma once
// Flow-axis coordinates of the layers and the one clearance rule between neighbours of a layer.
//
// Each layer is a column as wide as its widest node; columns follow each other along x with
// `spacing_node_node_between_layers` between them, starting at `padding_left`, and every node is
// centred in its column (a zero-width dummy sits on the column's centre line). An empty layer
// takes no room.

namespace plexora::layout {

class LGraph;
struct LNode;
struct LayoutOptions;

/// Clearance between the facing borders of two neighbours of one layer: spacing_edge_edge for
/// two dummies, spacing_edge_node for a dummy and a real node (either order), spacing_node_node
/// for two real nodes. Callers add the half-heights themselves.
double spacingBetween(const LNode& a, const LNode& b, const LayoutOptions& options);
/// The same rule by dummy flags.
double spacingBetween(bool aIsDummy, bool bIsDummy, const LayoutOptions& options);

/// Writes LNode::x of every node of `layers`; reads no cross-axis data.
void assignLayerX(LGraph& graph);

}  // namespace plexora::layout
