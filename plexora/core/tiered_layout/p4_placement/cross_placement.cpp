/*
 * Turns ordered layers into node coordinates. placeNodes drives the stages: layer columns give x,
 * one of two strategies gives y, and a final translation fixes the origin. In the default
 * strategy, four block runs are shifted onto a common span and merged into one y per node, which
 * packing then reads to resolve overlaps. The stages hand over through the x, y and height fields
 * of the nodes, so their order matters.
 */
#include "core/tiered_layout/p4_placement/cross_placement.hpp"

#include "core/tiered_layout/layout_graph.hpp"
#include "core/tiered_layout/p3_ordering/layered_index.hpp"
#include "core/tiered_layout/p4_placement/bk_alignment.hpp"
#include "core/tiered_layout/p4_placement/bk_compaction.hpp"
#include "core/tiered_layout/p4_placement/layer_coordinates.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace plexora::layout {

namespace {

/// Running extremes as a plain loop keeps them: the first value, replaced by strictly larger
/// (smaller) ones.
struct Extremes {
    double min = 0.0;
    double max = 0.0;
};

// `values` must not be empty, because front() is read before the loop; both callers test for that
// first.
Extremes extremesOf(const std::vector<double>& values)
{
    Extremes e{values.front(), values.front()};
    for (double v : values) {
        if (v < e.min)
            e.min = v;
        if (v > e.max)
            e.max = v;
    }
    return e;
}

}  // namespace

// For a run [0, 10] and a reference [3, 12], the minima need a shift of 3 and the maxima one of 2,
// so the result is 2.
double runShift(double runMin, double runMax, double refMin, double refMax, bool isReference)
{
    const double shiftMin = refMin - runMin;
    if (isReference || runMax == runMin)
        return shiftMin;
    const double shiftMax = refMax - runMax;
    return std::fabs(shiftMin) <= std::fabs(shiftMax) ? shiftMin : shiftMax;
}

// Takes its own copy because it sorts, which leaves the caller's buffer alone. The values 10, 2, 4
// and 100 sort to 2, 4, 10, 100 and give 7, so a single outlying run has no pull. `coords` needs
// at least one value, since the last line divides by its size.
double combinedCenter(std::vector<double> coords)
{
    std::sort(coords.begin(), coords.end(), totalLess);
    if (coords.size() >= 4)
        return (coords[1] + coords[2]) / 2.0;
    if (coords.size() == 3)
        return coords[1];
    double sum = 0.0;
    for (double c : coords)
        sum += c;
    return sum / static_cast<double>(coords.size());
}

void placeBrandesKoepfY(LGraph& graph)
{
    graph.reindex();
    const LayeredIndex index = indexGraph(graph);
    const ConflictMarks marked = markType1Conflicts(index);
    std::array<std::vector<double>, 4> candidates;
    std::array<double, 4> widths{};
    std::size_t run = 0;
    for (bool downward : {true, false}) {
        for (bool leftward : {true, false}) {
            const std::vector<int> root = alignBlocks(index, downward, leftward, marked);
            candidates[run] = compactBlocks(index, blocksFromRoot(root), graph.options);
            if (!candidates[run].empty()) {
                const Extremes e = extremesOf(candidates[run]);
                widths[run] = e.max - e.min;
            }
            ++run;
        }
    }
    // The strict comparison keeps the lowest run number on a tie: widths 90, 70, 70, 80 select run
    // 1.
    std::size_t narrow = 0;
    for (std::size_t k = 1; k < 4; ++k)
        if (widths[k] < widths[narrow])
            narrow = k;

    const auto extremesOrZero = [](const std::vector<double>& values) {
        return values.empty() ? Extremes{} : extremesOf(values);
    };
    const Extremes reference = extremesOrZero(candidates[narrow]);
    std::array<double, 4> shift{};
    for (std::size_t k = 0; k < 4; ++k) {
        const Extremes current = extremesOrZero(candidates[k]);
        shift[k] = runShift(current.min, current.max, reference.min, reference.max, k == narrow);
    }

    // Every node is a member of a block in each run, so each has four aligned values.
    std::vector<double> coords(4);
    for (std::size_t v = 0; v < graph.nodes.size(); ++v) {
        for (std::size_t k = 0; k < 4; ++k)
            coords[k] = candidates[k][v] + shift[k];
        LNode* node = graph.nodes[v];
        // The merged value is a centre while y is the top edge, so half the height comes off.
        node->y = combinedCenter(coords) - node->height / 2.0;
    }
}

void packLayerOverlaps(LGraph& graph)
{
    std::vector<LNode*> ordered;
    for (const auto& layer : graph.layers) {
        if (layer.empty())
            continue;
        ordered.assign(layer.begin(), layer.end());
        std::sort(ordered.begin(), ordered.end(), [](const LNode* a, const LNode* b) {
            // Two y values tie when neither sorts before the other; order and then id decide,
            // which keeps the result independent of how std::sort treats equal elements.
            if (totalLess(a->y, b->y) || totalLess(b->y, a->y))
                return totalLess(a->y, b->y);
            if (a->order != b->order)
                return a->order < b->order;
            return a->id < b->id;
        });
        double cursor = graph.options.padding_top;
        const LNode* previous = nullptr;
        for (LNode* node : ordered) {
            if (previous) {
                // The cursor still holds the previous node's y here. With that node at y 20,
                // height 30 and a clearance of 10, a node at 50 moves to 60 and one at 75 stays.
                const double candidate =
                    previous->y + previous->height + spacingBetween(*previous, *node, graph.options);
                if (candidate > cursor)
                    cursor = candidate;
            }
            if (cursor > node->y)
                node->y = cursor;
            cursor = node->y;
            previous = node;
        }
    }
}

void snapToPadding(LGraph& graph)
{
    if (graph.nodes.empty())
        return;
    double minX = graph.nodes.front()->x;
    double minY = graph.nodes.front()->y;
    for (const LNode* node : graph.nodes) {
        if (node->x < minX)
            minX = node->x;
        if (node->y < minY)
            minY = node->y;
    }
    // One translation for the whole graph preserves clearances and columns. A padding_top of 12
    // and a smallest y of 40 give a dy of -28.
    const double dx = graph.options.padding_left - minX;
    const double dy = graph.options.padding_top - minY;
    if (dx == 0.0 && dy == 0.0)
        return;
    for (LNode* node : graph.nodes) {
        node->x += dx;
        node->y += dy;
    }
}

void placeNodes(LGraph& graph)
{
    if (graph.layers.empty())
        return;
    assignLayerX(graph);
    if (graph.options.placement_strategy == "SIMPLE") {
        placeSimpleY(graph);
    } else {
        placeBrandesKoepfY(graph);
        // placeSimpleY ends each of its rounds with this packing, so only this branch calls it
        // here.
        packLayerOverlaps(graph);
    }
    snapToPadding(graph);
}

}  // namespace plexora::layout
