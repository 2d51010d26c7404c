// The layout entry: frames for all four directions, component packing, routes, reversed edges,
// generated ids, and orthogonal routes that stay clear of other nodes.
#include "core/tiered_layout/driver.hpp"

#include "core/tiered_layout/layout_graph.hpp"
#include "core/tiered_layout/p3_ordering/crossing_count.hpp"
#include "graph_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace plexora::layout {
namespace {

using testing::nodesNamed;

// The ports stay unset; tests that need certain ports fill them in afterwards.
EdgeInput edge(std::string id, std::string source, std::string target)
{
    return EdgeInput{std::move(id), std::move(source), std::move(target), {}, {}};
}

LayoutOptions toward(Direction direction)
{
    LayoutOptions options;
    options.direction = direction;
    return options;
}

// A missing id gives NaN coordinates, which compare unequal to every number, so a lost node fails
// a position check without a null pointer being followed.
Point at(const LayoutResult& result, const std::string& id)
{
    const Point* p = result.positions.find(id);
    return p ? *p : Point{NAN, NAN};
}

// An id without a route gives an empty Route. Calling front() or back() on the result needs a
// route that exists.
Route routeOf(const LayoutResult& result, const std::string& id)
{
    const Route* r = result.routes.find(id);
    return r ? *r : Route{};
}

TEST(Layout, EmptyInputGivesEmptyResults)
{
    // The edge names nodes that are not in the list, and must neither fail nor leave a route.
    const LayoutResult result = layout({}, {edge("e", "a", "b")});
    EXPECT_TRUE(result.positions.empty());
    EXPECT_TRUE(result.routes.empty());
}

TEST(Layout, OneNodeLandsAtThePaddingInEveryDirection)
{
    // Left and Up are mirrored within the extent of the drawing along the flow, which has padding
    // before the node but not after it. For Left the extent is 24 + 140 = 164 and x is 164 - 24 -
    // 140 = 0; for Up it is 24 + 56 = 80 and y is 80 - 24 - 56 = 0. The padding across the flow
    // stays at 24.
    const std::vector<std::pair<Direction, Point>> cases = {
        {Direction::Right, {24.0, 24.0}},
        {Direction::Down, {24.0, 24.0}},
        {Direction::Left, {0.0, 24.0}},
        {Direction::Up, {24.0, 0.0}},
    };
    for (const auto& [direction, expected] : cases) {
        const LayoutOptions options = toward(direction);
        const LayoutResult result = layout(nodesNamed({"n"}), {}, &options);
        EXPECT_EQ(at(result, "n"), expected) << toText(direction);
        EXPECT_TRUE(result.routes.empty());
    }
}

TEST(Layout, ChainsInTheCallersFrameForAllFourDirections)
{
    const auto nodes = nodesNamed({"a", "b", "c"});
    const std::vector<EdgeInput> edges = {edge("ab", "a", "b"), edge("bc", "b", "c")};
    struct Case {
        Direction direction;
        std::vector<Point> positions;  // a, b, c
        Route ab;
    };
    // Nodes without sizes are 140 by 56, with 60 between layers, so Right gives 24, 224 and 424.
    // Left mirrors within 424 + 140 = 564: a goes to 564 - 24 - 140 = 400. Down steps by 56 + 60 =
    // 116, and Up mirrors within 256 + 56 = 312, which puts a at 232. The routes join the middles
    // of the facing sides, so ab runs at y 24 + 28 = 52 or at x 24 + 70 = 94.
    const std::vector<Case> cases = {
        {Direction::Right, {{24, 24}, {224, 24}, {424, 24}}, {{164, 52}, {224, 52}}},
        {Direction::Left, {{400, 24}, {200, 24}, {0, 24}}, {{400, 52}, {340, 52}}},
        {Direction::Down, {{24, 24}, {24, 140}, {24, 256}}, {{94, 80}, {94, 140}}},
        {Direction::Up, {{24, 232}, {24, 116}, {24, 0}}, {{94, 232}, {94, 172}}},
    };
    for (const Case& c : cases) {
        const LayoutOptions options = toward(c.direction);
        const LayoutResult result = layout(nodes, edges, &options);
        EXPECT_EQ(at(result, "a"), c.positions[0]) << toText(c.direction);
        EXPECT_EQ(at(result, "b"), c.positions[1]) << toText(c.direction);
        EXPECT_EQ(at(result, "c"), c.positions[2]) << toText(c.direction);
        EXPECT_EQ(routeOf(result, "ab"), c.ab) << toText(c.direction);
    }
}

TEST(Layout, TwoNodeChainsLeftAndUp)
{
    const auto nodes = nodesNamed({"a", "b"});
    const std::vector<EdgeInput> edges = {edge("ab", "a", "b")};
    LayoutOptions left = toward(Direction::Left);
    LayoutResult result = layout(nodes, edges, &left);
    // The mirror depends on the length of the chain: two nodes reach 224 + 140 = 364, so a is at
    // 364 - 24 - 140 = 200 and not at the 400 of the longer chain.
    EXPECT_EQ(at(result, "a"), (Point{200, 24}));
    EXPECT_EQ(at(result, "b"), (Point{0, 24}));
    EXPECT_EQ(routeOf(result, "ab"), (Route{{200, 52}, {140, 52}}));
    LayoutOptions up = toward(Direction::Up);
    result = layout(nodes, edges, &up);
    EXPECT_EQ(at(result, "a"), (Point{24, 116}));
    EXPECT_EQ(at(result, "b"), (Point{24, 0}));
    EXPECT_EQ(routeOf(result, "ab"), (Route{{94, 116}, {94, 56}}));
}

TEST(Layout, DiamondHasNoCrossingAndOrthogonalRoutes)
{
    const auto nodes = nodesNamed({"a", "b", "c", "d"});
    const std::vector<EdgeInput> edges = {edge("ab", "a", "b"), edge("ac", "a", "c"),
                                          edge("bd", "b", "d"), edge("cd", "c", "d")};
    const LayoutResult result = layout(nodes, edges);
    EXPECT_EQ(at(result, "a"), (Point{24, 24}));
    EXPECT_EQ(at(result, "b"), (Point{224, 24}));
    // Nodes in one layer are 30 apart: 24 + 56 + 30 = 110. The middle of c is then at 138, the
    // height at which its routes arrive and leave.
    EXPECT_EQ(at(result, "c"), (Point{224, 110}));
    EXPECT_EQ(at(result, "d"), (Point{424, 24}));
    EXPECT_EQ(routeOf(result, "ab"), (Route{{164, 52}, {224, 52}}));
    // The bend lies halfway through the gap between the layers, (164 + 224) / 2 = 194.
    EXPECT_EQ(routeOf(result, "ac"), (Route{{164, 52}, {194, 52}, {194, 138}, {224, 138}}));
    EXPECT_EQ(routeOf(result, "bd"), (Route{{364, 52}, {424, 52}}));
    EXPECT_EQ(routeOf(result, "cd"), (Route{{364, 138}, {394, 138}, {394, 52}, {424, 52}}));
}

TEST(Layout, ComponentsArePackedAlongTheCrossAxis)
{
    std::vector<NodeInput> nodes;
    for (const char* id : {"a", "b", "c", "d"})
        nodes.push_back(testing::nodeAt(id, 0.0, 0.0));
    const std::vector<EdgeInput> edges = {edge("ab", "a", "b"), edge("cd", "c", "d")};
    LayoutResult result = layout(nodes, edges);
    EXPECT_EQ(at(result, "a"), (Point{24, 24}));
    // Components are 80 apart by default: 24 + 56 + 80 = 160.
    EXPECT_EQ(at(result, "c"), (Point{24, 160}));
    EXPECT_EQ(at(result, "c").y - (at(result, "a").y + 56.0), 80.0);

    const LayoutOptions down = toward(Direction::Down);
    result = layout(nodes, edges, &down);
    EXPECT_EQ(at(result, "a").x, 24.0);
    // When the flow runs down, components sit side by side, so the node's width counts and not its
    // height.
    EXPECT_EQ(at(result, "c").x, 24.0 + 140.0 + 80.0);
    EXPECT_EQ(at(result, "a").y, at(result, "c").y);

    // The last argument replaces the gap between components. A negative one is used as it is and
    // not raised to zero, which puts c at -20, above a.
    result = layout(nodes, edges, nullptr, -100.0);
    EXPECT_EQ(at(result, "c").y, 24.0 + 56.0 - 100.0);
}

TEST(Layout, GeneratedIdsAreUniqueAcrossComponents)
{
    // Without ids, both components' first edges would be "e0" and one route would be lost.
    const auto nodes = nodesNamed({"a", "b", "c", "d"});
    const std::vector<EdgeInput> edges = {edge("", "a", "b"), edge("", "a", "zz"),
                                          edge("", "c", "d")};
    const LayoutResult result = layout(nodes, edges);
    ASSERT_EQ(result.routes.size(), 2u);
    EXPECT_EQ(result.routes.entries()[0].first, "e0");
    // The number is the edge's place in the caller's list. The dropped edge to zz still uses up
    // e1, so c to d is e2.
    EXPECT_EQ(result.routes.entries()[1].first, "e2");
    EXPECT_EQ(routeOf(result, "e2").front().y, at(result, "c").y + 28.0);
}

TEST(Layout, DroppedEdgesAndReversedEdgesHaveNoRoute)
{
    const auto nodes = nodesNamed({"a", "b", "c"});
    // The edge ca closes a cycle and has to be reversed for layering, aa is a loop, and ax leads
    // to an unknown node. None of the three gets a route, but the nodes keep their positions.
    const std::vector<EdgeInput> edges = {edge("ab", "a", "b"), edge("bc", "b", "c"),
                                          edge("ca", "c", "a"), edge("aa", "a", "a"),
                                          edge("ax", "a", "x")};
    const LayoutResult result = layout(nodes, edges);
    EXPECT_EQ(result.positions.size(), 3u);
    EXPECT_NE(result.routes.find("ab"), nullptr);
    EXPECT_NE(result.routes.find("bc"), nullptr);
    EXPECT_EQ(result.routes.find("ca"), nullptr);
    EXPECT_EQ(result.routes.find("aa"), nullptr);
    EXPECT_EQ(result.routes.find("ax"), nullptr);
}

TEST(Layout, DuplicateNodeIdsGiveOnePosition)
{
    // The id a occurs twice, and the result has one entry for it.
    const auto nodes = nodesNamed({"a", "b", "a"});
    const LayoutResult result = layout(nodes, {edge("ab", "a", "b")});
    EXPECT_EQ(result.positions.size(), 2u);
}

TEST(Layout, LongEdgeRoutesPassThroughTheirDummy)
{
    const auto nodes = nodesNamed({"a", "b", "c"});
    const std::vector<EdgeInput> edges = {edge("ab", "a", "b"), edge("bc", "b", "c"),
                                          edge("ac", "a", "c")};
    LayoutOptions straight;
    // Orthogonal routing would add bends of its own, as ac in the diamond has four points. With
    // straight pieces the route holds just its port points, so they can be counted.
    straight.edge_routing = "POLYLINE";
    const LayoutResult result = layout(nodes, edges, &straight);
    const Route ac = routeOf(result, "ac");
    ASSERT_EQ(ac.size(), 3u);  // source port, the dummy's port point once, target port
    EXPECT_EQ(ac.front().x, at(result, "a").x + 140.0);
    EXPECT_EQ(ac.back().x, at(result, "c").x);
}

bool axisParallel(const Route& route)
{
    // A step is slanted when both coordinates change by more than the tolerance. A route with
    // fewer than two points passes, so a missing route has to be caught separately.
    for (std::size_t i = 1; i < route.size(); ++i)
        if (std::fabs(route[i].x - route[i - 1].x) > 1e-6 && std::fabs(route[i].y - route[i - 1].y) > 1e-6)
            return false;
    return true;
}

/// True when the segment p-q passes through the box shrunk by 2 on every side.
bool entersShrunkBox(Point p, Point q, Point topLeft, double w, double h)
{
    // Shrinking the box lets a route run along a node's border. A node at (224, 24) of 140 by 56
    // leaves x 226 to 362 and y 26 to 78, so a line at y 24 does not count as entering.
    const double x0 = topLeft.x + 2, x1 = topLeft.x + w - 2, y0 = topLeft.y + 2, y1 = topLeft.y + h - 2;
    const double lox = std::min(p.x, q.x), hix = std::max(p.x, q.x);
    const double loy = std::min(p.y, q.y), hiy = std::max(p.y, q.y);
    // This compares the segment's bounding box with the node's, which is exact for axis-parallel
    // segments. A slanted one could be reported although it passes by a corner.
    return hix > x0 && lox < x1 && hiy > y0 && loy < y1;
}

TEST(Layout, OrthogonalRoutesAreAxisParallelAndClearOfOtherNodes)
{
    for (Direction direction : {Direction::Right, Direction::Left, Direction::Down, Direction::Up}) {
        const auto nodes = nodesNamed({"a", "b", "c", "d"});
        // The edge ad skips the layer of b and c, so it is the one that has to find its way past
        // other nodes.
        const std::vector<EdgeInput> edges = {edge("ab", "a", "b"), edge("ac", "a", "c"),
                                              edge("bd", "b", "d"), edge("cd", "c", "d"),
                                              edge("ad", "a", "d")};
        const LayoutOptions options = toward(direction);
        const LayoutResult result = layout(nodes, edges, &options);
        const double w = 140.0, h = 56.0;  // caller's sizes, whatever the direction
        for (const EdgeInput& e : edges) {
            const Route route = routeOf(result, e.id);
            // An empty route would pass both checks below without testing anything.
            ASSERT_GE(route.size(), 2u);
            EXPECT_TRUE(axisParallel(route)) << e.id;
            for (const char* other : {"a", "b", "c", "d"}) {
                // A route touches its own two end nodes, so they are left out. The comparison is
                // with std::string and therefore by text, not by pointer.
                if (other == e.source || other == e.target)
                    continue;
                for (std::size_t i = 1; i < route.size(); ++i)
                    EXPECT_FALSE(entersShrunkBox(route[i - 1], route[i], at(result, other), w, h))
                        << toText(direction) << " " << e.id << " through " << other;
            }
        }
    }
}

TEST(Layout, RoutesStartAtTheSourcePortAndEndAtTheTargetPort)
{
    std::vector<NodeInput> nodes = nodesNamed({"a", "b", "c"});
    nodes[0].output_ports = PortsInput::ofCount(3);
    nodes[1].input_ports = PortsInput::ofCount(2);
    // The edges x and y run between the same two nodes with their ports swapped, bottom to top and
    // top to bottom, so mixing up the port indices would show in the end points.
    std::vector<EdgeInput> edges = {edge("x", "a", "b"), edge("y", "a", "b"), edge("z", "a", "c")};
    edges[0].source_port = 2;
    edges[0].target_port = 0;
    edges[1].source_port = 0;
    edges[1].target_port = 1;
    const LayoutResult result = layout(nodes, edges);
    const Point a = at(result, "a"), b = at(result, "b");
    // Port i of n lies at height * (i + 1) / (n + 1). Port 2 of 3 is at 56 * 3 / 4 = 42 and port 0
    // at 14; the two inputs of b are at a third and two thirds of its height.
    EXPECT_EQ(routeOf(result, "x").front(), (Point{a.x + 140.0, a.y + 42.0}));
    EXPECT_EQ(routeOf(result, "x").back(), (Point{b.x, b.y + 56.0 / 3.0}));
    EXPECT_EQ(routeOf(result, "y").front(), (Point{a.x + 140.0, a.y + 14.0}));
    EXPECT_EQ(routeOf(result, "y").back(), (Point{b.x, b.y + 2.0 * 56.0 / 3.0}));
    for (const char* id : {"x", "y", "z"})
        EXPECT_TRUE(axisParallel(routeOf(result, id))) << id;
}

TEST(Layout, ChainWithSkipEdgesPositionsEveryNode)
{
    std::vector<NodeInput> nodes;
    for (int i = 0; i < 300; ++i) {
        NodeInput node{"n" + std::to_string(i), 140.0, 60.0, {}, {}, {}, {}};
        nodes.push_back(node);
    }
    std::vector<EdgeInput> edges;
    for (int i = 0; i + 1 < 300; ++i)
        edges.push_back(edge("", "n" + std::to_string(i), "n" + std::to_string(i + 1)));
    // Every third node also points seven ahead, which makes long edges over many layers. The
    // target is capped at the last node: 294 and 297 both lead to 299. Since 299 is not a multiple
    // of 3, the cap cannot produce a loop.
    for (int i = 0; i < 300; i += 3)
        edges.push_back(edge("", "n" + std::to_string(i), "n" + std::to_string(std::min(i + 7, 299))));
    const LayoutResult result = layout(nodes, edges);
    EXPECT_EQ(result.positions.size(), 300u);
    EXPECT_FALSE(result.routes.empty());
}

TEST(RunPhases, ChainSharesOneCrossCentreAndRisesAlongTheFlow)
{
    auto graph = testing::graphOf(nodesNamed({"a", "b", "c", "d"}),
                                  {edge("", "a", "b"), edge("", "b", "c"), edge("", "c", "d")});
    // Runs the phases on the graph itself, without the splitting into components and the turning
    // into the caller's frame that layout() adds. The flow is along x here.
    runPhases(*graph);
    for (std::size_t i = 1; i < graph->nodes.size(); ++i) {
        EXPECT_EQ(graph->nodes[i]->crossCenter(), graph->nodes[0]->crossCenter());
        EXPECT_GT(graph->nodes[i]->x, graph->nodes[i - 1]->x);
    }
}

TEST(CallerBox, MirrorsAndExchangesLikeThePositions)
{
    LGraph graph;
    // The engine lays out along x, so for a drawing that runs up or down the node's sides are
    // exchanged: 56 along the flow and 140 across it.
    LNode* node = graph.addNode("n", 56.0, 140.0);
    node->x = 24.0;
    node->y = 10.0;
    const Box right = callerBox(*node, Direction::Right, 300.0);
    EXPECT_EQ(right.x, 24.0);
    EXPECT_EQ(right.width, 56.0);
    // Up exchanges the axes and mirrors the flow within the extent of 300: x takes the old y of
    // 10, y becomes 300 - 24 - 56 = 220, and width and height change places.
    const Box up = callerBox(*node, Direction::Up, 300.0);
    EXPECT_EQ(up.x, 10.0);
    EXPECT_EQ(up.y, 220.0);
    EXPECT_EQ(up.width, 140.0);
    EXPECT_EQ(up.height, 56.0);
}

}  // namespace
}  // namespace plexora::layout
