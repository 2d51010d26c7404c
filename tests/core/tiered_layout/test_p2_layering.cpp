// Phase 2: strategy dispatch, longest path, interactive bands and normalisation.
#include "core/tiered_layout/p1_cycles/cycle_breaking.hpp"
#include "core/tiered_layout/p2_layering/layer_assignment.hpp"
#include "graph_fixtures.hpp"

#include <gtest/gtest.h>

#include <random>

namespace plexora::layout {
namespace {

using namespace plexora::layout::testing;

// Runs layer assignment on small graphs with known layers, on random graphs and on a very long
// chain. assignLayers works in place: besides setting layers it splits edges spanning several
// layers with dummy nodes, which are appended to graph.nodes, so layersOf can return more entries
// than there were input nodes. Inputs that may contain cycles go through breakCycles first,
// because layers cannot rise along each edge of a cycle.
LayoutOptions layering(const std::string& strategy)
{
    LayoutOptions o;
    o.layering_strategy = strategy;
    return o;
}

TEST(Layering, LongestPathExamples)
{
    auto diamond = graphOf(nodesNamed({"a", "b", "c", "d"}),
                           edgesOf({{"a", "b"}, {"a", "c"}, {"b", "d"}, {"c", "d"}}),
                           layering("LONGEST_PATH"));
    // Calls the strategy directly, so only layers are set. d lies two edges below a on either path
    // and lands on 2.
    layerLongestPath(*diamond);
    EXPECT_EQ(layersOf(*diamond), (std::vector<int>{0, 1, 1, 2}));

    auto skip = graphOf(nodesNamed({"a", "b", "c", "x"}), edgesOf({{"a", "b"}, {"b", "c"}, {"a", "c"}}),
                        layering("LONGEST_PATH"));
    // The full phase this time. a->b->c puts c on 2, so a->c spans two layers and needs a node on
    // layer 1: four inputs plus one make five.
    assignLayers(*skip);
    EXPECT_EQ(skip->nodes[2]->layer, 2);
    EXPECT_EQ(skip->nodes[3]->layer, 0);  // isolated
    EXPECT_EQ(skip->nodes.size(), 5u);    // one dummy for a->c
}

TEST(Layering, InteractiveBandsAndRepair)
{
    struct Case {
        std::vector<NodeInput> nodes;
        std::vector<EdgeInput> edges;
        std::vector<int> expected;
    };
    // In the last case the edge b->a forces a beyond b's band 1, hence 2. Band 0 is then empty,
    // and subtracting the lowest layer, 1, gives the expected 1 and 0.
    const Case cases[] = {
        // a box that only touches the band starts a new layer
        {{nodeAt("a", 0, 0), nodeAt("b", 100, 0), nodeAt("c", 240, 0)}, {}, {0, 0, 1}},
        // the repair pushes b past its predecessor
        {{nodeAt("a", 0, 0), nodeAt("b", 50, 0)}, edgesOf({{"a", "b"}}), {0, 1}},
        // against the x order: bands a 0, b 1; repair a 2; normalised b 0, a 1
        {{nodeAt("a", 0, 0), nodeAt("b", 500, 0)}, edgesOf({{"b", "a"}}), {1, 0}},
    };
    for (const Case& c : cases) {
        auto graph = graphOf(c.nodes, c.edges, layering("INTERACTIVE"));
        assignLayers(*graph);
        // No edge in these cases spans more than one layer, so no dummies are added and the result
        // has one entry per input node.
        EXPECT_EQ(layersOf(*graph), c.expected);
    }
}

TEST(Layering, InteractiveWithoutUsablePositionsUsesLongestPathNotNetworkSimplex)
{
    // network simplex would lift S to layer 2; longest path keeps it at 0
    const auto nodes = nodesNamed({"A", "B", "C", "D", "S"});
    const auto edges = edgesOf({{"A", "B"}, {"B", "C"}, {"C", "D"}, {"S", "D"}});
    auto interactive = graphOf(nodes, edges, layering("INTERACTIVE"));
    assignLayers(*interactive);
    // The last two entries are dummies: S->D runs from layer 0 to 3 and needs one node on layer 1
    // and one on layer 2.
    EXPECT_EQ(layersOf(*interactive), (std::vector<int>{0, 1, 2, 3, 0, 1, 2}));
    auto simplex = graphOf(nodes, edges, layering("NETWORK_SIMPLEX"));
    assignLayers(*simplex);
    EXPECT_EQ(simplex->nodes[4]->layer, 2);
}

TEST(Layering, NetworkSimplexUpToTheNodeLimit)
{
    // A..D chain plus S->D, padded with isolated nodes to the size under test
    for (const std::size_t total : {kNetworkSimplexNodeLimit, kNetworkSimplexNodeLimit + 1}) {
        std::vector<NodeInput> nodes = nodesNamed({"A", "B", "C", "D", "S"});
        while (nodes.size() < total)
            nodes.push_back(NodeInput{"pad" + std::to_string(nodes.size()), {}, {}, {}, {}, {}, {}});
        auto graph = graphOf(nodes, edgesOf({{"A", "B"}, {"B", "C"}, {"C", "D"}, {"S", "D"}}),
                             layering("NETWORK_SIMPLEX"));
        assignLayers(*graph);
        EXPECT_EQ(graph->nodes[4]->layer, total == kNetworkSimplexNodeLimit ? 2 : 0) << total;
    }
}

TEST(Layering, NormaliseShiftsWithoutClosingGaps)
{
    LGraph graph;
    // Subtracting the minimum, 3, turns 3 and 6 into 0 and 3; layers 1 and 2 stay empty. The empty
    // graph below has no minimum to take and must simply pass through.
    graph.addNode("a", 1, 1)->layer = 3;
    graph.addNode("b", 1, 1)->layer = 6;
    normaliseLayers(graph);
    EXPECT_EQ(layersOf(graph), (std::vector<int>{0, 3}));
    LGraph empty;
    normaliseLayers(empty);
}

TEST(Layering, EveryStrategyLeavesUnitSpansAndLayerListsOnRandomGraphs)
{
    std::mt19937 random(5);
    for (const char* strategy : {"LONGEST_PATH", "NETWORK_SIMPLEX", "INTERACTIVE"}) {
        for (int round = 0; round < 60; ++round) {
            const int n = 1 + static_cast<int>(random() % 25);
            std::vector<NodeInput> nodes;
            for (int i = 0; i < n; ++i)
                nodes.push_back(nodeAt("n" + std::to_string(i), static_cast<double>(random() % 900),
                                       static_cast<double>(random() % 900)));
            std::vector<EdgeInput> edges;
            const int m = static_cast<int>(random() % (2 * n + 1));
            for (int e = 0; e < m; ++e)
                edges.push_back({"", "n" + std::to_string(random() % n),
                                 "n" + std::to_string(random() % n), {}, {}});
            auto graph = graphOf(nodes, edges, layering(strategy));
            // Must come before assignLayers, since the random edges can form cycles.
            breakCycles(*graph);
            assignLayers(*graph);
            // front() is valid because n is at least 1. The scan includes the dummies, which must
            // not lie below layer 0 either.
            int lowest = graph->nodes.front()->layer;
            for (const LNode* node : graph->nodes)
                lowest = std::min(lowest, node->layer);
            EXPECT_EQ(lowest, 0);
            // Holds for long edges too, because they have been replaced by pieces that each cross
            // one layer.
            for (const LEdge* e : graph->edges)
                EXPECT_EQ(e->targetNode()->layer, e->sourceNode()->layer + 1) << strategy;
            // Checks both directions of the bookkeeping: a node's layer and order must name the
            // very slot in graph->layers where it is stored.
            for (std::size_t l = 0; l < graph->layers.size(); ++l) {
                for (std::size_t i = 0; i < graph->layers[l].size(); ++i) {
                    EXPECT_EQ(graph->layers[l][i]->layer, static_cast<int>(l));
                    EXPECT_EQ(graph->layers[l][i]->order, static_cast<int>(i));
                }
            }
            // Indices must still equal positions after dummies and edge pieces have been added.
            for (std::size_t i = 0; i < graph->nodes.size(); ++i)
                EXPECT_EQ(graph->nodes[i]->index, static_cast<int>(i));
            for (std::size_t i = 0; i < graph->edges.size(); ++i)
                EXPECT_EQ(graph->edges[i]->index, static_cast<int>(i));
        }
    }
}

TEST(Layering, LongChainsAndTheirSkipEdgesNeedNoRecursion)
{
    const int n = 100000;
    std::vector<NodeInput> nodes;
    std::vector<EdgeInput> edges;
    for (int i = 0; i < n; ++i) {
        nodes.push_back(NodeInput{"n" + std::to_string(i), {}, {}, {}, {}, {}, {}});
        if (i > 0)
            edges.push_back({"", "n" + std::to_string(i - 1), "n" + std::to_string(i), {}, {}});
    }
    // The chain uses ids e0 to e(n-2), so this edge is e(n-1).
    edges.push_back({"", "n0", "n" + std::to_string(n - 1), {}, {}});  // one edge across everything
    for (const char* strategy : {"LONGEST_PATH", "INTERACTIVE"}) {
        auto graph = graphOf(nodes, edges, layering(strategy));
        breakCycles(*graph);
        assignLayers(*graph);
        EXPECT_EQ(graph->layers.size(), static_cast<std::size_t>(n));
        // From layer 0 to layer n-1 the edge crosses n-1 gaps, so its chain holds 99999 entries,
        // one per unit-span piece; the dummies between them would number one fewer.
        EXPECT_EQ(graph->chains.at("e" + std::to_string(n - 1)).size(), static_cast<std::size_t>(n - 1));
    }
}

}  // namespace
}  // namespace plexora::layout
