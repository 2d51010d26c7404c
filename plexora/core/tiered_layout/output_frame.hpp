#pragma once
// Output frame: reads a placed graph back into the caller's frame. Only reads the graph.
//
// With E the flow extent (largest x + width over all nodes, dummies included, at least 0):
//   RIGHT node (x, y)             point (px, py)
//   LEFT  node (E - (x+w), y)     point (E - px, py)
//   DOWN  node (y, x)             point (py, px)
//   UP    node (y, E - (x+w))     point (py, E - px)
// Routes join each chain's segments (source port, bend points, target port), dropping a point
// within 1e-6 on both axes of the last kept one (compared before the transform). Edges reversed
// by phase 1 get no route; dummies never get a position.

#include "core/tiered_layout/layout_graph.hpp"

#include <utility>
#include <vector>

namespace plexora::layout {

using Route = std::vector<Point>;
using PositionMap = OrderedMap<Point>;  ///< node id -> top-left corner, caller's frame
using RouteMap = OrderedMap<Route>;     ///< caller edge id -> polyline, caller's frame

/// Default tolerance of close().
inline constexpr double kPointTolerance = 1e-6;

/// (flow extent, cross extent): largest x + width and y + height over all nodes, from 0.0.
std::pair<double, double> graphExtent(const LGraph& graph);
/// A normalised point in the caller's frame.
Point denormalisePoint(Point point, Direction direction, double flowExtent);
/// Top-left corners of the real nodes in `nodes` order (a repeated id keeps the later value).
PositionMap nodePositions(const LGraph& graph);
/// Routes of every chain with segments whose original edge was not reversed, in chains order.
RouteMap edgeRoutes(const LGraph& graph);
/// The normalised polyline of one chain.
Route chainPoints(const std::vector<LEdge*>& chain);
/// Both coordinates differ by at most tol (equality included).
bool close(Point a, Point b, double tol = kPointTolerance);

}  // namespace plexora::layout
