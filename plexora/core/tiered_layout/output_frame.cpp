/*
 * Turns a placed graph into node corners and edge polylines in the caller's orientation. Layout
 * works with flow along x, so nodePositions and edgeRoutes measure the extent along x, mirror for
 * a reversed direction, then swap axes for a transposed one. Both measure the same extent, which
 * keeps route ends on their boxes. The mirror must precede the swap, because afterwards x no
 * longer holds the flow coordinate.
 */
#include "core/tiered_layout/output_frame.hpp"

#include <algorithm>
#include <cmath>

namespace plexora::layout {

std::pair<double, double> graphExtent(const LGraph& graph)
{
    double flow = 0.0;
    double cross = 0.0;
    for (const LNode* node : graph.nodes) {
        // "raise where larger", so a NaN coordinate never replaces the maximum
        if (node->x + node->width > flow)
            flow = node->x + node->width;
        if (node->y + node->height > cross)
            cross = node->y + node->height;
    }
    return {flow, cross};
}

Point denormalisePoint(Point point, Direction direction, double flowExtent)
{
    double x = point.x;
    if (isReversed(direction))
        x = flowExtent - x;
    return isTransposed(direction) ? Point{point.y, x} : Point{x, point.y};
}

PositionMap nodePositions(const LGraph& graph)
{
    const double extent = graphExtent(graph).first;
    const Direction direction = graph.options.direction;
    PositionMap positions;
    for (const LNode* node : graph.nodes) {
        if (node->isDummy())
            continue;
        double x = node->x;
        // A mirrored box starts where its far edge was, so the width comes off too: extent 100, x
        // 10 and width 30 give 60, while denormalisePoint would give 90.
        if (isReversed(direction))
            x = extent - (node->x + node->width);
        positions.set(node->id, isTransposed(direction) ? Point{node->y, x} : Point{x, node->y});
    }
    return positions;
}

bool close(Point a, Point b, double tol)
{
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol;
}

Route chainPoints(const std::vector<LEdge*>& chain)
{
    Route points;
    auto append = [&points](Point candidate) {
        // Measuring from the last kept point, not the last candidate, lets a run of tiny steps
        // still add a point once it has drifted past the tolerance.
        if (points.empty() || !close(points.back(), candidate))
            points.push_back(candidate);
    };
    for (const LEdge* segment : chain) {
        append({segment->source->x(), segment->source->y()});
        for (const Point& bend : segment->bend_points)
            append(bend);
        append({segment->target->x(), segment->target->y()});
    }
    return points;
}

RouteMap edgeRoutes(const LGraph& graph)
{
    const double extent = graphExtent(graph).first;
    const Direction direction = graph.options.direction;
    RouteMap routes;
    for (const auto& [originId, chain] : graph.chains) {
        if (chain.empty())
            continue;
        // A missing entry counts as not reversed.
        const bool* reversed = graph.reversed_originals.find(originId);
        if (reversed && *reversed)
            continue;
        Route points = chainPoints(chain);
        for (Point& point : points)
            point = denormalisePoint(point, direction, extent);
        routes.set(originId, std::move(points));
    }
    return routes;
}

}  // namespace plexora::layout
