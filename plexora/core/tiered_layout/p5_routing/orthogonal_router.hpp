#pragma once
// Phase 5: bend points of the edge segments.
//
// With edge_routing "ORTHOGONAL" every segment whose two port heights differ by more than 0.5
// gets a vertical run in the gap between its two layers: horizontal from the source port to the
// run, vertical to the target port's height, horizontal to the target port. The runs of one gap
// are spread over tracks (track_assignment.hpp) so that overlapping runs never share an x; the
// tracks divide the gap between two margins of spacing_edge_node into equal slots and run through
// the slot centres. A gap narrower than 2 x spacing_edge_node + tracks x spacing_edge_edge is
// widened by moving every later layer along x. Any other edge_routing clears every bend point
// and moves nothing (routes run straight from port to port through the dummies).
//
// Pre:  phase 4 has placed every node; every segment joins layer k to k + 1; LNode::index and
//       LEdge::index are current.
// Post: every segment of a gap holds no bend point or exactly two, (mid_x, sy) and (mid_x, ty).
//       y coordinates, layers and orders are unchanged; x may grow for layers after a widened
//       gap. Segments of reversed edges are routed too; the output frame gives them no route.
//       With fewer than two layers nothing changes.

namespace plexora::layout {

class LGraph;

/// Runs phase 5 on the graph.
void routeEdges(LGraph& graph);

}  // namespace plexora::layout
