// Node placement: layer columns, clearances, Brandes-Koepf marking, alignment and compaction
// (against plain relaxation on random graphs), the combination of the four runs, packing and the
// final shift.
#include "core/tiered_layout/p4_placement/bk_alignment.hpp"
#include "core/tiered_layout/p4_placement/bk_compaction.hpp"
#include "core/tiered_layout/p4_placement/cross_placement.hpp"
#include "core/tiered_layout/p4_placement/layer_coordinates.hpp"

#include "core/tiered_layout/layout_graph.hpp"
#include "core/tiered_layout/p3_ordering/crossing_reduction.hpp"
#include "layered_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace plexora::layout {
namespace {

using testing::LayeredBuilder;

// Real pairs get 30, dummy pairs 10 and mixed pairs 12, in either argument order. Changing
// spacing_node_node to 16 shows that the real pair reads the option and not a fixed number.
TEST(SpacingBetween, DependsOnlyOnWhichNeighboursAreDummies)
{
    LayeredBuilder b;
    const LNode* real = b.node("r", 0);
    const LNode* other = b.node("o", 0);
    const LNode* dummy = b.dummy("d", 0);
    const LNode* dummy2 = b.dummy("e", 0);
    LayoutOptions options;
    EXPECT_EQ(spacingBetween(*real, *other, options), 30.0);
    EXPECT_EQ(spacingBetween(*dummy, *dummy2, options), 10.0);
    EXPECT_EQ(spacingBetween(*dummy, *real, options), 12.0);
    EXPECT_EQ(spacingBetween(*real, *dummy, options), 12.0);
    options.spacing_node_node = 16.0;
    EXPECT_EQ(spacingBetween(*real, *other, options), 16.0);
}

// Columns start at the left padding of 24 and are separated by 60. Layer 0 is 100 wide, so the 60
// wide node sits at 24 + (100 - 60) / 2 = 44. Layer 1 starts at 24 + 100 + 60 = 184, layer 2 at
// 184 + 40 + 60 = 284, layer 3 at 284 + 140 + 60 = 484, and layer 4 at 484 + 0 + 60 = 544.
TEST(AssignLayerX, CentresNodesInColumnsOfTheWidestNode)
{
    LayeredBuilder b;
    b.node("a", 0, 56.0, 100.0);
    LNode* narrow = b.node("n", 0, 56.0, 60.0);
    b.node("b", 1, 56.0, 40.0);
    b.node("c", 2, 56.0, 140.0);
    LNode* dummy = b.dummy("d", 3);
    LNode* after = b.node("z", 4, 56.0, 10.0);
    auto graph = b.finish();
    assignLayerX(*graph);
    EXPECT_EQ(graph->layers[0][0]->x, 24.0);
    EXPECT_EQ(narrow->x, 44.0);
    EXPECT_EQ(graph->layers[1][0]->x, 184.0);
    EXPECT_EQ(graph->layers[2][0]->x, 284.0);
    // A layer of dummies has width 0 and still advances by the layer gap.
    EXPECT_EQ(dummy->x, 484.0);
    EXPECT_EQ(after->x, 544.0);
}

// Layer 1 has no nodes and adds neither a width nor a gap, so c lands at 24 + 100 + 60 = 184. The
// size assertion proves that the empty layer exists; without it the test could pass on a graph
// with just two layers.
TEST(AssignLayerX, EmptyLayerTakesNoRoom)
{
    LayeredBuilder b;
    b.node("a", 0, 56.0, 100.0);
    LNode* c = b.node("c", 2, 56.0, 100.0);
    auto graph = b.finish();
    ASSERT_EQ(graph->layers.size(), 3u);
    assignLayerX(*graph);
    EXPECT_EQ(c->x, 184.0);
}

// Without edges each node is its own block. The first centre is 0, and the second is half of each
// height plus the node spacing: 28 + 20 + 30 = 78.
TEST(CompactBlocks, SingleLayerStacksCentres)
{
    LayeredBuilder b;
    b.node("a", 0, 56.0);
    b.node("b", 0, 40.0);
    auto graph = b.finish();
    const LayeredIndex index = indexGraph(*graph);
    const auto centers = compactBlocks(index, blocksFromRoot(alignBlocks(index, true, true, {})),
                                       graph->options);
    EXPECT_EQ(centers, (std::vector<double>{0.0, 78.0}));
}

// With a single neighbour on each side and no marked segment there is nothing to choose between,
// so both sweep directions and both sides must join a, b and c under one root.
TEST(AlignBlocks, ChainIsOneBlockInEveryDirection)
{
    LayeredBuilder b;
    b.node("a", 0);
    b.node("b", 1);
    b.node("c", 2);
    b.edge("a", "b");
    b.edge("b", "c");
    auto graph = b.finish();
    const LayeredIndex index = indexGraph(*graph);
    for (bool down : {true, false})
        for (bool left : {true, false})
            EXPECT_EQ(blocksFromRoot(alignBlocks(index, down, left, {})).size(), 1u);
}

TEST(AlignBlocks, EvenMediansAreTriedFromTheSweepSide)
{
    // n has neighbours at positions 0 and 1 of the previous layer.
    LayeredBuilder b;
    b.node("p", 0);
    b.node("q", 0);
    b.node("n", 1);
    b.edge("p", "n");
    b.edge("q", "n");
    auto graph = b.finish();
    const LayeredIndex index = indexGraph(*graph);
    // The result holds a root per node index; p, q and n are 0, 1 and 2. The third argument picks
    // the side: true tries the lower median p first, false the upper one q.
    EXPECT_EQ(alignBlocks(index, true, true, {})[2], 0);
    EXPECT_EQ(alignBlocks(index, true, false, {})[2], 1);
    // The first median marked: the second one is taken.
    ConflictMarks marked;
    // Marks are pairs of node indices, here the segment p to n. A marked median is skipped and not
    // fatal, so n falls back to q instead of staying alone.
    marked.mark(0, 2);
    EXPECT_EQ(alignBlocks(index, true, true, marked)[2], 1);
}

// The distinct neighbours of n are at 2, 5 and 7, so 5 is the only median and both sides agree. If
// the doubled edge from u7 counted twice, the list 2, 5, 7, 7 would have two medians, 5 and 7, and
// the right-hand run would pick 7.
TEST(AlignBlocks, OddCountUsesTheSingleMedianAndParallelSegmentsCountOnce)
{
    LayeredBuilder b;
    for (const char* id : {"u0", "u1", "u2", "u3", "u4", "u5", "u6", "u7"})
        b.node(id, 0);
    b.node("n", 1);
    b.edge("u2", "n");
    b.edge("u5", "n");
    b.edge("u7", "n");
    b.edge("u7", "n");
    auto graph = b.finish();
    const LayeredIndex index = indexGraph(*graph);
    EXPECT_EQ(alignBlocks(index, true, true, {})[8], 5);
    EXPECT_EQ(alignBlocks(index, true, false, {})[8], 5);
}

// Indices are A 0, B 1, C 2 and D 3. B to C joins two dummies, which makes it an inner segment,
// and A to D crosses it. The mark goes on A to D, so the inner segment keeps its alignment and
// long edges stay straight.
TEST(MarkType1Conflicts, NonInnerSegmentCrossingAnInnerOneIsMarked)
{
    LayeredBuilder b;
    b.node("A", 0);
    b.dummy("B", 0);
    b.dummy("C", 1);
    b.node("D", 1);
    b.edge("B", "C");
    b.edge("A", "D");
    auto graph = b.finish();
    const LayeredIndex index = indexGraph(*graph);
    const ConflictMarks marked = markType1Conflicts(index);
    EXPECT_TRUE(marked.contains(0, 3));
    EXPECT_FALSE(marked.contains(1, 2));
    EXPECT_EQ(marked.size(), 1u);
    const auto root = alignBlocks(index, true, true, marked);
    EXPECT_EQ(root[2], 1);  // C joins B
    EXPECT_EQ(root[3], 3);  // D stays alone
}

/// Relaxation as plainly stated: every pass visits every block and every constraint.
std::vector<double> plainCompaction(const LayeredIndex& index,
                                    const std::vector<std::vector<int>>& blocks,
                                    const LayoutOptions& options)
{
    // Maps each node back to its block. Blocks move as a whole, so a constraint between two layer
    // neighbours becomes one between their blocks. The blocks must cover every node, because a
    // node left out would silently count as part of block 0.
    std::vector<int> nodeBlock(index.nodeCount());
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (int n : blocks[b])
            nodeBlock[static_cast<std::size_t>(n)] = static_cast<int>(b);
    std::vector<std::vector<std::pair<int, double>>> constraints(blocks.size());
    for (const auto& layer : index.layers)
        for (std::size_t i = 0; i + 1 < layer.size(); ++i) {
            const int a = nodeBlock[static_cast<std::size_t>(layer[i])];
            const int c = nodeBlock[static_cast<std::size_t>(layer[i + 1])];
            // A block can't be separated from itself. Such a constraint would raise its own centre
            // on every pass until the limit.
            if (a == c)
                continue;
            // Centres are compared and not tops, so the distance is half of each height plus the
            // clearance.
            const double sep = index.height[static_cast<std::size_t>(layer[i])] / 2.0
                               + index.height[static_cast<std::size_t>(layer[i + 1])] / 2.0
                               + spacingBetween(index.isDummy(layer[i]), index.isDummy(layer[i + 1]), options);
            constraints[static_cast<std::size_t>(a)].emplace_back(c, sep);
        }
    std::vector<double> centers(blocks.size(), 0.0);
    // Without a cycle, a chain through all blocks needs at most one raising pass fewer than there
    // are blocks, so the loop leaves early. The limit only takes effect for cyclic constraints,
    // which would otherwise raise centres forever.
    for (std::size_t pass = 0; pass < blocks.size() + 2; ++pass) {
        bool changed = false;
        for (std::size_t s = 0; s < blocks.size(); ++s)
            for (const auto& [t, sep] : constraints[s]) {
                const double needed = centers[s] + sep;
                // Rises of 1e-9 or less are ignored. With nearly equal separations the result
                // therefore depends on the order in which constraints are visited, and any faster
                // variant has to reproduce that order's outcome.
                if (centers[static_cast<std::size_t>(t)] < needed - 1e-9) {
                    centers[static_cast<std::size_t>(t)] = needed;
                    changed = true;
                }
            }
        if (!changed)
            break;
    }
    std::vector<double> result(index.nodeCount(), 0.0);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (int n : blocks[b])
            result[static_cast<std::size_t>(n)] = centers[b];
    return result;
}

// The comparison is exact, without a tolerance, so compactBlocks has to end on the same doubles as
// the reference. The fixed seed keeps a failing round repeatable.
TEST(CompactBlocks, MatchesPlainRelaxationOnRandomGraphs)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 80; ++round) {
        auto graph = testing::randomLayered(rng, 2 + round % 7, 12, 1 + round % 2, 3);
        reduceCrossings(*graph);
        if (round % 2 == 1) {
            // Separations that differ by less than the rise tolerance between the same blocks.
            std::uniform_int_distribution<int> tiny(0, 3);
            // Adds 0 to 3e-10 to each height, well under the 1e-9 that a rise must exceed. This
            // must happen before indexGraph, because the reference takes its heights from the
            // index.
            for (LNode* node : graph->nodes)
                node->height += 1e-10 * tiny(rng);
        }
        const LayeredIndex index = indexGraph(*graph);
        const ConflictMarks marked = markType1Conflicts(index);
        for (bool down : {true, false})
            for (bool left : {true, false}) {
                const auto blocks = blocksFromRoot(alignBlocks(index, down, left, marked));
                EXPECT_EQ(compactBlocks(index, blocks, graph->options),
                          plainCompaction(index, blocks, graph->options))
                    << "round " << round;
            }
    }
}

// Each separation is 5 + 5 + 30 = 40, and each block pushes the other. Pass one sets block 1 to 40
// and block 0 to 80, pass two 120 and 160, pass three 200 and 240, pass four 280 and 320, where
// the limit ends it.
TEST(CompactBlocks, CyclicConstraintsStopAfterTheirPassLimit)
{
    // Blocks {a, d} and {b, c}: a before b in layer 0, c before d in layer 1.
    LayeredBuilder b;
    b.node("a", 0, 10.0);
    b.node("b", 0, 10.0);
    b.node("c", 1, 10.0);
    b.node("d", 1, 10.0);
    auto graph = b.finish();
    const LayeredIndex index = indexGraph(*graph);
    const std::vector<std::vector<int>> blocks = {{0, 3}, {1, 2}};
    const auto centers = compactBlocks(index, blocks, graph->options);
    EXPECT_EQ(centers, plainCompaction(index, blocks, graph->options));
    // Four passes (2 blocks + 2), each raising both blocks by 80.
    EXPECT_EQ(centers[1], 280.0);
}

// The expected shifts equal the third argument minus the first, for example 0 - 5 = -5, and
// setting the flag doesn't alter the first case. The centre is a median: 9, 1, 5, 2 sort to 1, 2,
// 5, 9, and the middle two average to 3.5. An odd count takes its middle value.
TEST(BrandesKoepfCombination, RunShiftAndMedianRule)
{
    EXPECT_EQ(runShift(0.0, 100.0, 10.0, 60.0, false), 10.0);
    EXPECT_EQ(runShift(0.0, 100.0, 10.0, 90.0, false), 10.0);
    EXPECT_EQ(runShift(0.0, 100.0, 0.0, 95.0, false), 0.0);
    EXPECT_EQ(runShift(5.0, 5.0, 0.0, 95.0, false), -5.0);
    EXPECT_EQ(runShift(0.0, 100.0, 10.0, 60.0, true), 10.0);
    EXPECT_EQ(combinedCenter({9.0, 1.0, 5.0, 2.0}), 3.5);
    EXPECT_EQ(combinedCenter({1.0, 9.0, 2.0}), 2.0);
    EXPECT_EQ(combinedCenter({4.0, 6.0}), 5.0);
    EXPECT_EQ(combinedCenter({7.0}), 7.0);
}

// Tops coincide only because the heights are equal, since alignment works on centres. The final
// shift then brings that shared top to the padding of 24.
TEST(PlaceNodes, ChainOfEqualHeightsSharesOneLineAtThePadding)
{
    LayeredBuilder b;
    b.node("a", 0);
    b.node("b", 1);
    b.node("c", 2);
    b.edge("a", "b");
    b.edge("b", "c");
    auto graph = b.finish();
    placeNodes(*graph);
    for (const LNode* node : graph->nodes)
        EXPECT_EQ(node->y, 24.0);
    EXPECT_EQ(graph->nodes[0]->x, 24.0);
    EXPECT_LT(graph->nodes[0]->x, graph->nodes[1]->x);
    EXPECT_LT(graph->nodes[1]->x, graph->nodes[2]->x);
}

// The node belongs to the graph but to no layer. Placement has to return before the final shift,
// which would otherwise move it to the padding.
TEST(PlaceNodes, GraphWithoutLayersIsLeftUntouched)
{
    LGraph graph;
    LNode* loose = graph.addNode("a", 10.0, 10.0);
    loose->x = -5.0;
    loose->y = 7.0;
    placeNodes(graph);
    EXPECT_EQ(loose->x, -5.0);
    EXPECT_EQ(loose->y, 7.0);
}

// Checks what placement promises whatever the strategy: the smallest x and y equal the padding,
// and layer neighbours keep their clearance. The graph must have at least one node, since the
// search starts from the front one.
void expectPackedAndSnapped(const LGraph& graph)
{
    double minX = graph.nodes.front()->x, minY = graph.nodes.front()->y;
    for (const LNode* n : graph.nodes) {
        minX = std::min(minX, n->x);
        minY = std::min(minY, n->y);
    }
    EXPECT_EQ(minX, graph.options.padding_left);
    EXPECT_EQ(minY, graph.options.padding_top);
    for (const auto& layer : graph.layers) {
        // Sorted by y, because the check is about where nodes ended up and not about their order
        // in the layer. The 1e-9 below absorbs rounding in the sums.
        std::vector<const LNode*> sorted(layer.begin(), layer.end());
        std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->y < b->y; });
        for (std::size_t i = 1; i < sorted.size(); ++i)
            EXPECT_GE(sorted[i]->y + 1e-9, sorted[i - 1]->y + sorted[i - 1]->height
                                               + spacingBetween(*sorted[i - 1], *sorted[i], graph.options));
    }
}

TEST(PlaceNodes, BothStrategiesLeaveNoOverlapAndSnapToThePadding)
{
    std::mt19937 rng(9);
    for (const char* strategy : {"BRANDES_KOEPF", "SIMPLE", "simple"}) {
        for (int round = 0; round < 20; ++round) {
            LayoutOptions options;
            options.placement_strategy = strategy;
            // Runs from 0 to 190, so the snap is checked against the option itself and can't pass
            // by using the default of 24.
            options.padding_top = 10.0 * round;
            auto graph = testing::randomLayered(rng, 1 + round % 6, 8, 2, 3, options);
            reduceCrossings(*graph);
            placeNodes(*graph);
            expectPackedAndSnapped(*graph);
        }
    }
}

// With no neighbours to pull them, nodes stay stacked from the padding: 24, then 24 + 40 + 30 =
// 94, then 94 + 20 + 30 = 144.
TEST(PlaceSimpleY, LayerWithoutEdgesStaysStacked)
{
    LayoutOptions options;
    options.placement_strategy = "SIMPLE";
    LayeredBuilder b(options);
    b.node("a", 0, 40.0);
    b.node("b", 0, 20.0);
    b.node("c", 0, 30.0);
    auto graph = b.finish();
    placeNodes(*graph);
    EXPECT_EQ(graph->layers[0][0]->y, 24.0);
    EXPECT_EQ(graph->layers[0][1]->y, 94.0);
    EXPECT_EQ(graph->layers[0][2]->y, 144.0);
}

// a and c start at the same y, so layer order decides and c is pushed to 50 + 20 + 30 = 100. The
// node at 500 already has room and is not pulled up to 150.
TEST(PackLayerOverlaps, MovesOnlyDownAndOrdersTiesByOrderThenId)
{
    LayeredBuilder b;
    LNode* a = b.node("a", 0, 20.0);
    LNode* c = b.node("c", 0, 20.0);
    LNode* low = b.node("low", 0, 20.0);
    auto graph = b.finish();
    a->y = 50.0;
    c->y = 50.0;
    low->y = 500.0;
    packLayerOverlaps(*graph);
    EXPECT_EQ(a->y, 50.0);
    EXPECT_EQ(c->y, 100.0);
    EXPECT_EQ(low->y, 500.0);
}

// The axes shift independently: x by 24 - 100 = -76 and y by 24 + 50 = 74, applied to both nodes
// alike so that their distance is kept. A second call finds the minimum in place and moves
// nothing, and an empty graph has no minimum to start from.
TEST(SnapToPadding, ShiftsEitherWayOrNotAtAll)
{
    LGraph graph;
    LNode* a = graph.addNode("a", 10.0, 10.0);
    LNode* b = graph.addNode("b", 10.0, 10.0);
    a->x = 100.0;
    a->y = -50.0;
    b->x = 300.0;
    b->y = 60.0;
    snapToPadding(graph);
    EXPECT_EQ(a->x, 24.0);
    EXPECT_EQ(a->y, 24.0);
    EXPECT_EQ(b->x, 224.0);
    EXPECT_EQ(b->y, 134.0);
    snapToPadding(graph);
    EXPECT_EQ(b->x, 224.0);
    LGraph empty;
    snapToPadding(empty);
    EXPECT_TRUE(empty.nodes.empty());
}

}  // namespace
}  // namespace plexora::layout
