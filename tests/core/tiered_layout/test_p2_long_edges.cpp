// Long-edge splitting: dummies, segment ids, origins and the edge list.
#include "core/tiered_layout/p2_layering/long_edge_splitter.hpp"
#include "graph_fixtures.hpp"

#include <gtest/gtest.h>

namespace plexora::layout {
namespace {

using namespace plexora::layout::testing;

// The layers are applied by node index in the order the nodes were given, so the list may be
// shorter than the node list but not longer.
std::unique_ptr<LGraph> layered(std::vector<NodeInput> nodes, std::vector<EdgeInput> edges,
                                std::vector<int> layers)
{
    auto graph = graphOf(nodes, edges);
    for (std::size_t i = 0; i < layers.size(); ++i)
        graph->nodes[i]->layer = layers[i];
    return graph;
}

// The dummy sits one layer into a span of two, so its origin lies halfway between the ends: x is 0
// + 200 * 1/2 = 100 and y is 0 + 100 * 1/2 = 50.
TEST(LongEdges, OneDummyPerLayerPassedWithInterpolatedOrigin)
{
    std::vector<EdgeInput> edges{{"e0", "s", "t", {}, {}}};
    auto graph = layered({nodeAt("s", 0, 0), nodeAt("t", 200, 100)}, edges, {0, 2});
    // Splitting replaces the entries of the edge list, so the pointer is taken first. The checks
    // below still read its ends, which needs the replaced edge to stay alive as long as the graph.
    LEdge* original = graph->edges[0];
    insertDummyNodes(*graph);

    ASSERT_EQ(graph->nodes.size(), 3u);
    const LNode* dummy = graph->nodes[2];
    EXPECT_EQ(dummy->id, "dummy:e0#1");
    EXPECT_EQ(dummy->kind, NodeKind::LongEdge);
    EXPECT_EQ(dummy->layer, 1);
    EXPECT_EQ(dummy->width, 0.0);
    EXPECT_EQ(dummy->origin_x, 100.0);
    EXPECT_EQ(dummy->origin_y, 50.0);
    ASSERT_EQ(dummy->in_ports.size(), 1u);
    EXPECT_EQ(dummy->in_ports[0]->id, "dummy:e0#1:in");
    EXPECT_EQ(dummy->out_ports[0]->id, "dummy:e0#1:out");
    EXPECT_EQ(dummy->out_ports[0]->side, PortSide::East);

    ASSERT_EQ(graph->edges.size(), 2u);
    // Dummies and segments draw on one running number: the dummy took 1, so the segments get 2 and
    // 3.
    EXPECT_EQ(graph->edges[0]->id, "e0:seg#2");
    EXPECT_EQ(graph->edges[1]->id, "e0:seg#3");
    EXPECT_EQ(graph->edges[0]->source, original->source);
    EXPECT_EQ(graph->edges[0]->target, dummy->in_ports[0]);
    EXPECT_EQ(graph->edges[1]->target, original->target);
    EXPECT_EQ(graph->edges[1]->origin_id, "e0");
    EXPECT_EQ(graph->chains.at("e0"), graph->edges);
    EXPECT_EQ(graph->edges[1]->index, 1);
}

// Here s has an x but no y. Each axis is interpolated by itself, so the dummies get x at 300 * 1/3
// and 300 * 2/3, while y stays unset although t has one.
TEST(LongEdges, ThreeLayerSpanAndMissingOriginsPerAxis)
{
    NodeInput s{"s", {}, {}, 0.0, {}, {}, {}};
    NodeInput t{"t", {}, {}, 300.0, 60.0, {}, {}};
    auto graph = layered({s, t}, edgesOf({{"s", "t"}}), {0, 3});
    insertDummyNodes(*graph);
    ASSERT_EQ(graph->nodes.size(), 4u);
    EXPECT_DOUBLE_EQ(*graph->nodes[2]->origin_x, 100.0);
    EXPECT_DOUBLE_EQ(*graph->nodes[3]->origin_x, 200.0);
    EXPECT_FALSE(graph->nodes[2]->origin_y);
    EXPECT_EQ(graph->chains.at("e0").size(), 3u);
}

// Only a to b spans one layer, so e1 keeps its place ahead of the new segments. The number carries
// on from edge to edge: e0 uses 1 to 3, and e2 uses 4 to 6.
TEST(LongEdges, UnitSpansStayAndNewSegmentsFollowThem)
{
    auto graph = layered(nodesNamed({"a", "b", "c", "d"}),
                         edgesOf({{"a", "c"}, {"a", "b"}, {"b", "d"}}), {0, 1, 2, 3});
    insertDummyNodes(*graph);
    std::vector<std::string> ids;
    for (const LEdge* e : graph->edges)
        ids.push_back(e->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"e1", "e0:seg#2", "e0:seg#3", "e2:seg#5", "e2:seg#6"}));
    EXPECT_EQ(graph->nodes[4]->id, "dummy:e0#1");
    EXPECT_EQ(graph->nodes[5]->id, "dummy:e2#4");
}

// After the first run all edges span one layer, which leaves nothing to split. The lists hold
// pointers, so equality also shows that no node or edge was recreated.
TEST(LongEdges, SecondRunChangesNothing)
{
    auto graph = layered(nodesNamed({"a", "b"}), edgesOf({{"a", "b"}}), {0, 4});
    insertDummyNodes(*graph);
    const auto nodes = graph->nodes;
    const auto edges = graph->edges;
    insertDummyNodes(*graph);
    EXPECT_EQ(graph->nodes, nodes);
    EXPECT_EQ(graph->edges, edges);
}

// Chains are keyed by edge id, so two edges named x compete for one entry. The split must
// therefore be decided by the edge's own span and not by whether its id has a chain.
TEST(LongEdges, AnEdgeWhoseIdALaterEdgeReusedIsSplitToo)
{
    std::vector<EdgeInput> edges{{"x", "a", "c", {}, {}}, {"x", "a", "b", {}, {}}};
    auto graph = layered(nodesNamed({"a", "b", "c"}), edges, {0, 1, 2});
    LEdge* unsplit = graph->edges[1];
    insertDummyNodes(*graph);
    // the later "x" keeps its single segment and its chain; the earlier one is split
    EXPECT_EQ(graph->chains.at("x"), (std::vector<LEdge*>{unsplit}));
    for (const LEdge* e : graph->edges)
        EXPECT_EQ(e->targetNode()->layer, e->sourceNode()->layer + 1) << e->id;
    EXPECT_EQ(graph->edges.size(), 3u);
}

}  // namespace
}  // namespace plexora::layout
