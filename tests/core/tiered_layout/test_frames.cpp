// Input frame (payload -> normalised graph) and output frame (graph -> caller's frame).
#include "core/tiered_layout/output_frame.hpp"
#include "graph_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace plexora::layout {
namespace {

using namespace plexora::layout::testing;

// The tests cover both ends of a layout run: turning a payload into the normalised graph, and
// turning finished coordinates back into the caller's frame. Input cases pass NodeInput and
// EdgeInput values through graphOf and inspect the nodes, ports, edges and chains that result.
// Output cases fill an LGraph by hand and set coordinates directly, so no layout phase runs
// between setup and check. Vertical directions swap the axes on the way in and again on the way
// out. Mirroring for Left and Up happens on output alone, because it needs the extent of the
// finished drawing.
LayoutOptions towards(Direction d)
{
    LayoutOptions o;
    o.direction = d;
    return o;
}

TEST(InputFrame, EmptyPayloadGivesAnEmptyGraphWithResolvedDefaults)
{
    auto graph = buildGraph({}, {});
    EXPECT_TRUE(graph->nodes.empty());
    EXPECT_TRUE(graph->edges.empty());
    EXPECT_TRUE(graph->chains.empty());
    // The graph stores its options after resolution, so even an empty payload carries concrete
    // strategy names in place of AUTO.
    EXPECT_EQ(graph->options, LayoutOptions{}.resolved());
}

TEST(InputFrame, DefaultSizesAndTransposition)
{
    auto right = graphOf(nodesNamed({"n"}), {});
    EXPECT_EQ(right->nodes[0]->width, 140.0);
    EXPECT_EQ(right->nodes[0]->height, 56.0);
    EXPECT_FALSE(right->nodes[0]->origin_x);
    // The default size is meant in the caller's frame, so Down swaps it like a given size: 140 by
    // 56 becomes 56 wide and 140 high.
    auto down = graphOf(nodesNamed({"n"}), {}, towards(Direction::Down));
    EXPECT_EQ(down->nodes[0]->width, 56.0);
    EXPECT_EQ(down->nodes[0]->height, 140.0);
}

TEST(InputFrame, ZeroSizeTakesTheDefaultButZeroPositionIsACoordinate)
{
    // The fields run id, width, height, x, y, input ports, output ports. Negative zero compares
    // equal to zero, so the height takes its default too, while x = 0.0 counts as given and y
    // stays absent.
    NodeInput node{"n", 0.0, -0.0, 0.0, {}, {}, {}};
    auto graph = graphOf({node}, {});
    EXPECT_EQ(graph->nodes[0]->width, 140.0);
    EXPECT_EQ(graph->nodes[0]->height, 56.0);
    EXPECT_EQ(graph->nodes[0]->origin_x, 0.0);
    EXPECT_FALSE(graph->nodes[0]->origin_y);

    // Only a zero or missing size is replaced. A negative width passes through unchanged, so code
    // working on the graph cannot assume positive sizes.
    NodeInput negative{"m", -5.0, {}, {}, {}, {}, {}};
    EXPECT_EQ(graphOf({negative}, {})->nodes[0]->width, -5.0);
}

TEST(InputFrame, VerticalDirectionsSwapSizeAndOriginButNeverMirror)
{
    NodeInput node{"n", 100.0, 40.0, 10.0, 200.0, PortsInput::ofCount(1), {}};
    auto down = graphOf({node}, {}, towards(Direction::Down));
    const LNode* d = down->nodes[0];
    EXPECT_EQ(d->origin_x, 200.0);
    EXPECT_EQ(d->origin_y, 10.0);
    EXPECT_EQ(d->width, 40.0);
    EXPECT_EQ(d->height, 100.0);
    EXPECT_EQ(d->in_ports[0]->offset, 50.0);  // ports spread over the caller's width

    // Left is not mirrored here: the origin stays at (10, 200), exactly as the caller gave it.
    auto left = graphOf({node}, {}, towards(Direction::Left));
    EXPECT_EQ(left->nodes[0]->origin_x, 10.0);
    EXPECT_EQ(left->nodes[0]->origin_y, 200.0);
}

TEST(InputFrame, PortCountsSpreadEvenly)
{
    NodeInput node{"n", {}, {}, {}, {}, PortsInput::ofCount(3), {}};
    auto graph = graphOf({node}, {});
    const auto& ports = graph->nodes[0]->in_ports;
    ASSERT_EQ(ports.size(), 3u);
    // Port i of n sits at height * (i + 1) / (n + 1). With the default height of 56 and three
    // ports the step is 56 / 4 = 14.
    const double offsets[] = {14, 28, 42};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ports[i]->id, "n:in:" + std::to_string(i));
        EXPECT_DOUBLE_EQ(ports[i]->offset, offsets[i]);
        EXPECT_EQ(ports[i]->index, i);
        EXPECT_EQ(ports[i]->side, PortSide::West);
    }
    for (std::int64_t none : {0, -2}) {
        NodeInput empty{"n", {}, {}, {}, {}, PortsInput::ofCount(none), {}};
        EXPECT_TRUE(graphOf({empty}, {})->nodes[0]->in_ports.empty());
    }
}

TEST(InputFrame, ExplicitPortEntriesKeepIdsAndOffsets)
{
    // A missing id is built from the entry's position in the list, so the third becomes n:out:2
    // although the second has its own name. A missing offset becomes half the height, 56 / 2 = 28,
    // not the 42 an even spread would give. Entries keep their given order even when offsets do
    // not ascend.
    NodeInput node{"n", {}, {}, {}, {}, {},
                   PortsInput::ofEntries({{"", 10.0}, {"p", 5.0}, {"", std::nullopt}})};
    auto graph = graphOf({node}, {});
    const auto& ports = graph->nodes[0]->out_ports;
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0]->id, "n:out:0");
    EXPECT_EQ(ports[0]->offset, 10.0);
    EXPECT_EQ(ports[1]->id, "p");
    EXPECT_EQ(ports[1]->offset, 5.0);
    EXPECT_EQ(ports[2]->id, "n:out:2");
    EXPECT_EQ(ports[2]->offset, 28.0);
}

TEST(InputFrame, EdgesGetPositionalIdsAndDropSelfLoopsAndDanglingEnds)
{
    // Ids come from the position in the payload, counted before edges are dropped. The self-loop
    // at 1 and the edge to the unknown zz at 2 vanish, which leaves e0 and e3 rather than e0 and
    // e1.
    auto graph = graphOf(nodesNamed({"a", "b", "c"}),
                         edgesOf({{"a", "b"}, {"a", "a"}, {"a", "zz"}, {"b", "c"}}));
    ASSERT_EQ(graph->edges.size(), 2u);
    EXPECT_EQ(graph->edges[0]->id, "e0");
    EXPECT_EQ(graph->edges[1]->id, "e3");
    EXPECT_EQ(graph->edges[1]->origin_id, "e3");
    ASSERT_EQ(graph->chains.size(), 2u);
    // Each surviving edge starts as a chain holding just itself, and it is marked as not reversed.
    EXPECT_EQ(graph->chains.at("e3"), (std::vector<LEdge*>{graph->edges[1]}));
    EXPECT_FALSE(graph->reversed_originals.at("e0"));
}

TEST(InputFrame, AutoPortsAreCreatedOnceAndShared)
{
    auto graph = graphOf(nodesNamed({"a", "b", "n"}), edgesOf({{"a", "n"}, {"b", "n"}}));
    const LNode* n = graph->nodes[2];
    ASSERT_EQ(n->in_ports.size(), 1u);
    EXPECT_EQ(n->in_ports[0]->id, "n:in:auto");
    EXPECT_EQ(n->in_ports[0]->offset, 28.0);
    // This compares port pointers: both edges must end at the same LPort object, not at two ports
    // with equal ids.
    EXPECT_EQ(graph->edges[0]->target, graph->edges[1]->target);
    EXPECT_EQ(graph->edges[0]->source->id, "a:out:auto");
}

TEST(InputFrame, PortPositionsOutOfRangeSelectTheFirstPort)
{
    struct Case {
        std::optional<std::int64_t> index;
        int expected;
    };
    // Valid positions for three ports are 0 to 2. Anything outside, such as 5 or -1, and a missing
    // position select port 0 instead of failing.
    const Case cases[] = {{2, 2}, {5, 0}, {-1, 0}, {std::nullopt, 0}, {1, 1}};
    for (const Case& c : cases) {
        NodeInput a{"a", {}, {}, {}, {}, {}, PortsInput::ofCount(3)};
        std::vector<EdgeInput> edges{{"", "a", "b", c.index, {}}};
        auto graph = graphOf({a, nodesNamed({"b"})[0]}, edges);
        EXPECT_EQ(graph->edges[0]->source->index, c.expected);
    }
}

TEST(InputFrame, DuplicateNodeIdsKeepBothNodesAndEdgesAttachToTheLater)
{
    auto graph = graphOf(nodesNamed({"a", "a", "b"}), edgesOf({{"a", "b"}}));
    ASSERT_EQ(graph->nodes.size(), 3u);
    // The id lookup keeps the last node of a given id, so nodes[0] stays in the graph without an
    // edge.
    EXPECT_EQ(graph->edges[0]->sourceNode(), graph->nodes[1]);
}

TEST(InputFrame, RepeatedEdgeIdsKeepBothEdgesAndTheLaterChain)
{
    std::vector<EdgeInput> edges{{"x", "a", "b", {}, {}}, {"x", "b", "c", {}, {}}};
    auto graph = graphOf(nodesNamed({"a", "b", "c"}), edges);
    EXPECT_EQ(graph->edges.size(), 2u);
    // Chains are keyed by edge id, so the second x replaces the first one's entry while both edges
    // remain in the edge list.
    ASSERT_EQ(graph->chains.size(), 1u);
    EXPECT_EQ(graph->chains.at("x").front(), graph->edges[1]);
}

// ---- output frame ----

TEST(OutputFrame, ExtentStartsAtZeroAndCoversDummies)
{
    LGraph graph;
    EXPECT_EQ(graphExtent(graph), (std::pair<double, double>{0.0, 0.0}));
    LNode* a = graph.addNode("a", 10, 10);
    // The box reaches from -50 to -40 on both axes, so it lies wholly below zero and cannot raise
    // the extent.
    a->x = -50;
    a->y = -50;
    EXPECT_EQ(graphExtent(graph), (std::pair<double, double>{0.0, 0.0}));
    LNode* d = graph.addNode("d", 0, 0, NodeKind::LongEdge);
    d->x = 300;
    EXPECT_EQ(graphExtent(graph).first, 300.0);
}

TEST(OutputFrame, NodePositionsPerDirection)
{
    struct Case {
        Direction direction;
        double x, y, width;
        Point expected;
    };
    // every graph also holds a dummy at x = 300 so that E = 300
    const Case cases[] = {
        {Direction::Right, 24, 10, 100, {24, 10}},
        {Direction::Left, 24, 10, 100, {176, 10}},
        {Direction::Down, 84, 24, 100, {24, 84}},
        {Direction::Up, 24, 10, 56, {10, 220}},
    };
    // Mirroring subtracts both position and width from the extent: Left gives 300 - 24 - 100 =
    // 176. Up mirrors first, 300 - 24 - 56 = 220, and then swaps the axes to (10, 220). Down only
    // swaps.
    for (const Case& c : cases) {
        LayoutOptions o;
        o.direction = c.direction;
        LGraph graph(o);
        LNode* n = graph.addNode("n", c.width, 56);
        n->x = c.x;
        n->y = c.y;
        graph.addNode("dummy", 0, 0, NodeKind::LongEdge)->x = 300;
        const PositionMap positions = nodePositions(graph);
        // The dummy widens the extent but gets no position of its own, since the caller does not
        // know it.
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions.at("n"), c.expected) << toText(c.direction);
    }
}

TEST(OutputFrame, PointTransformPerDirection)
{
    // A point has no width to subtract, so mirroring is just 300 - 124 = 176.
    EXPECT_EQ(denormalisePoint({124, 7}, Direction::Left, 300), (Point{176, 7}));
    EXPECT_EQ(denormalisePoint({124, 7}, Direction::Down, 300), (Point{7, 124}));
    EXPECT_EQ(denormalisePoint({124, 7}, Direction::Up, 300), (Point{7, 176}));
}

TEST(OutputFrame, CloseIncludesTheTolerance)
{
    // The tolerance applies to each axis separately: the straight distance here is about 1.4e-6,
    // yet the points count as close.
    EXPECT_TRUE(close({0, 0}, {1e-6, -1e-6}));
    EXPECT_FALSE(close({0, 0}, {2e-6, 0}));
    // Comparisons with NaN are false, so the test has to be written such that this yields "not
    // close".
    EXPECT_FALSE(close({0, 0}, {std::nan(""), 0}));
}

TEST(OutputFrame, RoutesJoinChainsMergeNearPointsAndSkipReversedEdges)
{
    LGraph graph;
    LNode* a = graph.addNode("a", 10, 10);
    LNode* d = graph.addNode("d", 0, 0, NodeKind::LongEdge);
    LNode* b = graph.addNode("b", 10, 10);
    d->x = 50;
    d->y = 5;
    b->x = 100;
    // Port offsets are relative to the node. The absolute points are (10, 5) for a:out, (50, 5)
    // for both ports of d, and (100, 5.0000005) for b:in.
    LPort* aOut = graph.addPort(a, "a:out", PortSide::East, 5);
    LPort* dIn = graph.addPort(d, "d:in", PortSide::West, 0);
    LPort* dOut = graph.addPort(d, "d:out", PortSide::East, 0);
    LPort* bIn = graph.addPort(b, "b:in", PortSide::West, 5.0000005);
    LEdge* s1 = graph.addEdge("s1", aOut, dIn, "e");
    LEdge* s2 = graph.addEdge("s2", dOut, bIn, "e");
    // The two bends differ by 4e-7, less than the tolerance, so only the first survives. The
    // coinciding ports of the dummy merge in the same way, leaving four points.
    s1->bend_points = {{30, 5}, {30, 5.0000004}};
    graph.chains.set("e", {s1, s2});
    graph.reversed_originals.set("e", false);
    LEdge* back = graph.addEdge("r", aOut, bIn, "r");
    graph.chains.set("r", {back});
    graph.reversed_originals.set("r", true);

    const RouteMap routes = edgeRoutes(graph);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes.at("e"), (Route{{10, 5}, {30, 5}, {50, 5}, {100, 5.0000005}}));

    // 2e-6 apart stays two points
    s1->bend_points = {{30, 5}, {30, 5.000002}};
    EXPECT_EQ(edgeRoutes(graph).at("e").size(), 5u);
}

}  // namespace
}  // namespace plexora::layout
