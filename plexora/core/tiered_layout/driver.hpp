#pragma once
// The layered layout engine's entry: lay out node and edge payloads and return positions and
// routes in the caller's frame.
//
// layout() first puts the payload into canonical order (canonical_order.hpp), so that the result
// depends on the graph and not on the order its nodes and edges are handed over in; then it splits
// it into weakly connected components (in the order of their first node in that order), builds
// one normalised LGraph per component, runs the five phases on it, converts the
// real nodes' top-left corners and the edges' routes back into the caller's frame, and packs
// the components one after the other along the caller's cross axis (y for RIGHT/LEFT, x for
// DOWN/UP): the first component's real-node boxes begin at padding_top (padding_left when
// transposed), each next one component_gap beyond the end of the previous one's. Only the cross
// axis is translated; route points move with their component but do not count for packing.
//
// Edge ids: an edge without id gets "e<i>", i being its position in the caller's whole edge list,
// so that generated ids of different components never coincide and no route is lost.
//
// Nothing is validated or caught here: a failure while building or running a phase reaches the
// caller and no partial result is returned. The engine keeps no state between calls.

#include "core/tiered_layout/output_frame.hpp"
#include "core/tiered_layout/payload.hpp"

#include <vector>

namespace plexora::layout {

/// Default clear distance between the real-node boxes of two consecutive components.
inline constexpr double kDefaultComponentGap = 80.0;

/// What layout() returns: node id -> top-left corner, and edge id -> polyline from the source
/// port to the target port, both in the caller's frame and in component order. Edges reversed to
/// break a cycle have no route.
struct LayoutResult {
    PositionMap positions;
    RouteMap routes;
};

/// A box in the caller's frame.
struct Box {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

/// Lays out the payload. `options` null means defaults; the caller's options are not changed.
/// `componentGap` has no lower bound (a negative gap lets components overlap).
LayoutResult layout(const std::vector<NodeInput>& nodes, const std::vector<EdgeInput>& edges,
                    const LayoutOptions* options = nullptr,
                    double componentGap = kDefaultComponentGap);

/// Runs the five phases in order on a built graph: breakCycles, assignLayers, reduceCrossings,
/// placeNodes, routeEdges. A failure stops the run and propagates.
void runPhases(LGraph& graph);

/// A node's box in the caller's frame (mirrored on the flow axis for LEFT/UP against
/// `flowExtent`, exchanged for DOWN/UP), as positions and routes are converted.
Box callerBox(const LNode& node, Direction direction, double flowExtent);

}  // namespace plexora::layout
