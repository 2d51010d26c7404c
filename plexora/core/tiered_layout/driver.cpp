/*
 * Turns a payload into positions and routes in the caller's frame. layout names the edges,
 * reorders everything canonically, splits it into components and then builds, runs and converts
 * one graph at a time. The only value carried from one component to the next is a cursor on the
 * cross axis, which decides how far the next one is shifted.
 */
#include "core/tiered_layout/driver.hpp"

#include "core/tiered_layout/canonical_order.hpp"
#include "core/tiered_layout/graph_utils.hpp"
#include "core/tiered_layout/input_frame.hpp"
#include "core/tiered_layout/p1_cycles/cycle_breaking.hpp"
#include "core/tiered_layout/p2_layering/layer_assignment.hpp"
#include "core/tiered_layout/p3_ordering/crossing_reduction.hpp"
#include "core/tiered_layout/p4_placement/cross_placement.hpp"
#include "core/tiered_layout/p5_routing/orthogonal_router.hpp"

namespace plexora::layout {

namespace {

/// The items at `indices`, in that order.
template <typename Item>
std::vector<Item> picked(const std::vector<Item>& items, const std::vector<std::size_t>& indices)
{
    std::vector<Item> chosen;
    chosen.reserve(indices.size());
    for (std::size_t i : indices)
        chosen.push_back(items[i]);
    return chosen;
}

} // namespace

void runPhases(LGraph& graph)
{
    breakCycles(graph);
    assignLayers(graph);
    reduceCrossings(graph);
    placeNodes(graph);
    routeEdges(graph);
}

Box callerBox(const LNode& node, Direction direction, double flowExtent)
{
    double x = node.x;
    // The graph's x runs along the flow, so mirroring has to come before the axes are exchanged.
    // With flowExtent 100, a node at x = 10 of width 20 ends up at 100 - 30 = 70.
    if (isReversed(direction))
        x = flowExtent - (node.x + node.width);
    if (isTransposed(direction))
        return {node.y, x, node.height, node.width};
    return {x, node.y, node.width, node.height};
}

LayoutResult layout(const std::vector<NodeInput>& nodes, const std::vector<EdgeInput>& edges,
                    const LayoutOptions* options, double componentGap)
{
    const LayoutOptions opts = options ? options->resolved() : LayoutOptions{}.resolved();
    const bool transposed = isTransposed(opts.direction);

    // Names are given before the reordering below; afterwards i would no longer be the position in
    // the caller's list.
    std::vector<EdgeInput> named(edges);
    for (std::size_t i = 0; i < named.size(); ++i)
        if (named[i].id.empty())
            named[i].id = "e" + std::to_string(i);

    // From here on the caller's order plays no part (canonical_order.hpp).
    const CanonicalOrder canonical = canonicalOrder(nodes, named);
    const std::vector<NodeInput> orderedNodes = picked(nodes, canonical.nodes);
    const std::vector<EdgeInput> orderedEdges = picked(named, canonical.edges);

    LayoutResult result;
    double cursor = transposed ? opts.padding_left : opts.padding_top;
    // The component's indices refer to orderedNodes and orderedEdges, not to the caller's vectors,
    // so the picking must use those.
    for (const Component& component : weaklyConnectedComponents(orderedNodes, orderedEdges)) {
        const std::unique_ptr<LGraph> graph =
            buildGraph(picked(orderedNodes, component.nodes), picked(orderedEdges, component.edges), &opts);
        // Skipping here, or below when there are no real nodes, leaves the cursor alone, so no
        // extra gap appears.
        if (graph->nodes.empty())
            continue;
        runPhases(*graph);
        const double flowExtent = graphExtent(*graph).first;
        PositionMap positions = nodePositions(*graph);
        RouteMap routes = edgeRoutes(*graph);

        const std::vector<LNode*> real = graph->realNodes();
        if (real.empty())
            continue;
        // The bounds start from a real box, so no artificial extreme values are needed.
        Box first = callerBox(*real.front(), opts.direction, flowExtent);
        double minX = first.x, minY = first.y;
        double maxX = first.x + first.width, maxY = first.y + first.height;
        for (const LNode* node : real) {
            const Box box = callerBox(*node, opts.direction, flowExtent);
            if (box.x < minX)
                minX = box.x;
            if (box.y < minY)
                minY = box.y;
            if (box.x + box.width > maxX)
                maxX = box.x + box.width;
            if (box.y + box.height > maxY)
                maxY = box.y + box.height;
        }
        double shiftX = 0.0;
        double shiftY = 0.0;
        if (transposed) {
            shiftX = cursor - minX;
            cursor = maxX + shiftX + componentGap;
        } else {
            // With the cursor at 24, minY 10, maxY 60 and a gap of 80, the shift is 14, the boxes
            // span 24 to 74, and the cursor moves to 154.
            shiftY = cursor - minY;
            cursor = maxY + shiftY + componentGap;
        }
        for (const auto& [id, point] : positions)
            result.positions.set(id, Point{point.x + shiftX, point.y + shiftY});
        // The routes are local to this pass, so their points are shifted in place and the
        // polylines moved into the result.
        for (auto& [id, route] : routes) {
            for (Point& point : route) {
                point.x += shiftX;
                point.y += shiftY;
            }
            result.routes.set(id, std::move(route));
        }
    }
    return result;
}

}  // namespace plexora::layout
