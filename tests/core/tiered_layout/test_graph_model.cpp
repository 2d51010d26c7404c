// The layered graph's records and operations, and option resolution.
#include "core/tiered_layout/layout_graph.hpp"

#include <gtest/gtest.h>

namespace plexora::layout {
namespace {

// The tests build small graphs through addNode and addPort and check the bookkeeping that layout
// phases depend on: generated ids, layer lists, port coordinates and lookups. Layer and order live
// on the nodes, and rebuildLayers derives the layer lists from them, so a test writes those fields
// first and then calls it. The remaining cases need no graph: they pin down the direction flags,
// the insertion order of OrderedMap, and how AUTO strategies are resolved.
TEST(GraphModel, NextIdSharesOneCounterAcrossPrefixes)
{
    LGraph graph;
    EXPECT_EQ(graph.nextId("a"), "a#1");
    // The number goes on from the previous call although the prefix changed. The counter holds the
    // last number handed out, not the next one.
    EXPECT_EQ(graph.nextId("b"), "b#2");
    EXPECT_EQ(graph.counter, 2);
}

TEST(GraphModel, RebuildLayersSortsStablyByOrderAndRenumbers)
{
    LGraph graph;
    LNode* a = graph.addNode("a", 1, 1);
    LNode* b = graph.addNode("b", 1, 1);
    LNode* c = graph.addNode("c", 1, 1);
    a->order = 5;
    b->order = 9;
    c->order = 7;
    // No layer was assigned, so all three nodes fall into layer 0. Orders 5, 9, 7 may have gaps;
    // they are replaced by the ranks 0, 2, 1.
    graph.rebuildLayers();
    ASSERT_EQ(graph.layers.size(), 1u);
    EXPECT_EQ(a->order, 0);
    EXPECT_EQ(b->order, 2);
    EXPECT_EQ(c->order, 1);
    EXPECT_EQ(graph.layers[0], (std::vector<LNode*>{a, c, b}));

    // equal orders keep node order and become consecutive
    a->order = b->order = c->order = 3;
    graph.rebuildLayers();
    EXPECT_EQ(graph.layers[0], (std::vector<LNode*>{a, b, c}));
}

TEST(GraphModel, RebuildLayersKeepsEmptyMiddleLayersAndHandlesNoNodes)
{
    LGraph empty;
    empty.rebuildLayers();
    EXPECT_TRUE(empty.layers.empty());

    LGraph graph;
    graph.addNode("a", 1, 1)->layer = 0;
    // The number of layers is the highest layer plus one, here 3. Keeping the empty layer 1 means
    // that a node's layer still serves as its index into layers.
    graph.addNode("b", 1, 1)->layer = 2;
    graph.rebuildLayers();
    ASSERT_EQ(graph.layers.size(), 3u);
    EXPECT_TRUE(graph.layers[1].empty());
}

TEST(GraphModel, RebuildLayersRejectsNegativeLayers)
{
    LGraph graph;
    // A negative layer has no slot in the list, so the call throws instead of indexing out of
    // range.
    graph.addNode("a", 1, 1)->layer = -1;
    EXPECT_THROW(graph.rebuildLayers(), std::logic_error);
}

TEST(GraphModel, PortCoordinatesFollowTheirNodeAndSide)
{
    LGraph graph;
    LNode* node = graph.addNode("n", 100, 56);
    node->x = 20;
    node->y = 10;
    // West ports lie at the node's x, east ports at x + width = 20 + 100. The y is the node's y
    // plus the offset, 10 + 14 = 24, and the centre is 10 + 56 / 2 = 38.
    LPort* west = graph.addPort(node, "w", PortSide::West, 14);
    LPort* east = graph.addPort(node, "e", PortSide::East, 0);
    EXPECT_DOUBLE_EQ(west->x(), 20);
    EXPECT_DOUBLE_EQ(east->x(), 120);
    EXPECT_DOUBLE_EQ(west->y(), 24);
    EXPECT_DOUBLE_EQ(node->crossCenter(), 38);
}

TEST(GraphModel, PortsListInputsFirstAndIndexFollowsPosition)
{
    LGraph graph;
    LNode* node = graph.addNode("n", 1, 1);
    // The output is added first on purpose: ports() must still list inputs before it. The index
    // counts within one side, so this port has index 0 even though it comes third in the joint
    // list.
    LPort* out = graph.addPort(node, "o", PortSide::East, 0);
    LPort* in0 = graph.addPort(node, "i0", PortSide::West, 0);
    LPort* in1 = graph.addPort(node, "i1", PortSide::West, 0);
    EXPECT_EQ(node->ports(), (std::vector<LPort*>{in0, in1, out}));
    EXPECT_EQ(in1->index, 1);
    EXPECT_EQ(out->index, 0);
}

TEST(GraphModel, NodeByIdFindsTheFirstAndRealNodesSkipDummies)
{
    LGraph graph;
    LNode* first = graph.addNode("x", 1, 1);
    graph.addNode("d", 0, 0, NodeKind::LongEdge);
    LNode* second = graph.addNode("x", 1, 1);
    // With a repeated id the first node wins here, whereas edges built from a payload attach to
    // the last one.
    EXPECT_EQ(graph.nodeById("x"), first);
    EXPECT_EQ(graph.nodeById("nope"), nullptr);
    EXPECT_EQ(graph.realNodes(), (std::vector<LNode*>{first, second}));
    // The index is the position among all nodes, dummies included, so the second real node has 2
    // and not 1.
    EXPECT_EQ(second->index, 2);
}

TEST(GraphModel, DirectionFlags)
{
    EXPECT_FALSE(isTransposed(Direction::Right));
    EXPECT_FALSE(isReversed(Direction::Right));
    EXPECT_TRUE(isReversed(Direction::Left));
    // The two flags are independent: Down only swaps the axes, Left only mirrors, Up does both and
    // Right neither.
    EXPECT_TRUE(isTransposed(Direction::Down));
    EXPECT_FALSE(isReversed(Direction::Down));
    EXPECT_TRUE(isTransposed(Direction::Up));
    EXPECT_TRUE(isReversed(Direction::Up));
    EXPECT_EQ(toText(Direction::Up), "UP");
    EXPECT_EQ(directionFromText("LEFT"), Direction::Left);
    // Parsing is case-sensitive, and unknown text throws rather than falling back to a default
    // direction.
    EXPECT_THROW(directionFromText("left"), std::invalid_argument);
}

TEST(GraphModel, OrderedMapOverwriteKeepsFirstPosition)
{
    OrderedMap<int> map;
    map.set("b", 1);
    map.set("a", 2);
    // Setting an existing key replaces the value in its old slot, so iteration follows the first
    // insertion of each key.
    map.set("b", 3);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.entries()[0], (std::pair<std::string, int>{"b", 3}));
    EXPECT_EQ(map.entries()[1].first, "a");
}

// One row of the resolution table: the two inputs that vary, then the strategies expected from
// them. Layering and crossing stay at their AUTO default.
struct ResolveCase {
    bool interactive;
    std::string cycle;
    std::string expectedCycle, expectedLayering, expectedCrossing;
};

TEST(LayoutOptions, ResolvedPinsOnlyExactAuto)
{
    const ResolveCase cases[] = {
        {false, "AUTO", "GREEDY", "NETWORK_SIMPLEX", "LAYER_SWEEP"},
        {true, "AUTO", "INTERACTIVE", "INTERACTIVE", "INTERACTIVE"},
        {true, "DEPTH_FIRST", "DEPTH_FIRST", "INTERACTIVE", "INTERACTIVE"},
        {false, "auto", "auto", "NETWORK_SIMPLEX", "LAYER_SWEEP"},
    };
    // Interactive mode fills only the strategies still at AUTO: the explicit DEPTH_FIRST in the
    // third row survives while the other two become INTERACTIVE. Lower-case "auto" is taken as an
    // ordinary name and passed on unchanged.
    for (const ResolveCase& c : cases) {
        LayoutOptions options;
        options.interactive = c.interactive;
        options.cycle_breaking_strategy = c.cycle;
        const LayoutOptions resolved = options.resolved();
        EXPECT_EQ(resolved.cycle_breaking_strategy, c.expectedCycle);
        EXPECT_EQ(resolved.layering_strategy, c.expectedLayering);
        EXPECT_EQ(resolved.crossing_strategy, c.expectedCrossing);
        EXPECT_EQ(resolved.placement_strategy, "BRANDES_KOEPF");
        EXPECT_EQ(resolved.edge_routing, "ORTHOGONAL");
        EXPECT_EQ(options.layering_strategy, "AUTO");  // the original is unchanged
        // Resolving twice must change nothing, so a caller may pass options that are already
        // resolved.
        EXPECT_EQ(resolved.resolved(), resolved);
    }
}

TEST(LayoutOptions, Defaults)
{
    // These values apply wherever a caller sets nothing, so changing one can move the boxes of
    // existing layouts.
    const LayoutOptions o;
    EXPECT_EQ(o.direction, Direction::Right);
    EXPECT_FALSE(o.interactive);
    EXPECT_EQ(o.spacing_node_node, 30.0);
    EXPECT_EQ(o.spacing_node_node_between_layers, 60.0);
    EXPECT_EQ(o.spacing_edge_edge, 10.0);
    EXPECT_EQ(o.spacing_edge_node, 12.0);
    EXPECT_EQ(o.padding_left, 24.0);
    EXPECT_EQ(o.padding_top, 24.0);
    EXPECT_EQ(o.thoroughness, 7);
}

}  // namespace
}  // namespace plexora::layout
