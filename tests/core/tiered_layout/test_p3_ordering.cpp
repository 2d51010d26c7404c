// Ordering inside layers: neighbour measures, adjacent exchanges (against a plain version of the
// pass loop on random graphs) and the crossing-reduction phase.
#include "core/tiered_layout/p3_ordering/adjacent_swap.hpp"
#include "core/tiered_layout/p3_ordering/crossing_count.hpp"
#include "core/tiered_layout/p3_ordering/crossing_reduction.hpp"
#include "core/tiered_layout/p3_ordering/neighbor_order.hpp"

#include "core/tiered_layout/layout_graph.hpp"
#include "layered_fixtures.hpp"

#include <gtest/gtest.h>

namespace plexora::layout {
namespace {

using testing::LayeredBuilder;

// Reads the nodes as they stand in the layer list, not by their order field, so the two can be
// checked against each other.
std::vector<std::string> idsOfLayer(const LGraph& graph, std::size_t layer)
{
    std::vector<std::string> ids;
    for (const LNode* node : graph.layers[layer])
        ids.push_back(node->id);
    return ids;
}

// The index works with node numbers, and turning them into ids makes a failed comparison readable.
std::vector<std::string> idsOf(const LayeredIndex& index, const std::vector<int>& nodes)
{
    std::vector<std::string> ids;
    for (int n : nodes)
        ids.push_back(index.id(n));
    return ids;
}

// With four positions the two middle ones are weighted by the spread of the opposite half. For 0,
// 1, 2, 6 the spreads are 1 and 4, which gives (1 * 4 + 2 * 1) / 5 = 1.2. Four equal positions
// have no spread at all and must still give their common value, and an empty list gives -1.
TEST(WeightedMedian, FollowsTheSpreadOfBothHalves)
{
    const std::vector<std::pair<std::vector<double>, double>> cases = {
        {{}, -1.0},
        {{3.0}, 3.0},
        {{1.0, 4.0}, 2.5},
        {{1.0, 2.0, 3.0}, 2.0},
        {{0.0, 1.0, 2.0, 6.0}, 1.2},
        {{1.0, 1.0, 1.0, 1.0}, 1.0},
    };
    for (const auto& [positions, expected] : cases)
        EXPECT_DOUBLE_EQ(weightedMedian(positions), expected);
}

// Counts the pairs whose left value is greater than the right one: 2.5 exceeds 1.0 but not its
// equal 2.5. The last case passes the left list unsorted and still expects the one pair, 3.0 over
// 2.0.
TEST(SortedCrossPairs, CountsStrictlySmallerRightValues)
{
    EXPECT_EQ(sortedCrossPairs({}, {1.0, 2.0}), 0);
    EXPECT_EQ(sortedCrossPairs({2.5}, {1.0, 2.5, 3.0}), 1);
    EXPECT_EQ(sortedCrossPairs({3.0, 1.0}, {2.0}), 1);
}

TEST(NeighborPositions, FoldPortOrderIntoTheReferencePosition)
{
    LayeredBuilder b;
    b.node("x0", 0);
    b.node("x1", 0);
    b.node("x2", 0);
    b.node("r", 0);
    b.node("n", 1);
    b.node("far", 2);
    b.edge("r", "n", 1, 0);
    b.edge("r", "n", 0, 1);
    auto graph = b.finish();
    const LayeredIndex index = indexGraph(*graph);
    const int n = graph->nodes[4]->index;
    // r stands at position 3, and the two ports add 1/64 and 2/64 to it, which keeps two edges to
    // the same node apart. The values come back in ascending order.
    EXPECT_EQ(neighborPositions(index, index.incoming[static_cast<std::size_t>(n)], 0, true),
              (std::vector<double>{3.015625, 3.03125}));
    // Against a layer that does not hold the neighbour: nothing.
    EXPECT_TRUE(neighborPositions(index, index.incoming[static_cast<std::size_t>(n)], 2, true).empty());
}

TEST(OrderByNeighbors, EmptyAndSingleLayersComeBackAsTheyAre)
{
    LayeredBuilder b;
    b.node("a", 0);
    b.node("b", 1);
    auto graph = b.finish();
    const LayeredIndex index = indexGraph(*graph);
    EXPECT_TRUE(orderByNeighbors(index, {}, index.incoming, 0, true, true).empty());
    EXPECT_EQ(orderByNeighbors(index, {1}, index.incoming, 0, true, true), (std::vector<int>{1}));
}

TEST(OrderByNeighbors, NodesWithoutNeighboursKeepTheirIndexAndTiesGoByNodeIndex)
{
    // Layer 1 = [c, x, y]: c has no neighbour (measure 0.0), y's only neighbour sits at reference
    // position 1 through port 0 (1.015625), x's at position 0 (0.015625).
    LayeredBuilder b;
    b.node("p", 0);
    b.node("q", 0);
    b.node("c", 1);
    b.node("y", 1);
    b.node("x", 1);
    b.edge("q", "y");
    b.edge("p", "x");
    auto graph = b.finish();
    const LayeredIndex index = indexGraph(*graph);
    // The nodes have at most one neighbour here, so both measures must lead to the same order.
    for (bool median : {true, false})
        EXPECT_EQ(idsOf(index, orderByNeighbors(index, index.layers[1], index.incoming, 0, median, true)),
                  (std::vector<std::string>{"c", "x", "y"}));

    // Equal measures: the node's index in the graph decides, not its id.
    LayeredBuilder t;
    t.node("r", 0);
    t.node("b", 1);
    t.node("a", 1);
    t.edge("r", "b");
    t.edge("r", "a");
    auto tie = t.finish();
    const LayeredIndex tieIndex = indexGraph(*tie);
    EXPECT_EQ(idsOf(tieIndex, orderByNeighbors(tieIndex, tieIndex.layers[1], tieIndex.incoming, 0, true, true)),
              (std::vector<std::string>{"b", "a"}));
}

TEST(AdjacentSwap, ExchangesOnlyOnANetSaving)
{
    // Upper neighbours at 1 (first) and 0 (second): one crossing saved.
    LayeredBuilder b;
    b.node("u0", 0);
    b.node("u1", 0);
    b.node("a", 1);
    b.node("b", 1);
    b.edge("u1", "a");
    b.edge("u0", "b");
    auto graph = b.finish();
    const LayeredIndex index = indexGraph(*graph);
    // The measure for a lies at position 1 and for b at position 0, so the pair crosses once as it
    // stands and not at all after the exchange. A side given as -1 is left out of the judgement.
    EXPECT_EQ(idsOf(index, adjacentSwap(index, index.layers[1], 0, -1)),
              (std::vector<std::string>{"b", "a"}));
    // Judged only on the missing side: nothing to gain.
    EXPECT_EQ(idsOf(index, adjacentSwap(index, index.layers[1], -1, -1)),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(adjacentSwap(index, {2}, 0, -1), (std::vector<int>{2}));

    // One crossing above now, one below after an exchange: delta 0, kept.
    LayeredBuilder t;
    t.node("u0", 0);
    t.node("u1", 0);
    t.node("a", 1);
    t.node("b", 1);
    t.node("d0", 2);
    t.node("d1", 2);
    t.edge("u1", "a");
    t.edge("u0", "b");
    t.edge("a", "d0");
    t.edge("b", "d1");
    auto tie = t.finish();
    const LayeredIndex tieIndex = indexGraph(*tie);
    // The exchange would save one crossing above and cause one below, 1 - 1 = 0. Exchanging on a
    // tie would let a pair swap back and forth without end, so the order has to stay.
    EXPECT_EQ(idsOf(tieIndex, adjacentSwap(tieIndex, tieIndex.layers[1], 0, 2)),
              (std::vector<std::string>{"a", "b"}));
}

/// The exchange loop as plainly stated: every pass compares every adjacent pair, recomputing the
/// neighbour positions each time.
std::vector<int> plainAdjacentSwap(const LayeredIndex& index, const std::vector<int>& layer,
                                   int upper, int lower)
{
    if (layer.size() < 2)
        return layer;
    // A missing side yields an empty list, which then adds nothing to the difference.
    const auto up = [&](int node) {
        return upper < 0 ? std::vector<double>{}
                         : neighborPositions(index, index.incoming[static_cast<std::size_t>(node)],
                                             static_cast<std::size_t>(upper), true);
    };
    const auto down = [&](int node) {
        return lower < 0 ? std::vector<double>{}
                         : neighborPositions(index, index.outgoing[static_cast<std::size_t>(node)],
                                             static_cast<std::size_t>(lower), false);
    };
    std::vector<int> ordered(layer);
    std::size_t guard = 0;
    bool improved = true;
    // The limit of four passes per node bounds the loop. A layer of 14 nodes stops after 56 passes
    // at the latest, even if the last one still made an exchange.
    while (improved && guard < 4 * ordered.size()) {
        ++guard;
        improved = false;
        for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
            const int first = ordered[i];
            const int second = ordered[i + 1];
            std::int64_t delta = 0;
            const auto uf = up(first), us = up(second);
            // The difference is the crossings in the present order minus those after the exchange.
            // With first at 1 and second at 0 it is 1 - 0 = 1. Both sides are added up before
            // deciding, so a gain above can be outweighed below.
            if (!uf.empty() && !us.empty())
                delta += sortedCrossPairs(uf, us) - sortedCrossPairs(us, uf);
            const auto df = down(first), ds = down(second);
            if (!df.empty() && !ds.empty())
                delta += sortedCrossPairs(df, ds) - sortedCrossPairs(ds, df);
            if (delta > 0) {
                // The next step compares the node just moved right with its new neighbour, so one
                // node can travel several places in a single pass. The fast version has to
                // reproduce that to end in the same order.
                std::swap(ordered[i], ordered[i + 1]);
                improved = true;
            }
        }
    }
    return ordered;
}

TEST(AdjacentSwap, MatchesThePlainPassLoopOnRandomGraphs)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 150; ++round) {
        auto graph = testing::randomLayered(rng, 3, 14, 1 + round % 3, 4);
        const LayeredIndex index = indexGraph(*graph);
        // The two moduli mix the cases: upper side missing, lower side missing, both present, and
        // in rounds such as 0 and 20 both missing, where the layer must come back unchanged.
        const int upper = round % 4 == 0 ? -1 : 0;
        const int lower = round % 5 == 0 ? -1 : 2;
        EXPECT_EQ(adjacentSwap(index, index.layers[1], upper, lower),
                  plainAdjacentSwap(index, index.layers[1], upper, lower))
            << "round " << round;
    }
}

// As entered, A to Y and B to X cross once. Going depth first from A reaches Y before X, so the
// seed puts Y first and has no crossing left to remove.
TEST(ReduceCrossings, DepthFirstSeedWithoutCrossingsIsTheResult)
{
    LayeredBuilder b;
    b.node("A", 0);
    b.node("B", 0);
    b.node("X", 1);
    b.node("Y", 1);
    b.edge("A", "Y");
    b.edge("B", "X");
    auto graph = b.finish();
    reduceCrossings(*graph);
    EXPECT_EQ(idsOfLayer(*graph, 0), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(idsOfLayer(*graph, 1), (std::vector<std::string>{"Y", "X"}));
    EXPECT_EQ(countCrossings(*graph), 0);
}

TEST(ReduceCrossings, RootsAndSuccessorsAreVisitedInNodeOrderWhateverTheirIds)
{
    // Ids name nodes in the order they were made; the graph's node order is what decides.
    struct Case {
        std::vector<std::pair<const char*, int>> nodes;
        std::vector<std::pair<const char*, const char*>> edges;
        std::vector<std::string> layer0;
        std::vector<std::string> layer1;
    };
    // In the first row the edge from 10 is listed first and 10 sorts before 9 as text, yet 9 leads
    // because it was made first. The last two rows list the same edges and differ only in the
    // order of b and c, which shows that successors do not follow the edge list either.
    const Case cases[] = {
        {{{"9", 0}, {"10", 0}, {"s", 1}, {"t", 1}}, {{"10", "t"}, {"9", "s"}}, {"9", "10"}, {"s", "t"}},
        {{{"10", 0}, {"9", 0}, {"s", 1}, {"t", 1}}, {{"10", "t"}, {"9", "s"}}, {"10", "9"}, {"t", "s"}},
        {{{"a", 0}, {"c", 1}, {"b", 1}}, {{"a", "c"}, {"a", "b"}}, {"a"}, {"c", "b"}},
        {{{"a", 0}, {"b", 1}, {"c", 1}}, {{"a", "c"}, {"a", "b"}}, {"a"}, {"b", "c"}},
    };
    for (const Case& c : cases) {
        LayeredBuilder b;
        for (const auto& [id, layer] : c.nodes)
            b.node(id, layer);
        for (const auto& [from, to] : c.edges)
            b.edge(from, to);
        auto graph = b.finish();
        reduceCrossings(*graph);
        EXPECT_EQ(idsOfLayer(*graph, 0), c.layer0);
        EXPECT_EQ(idsOfLayer(*graph, 1), c.layer1);
    }
}

TEST(ReduceCrossings, NoneAndSingleLayerOnlyCommitTheEntryOrder)
{
    LayoutOptions none;
    none.crossing_strategy = "NONE";
    LayeredBuilder b(none);
    b.node("A", 0);
    b.node("B", 0);
    b.node("X", 1);
    b.node("Y", 1);
    b.edge("A", "Y");
    b.edge("B", "X");
    auto graph = b.finish();
    // A wrong order is planted so that the check below can tell a written order from one that was
    // merely left in place.
    graph->layers[1][0]->order = 7;
    reduceCrossings(*graph);
    EXPECT_EQ(idsOfLayer(*graph, 1), (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(graph->layers[1][0]->order, 0);
    // The crossing of the entry order remains, which shows that no reduction ran.
    EXPECT_EQ(countCrossings(*graph), 1);

    // The default options are used here, so it is the single layer and not the strategy that
    // leaves b ahead of a.
    LayeredBuilder s;
    s.node("b", 0);
    s.node("a", 0);
    auto single = s.finish();
    reduceCrossings(*single);
    EXPECT_EQ(idsOfLayer(*single, 0), (std::vector<std::string>{"b", "a"}));
}

TEST(ReduceCrossings, InteractiveSeedFollowsThePreviousCrossPositions)
{
    // The nodes b and c are made in the same order in both rows, so the second row can give c
    // before b only if the earlier y positions decide: c was at 0 and b at 300.
    for (const auto& [yb, yc, expected] :
         std::vector<std::tuple<double, double, std::vector<std::string>>>{
             {0.0, 300.0, {"b", "c"}}, {300.0, 0.0, {"c", "b"}}}) {
        LayoutOptions interactive;
        interactive.interactive = true;
        LayeredBuilder b(interactive);
        LNode* a = b.node("a", 0);
        LNode* nb = b.node("b", 1);
        LNode* nc = b.node("c", 1);
        a->origin_x = 0.0;
        a->origin_y = 0.0;
        nb->origin_x = 200.0;
        nb->origin_y = yb;
        nc->origin_x = 200.0;
        nc->origin_y = yc;
        b.edge("a", "b");
        b.edge("a", "c");
        auto graph = b.finish();
        reduceCrossings(*graph);
        EXPECT_EQ(idsOfLayer(*graph, 1), expected);
    }
}

TEST(ReduceCrossings, KeepsEachLayersNodesAndCommitsTheirOrders)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        LayoutOptions options;
        // The values run from 0 to 3, so the lowest settings are covered along with the higher
        // ones.
        options.thoroughness = round % 4;  // 0 and 1 still make one sweep
        auto graph = testing::randomLayered(rng, 2 + round % 6, 10, 2, 3, options);
        std::vector<std::vector<std::string>> before;
        for (std::size_t l = 0; l < graph->layers.size(); ++l) {
            auto ids = idsOfLayer(*graph, l);
            // Reduction may reorder a layer, so sorted ids are compared. This catches a node that
            // was lost, doubled or moved to another layer.
            std::sort(ids.begin(), ids.end());
            before.push_back(ids);
        }
        reduceCrossings(*graph);
        for (std::size_t l = 0; l < graph->layers.size(); ++l) {
            auto ids = idsOfLayer(*graph, l);
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(ids, before[l]);
            // The order field has to match the place in the list, because the crossing checks
            // compare nodes by that field.
            for (std::size_t i = 0; i < graph->layers[l].size(); ++i)
                EXPECT_EQ(graph->layers[l][i]->order, static_cast<int>(i));
        }
    }
}

TEST(ReduceCrossings, DiamondEndsWithoutCrossings)
{
    LayeredBuilder b;
    b.node("a", 0);
    b.node("c", 1);
    b.node("b", 1);
    b.node("d", 2);
    b.edge("a", "b");
    b.edge("a", "c");
    b.edge("b", "d");
    b.edge("c", "d");
    auto graph = b.finish();
    reduceCrossings(*graph);
    // The count covers both gaps between the three layers, so a crossing merely shifted from above
    // the middle layer to below it would still fail.
    EXPECT_EQ(countCrossings(*graph), 0);
}

}  // namespace
}  // namespace plexora::layout
