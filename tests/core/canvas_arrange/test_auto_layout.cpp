// The engine-backed auto-layout: one undo step, the graph's direction, the kept centre, upstream
// requests and which nodes a request lays out.

#include "arrange_fixture.hpp"

#include "nodegraph/view/port_item.hpp"

namespace plexora::arrange::test {
namespace {

namespace LayoutDirectionEnum = nodegraph::LayoutDirectionEnum;

// Centre of the rectangle around all the nodes, using the view's size and not just the positions.
// The null box takes over the first node's rectangle, so the origin is not counted in. With no
// nodes the result is the origin.
QPointF boxCenter(const std::vector<BaseNode*>& nodes)
{
    QRectF box;
    for (const BaseNode* node : nodes) {
        const QRectF rect(node->pos(), QSizeF(node->view()->width(), node->view()->height()));
        box = box.isNull() ? rect : box.united(rect);
    }
    return box.center();
}

TEST_F(ArrangeTest, LayingOutTwoHundredNodesIsOneUndoStepThatUndoRestoresCompletely)
{
    // Without this the graph's own default layout would run in place of the engine's.
    patchNodegraphAutoLayout();
    std::vector<BaseNode*> nodes;
    // A grid of 20 columns and 10 rows: node 25 has column 5 and row 1 and goes to (185, 53).
    for (int i = 0; i < 200; ++i)
        nodes.push_back(block((i % 20) * 37.0, (i / 20) * 53.0));
    // Builds a binary tree in which node i hangs from node (i - 1) / 2, with all four ports in
    // use. Node 5 joins "out" of node 2 to its "in", and node 6 joins "alt" of node 2 to its
    // "aux".
    for (int i = 1; i < 200; ++i)
        connect(nodes[(i - 1) / 2], i % 2 ? "out" : "alt", nodes[i], i % 3 ? "in" : "aux");
    const std::vector<QPointF> before = positions();
    // Creating nodes and pipes may have filled the stack, so the count is taken here. It is also
    // the zero-based index of the one command the layout should add.
    const int steps = undoCount();

    graph->auto_layout_nodes();
    const std::vector<QPointF> after = positions();

    ASSERT_EQ(undoCount(), steps + 1);
    EXPECT_EQ(graph->undo_stack()->text(steps), QString::fromUtf8(kUndoLabel));
    std::size_t moved = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        moved += before[i] != after[i];
    // Not all 200 are required to move, as a node may happen to land where it was.
    EXPECT_GT(moved, 150u);

    graph->undo_stack()->undo();
    EXPECT_EQ(positions(), before);
    graph->undo_stack()->redo();
    EXPECT_EQ(positions(), after);
}

// flowAlongX says which coordinate runs with the pipes; the port offsets are then measured along
// the other one.
struct DirectionCase {
    int layoutDirection;
    layout::Direction engineDirection;
    bool flowAlongX;
};

class DirectionTest : public ArrangeTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(DirectionTest, TheGraphsLayoutDirectionPicksTheFlowAxisAndThePortOffsets)
{
    const DirectionCase& c = GetParam();
    graph->set_layout_direction(c.layoutDirection);
    recordEngine();
    // Both nodes start on the same spot, so the gap measured later can come from the layout alone.
    BaseNode* a = block(0, 0);
    BaseNode* b = block(0, 0);
    connect(a, "out", b, "in");

    autoLayoutNodes(*graph, {});

    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].options.direction, c.engineDirection);
    const nodegraph::Port* aux = b->get_input(QStringLiteral("aux"));
    // Measured after the layout although the engine was told before it. Subtracting the node's
    // position makes the two comparable, since a port moves with its node.
    const QPointF centre = aux->view()->sceneCenter() - b->pos();
    const auto& spec = calls[0].nodes[1].input_ports.entries.at(1);
    EXPECT_EQ(spec.id, "aux");
    // With the flow along x the ports sit on the left and right sides, so an offset is a distance
    // down the side. With the flow along y it is a distance across.
    EXPECT_DOUBLE_EQ(*spec.offset, c.flowAlongX ? centre.y() : centre.x());

    // The distance from the far edge of a to the near edge of b, so the size of a has to be taken
    // off as well as its position.
    const double gap = c.flowAlongX ? b->pos().x() - (a->pos().x() + a->view()->width())
                                    : b->pos().y() - (a->pos().y() + a->view()->height());
    EXPECT_DOUBLE_EQ(gap, kSpacingBetweenLayers);
    // Across the flow the two nodes end up level.
    EXPECT_DOUBLE_EQ(c.flowAlongX ? b->pos().y() : b->pos().x(), c.flowAlongX ? a->pos().y() : a->pos().x());
}

INSTANTIATE_TEST_SUITE_P(Directions, DirectionTest,
                         ::testing::Values(DirectionCase{LayoutDirectionEnum::HORIZONTAL, layout::Direction::Right, true},
                                           DirectionCase{LayoutDirectionEnum::VERTICAL, layout::Direction::Down, false}));

TEST_F(ArrangeTest, TheEnginesPositionsAreShiftedSoTheGroupKeepsItsCentre)
{
    BaseNode* a = block(0, 0);
    BaseNode* b = block(0, 0);
    testing::setEngine([&](const auto&, const auto&, const auto&) {
        layout::LayoutResult result;
        // The boxes are equally wide, so the engine's group is centred at x = 118 plus half a
        // width, against half a width before. Everything moves by -118: 24 becomes -94 and 212
        // becomes 94. In y the shift is -24, which brings both back to 0.
        result.positions.set(a->id().toStdString(), {24.0, 24.0});
        result.positions.set(b->id().toStdString(), {212.0, 24.0});
        return result;
    });

    autoLayoutNodes(*graph, {});

    EXPECT_EQ(a->pos(), QPointF(-94.0, 0.0));
    EXPECT_EQ(b->pos(), QPointF(94.0, 0.0));
}

TEST_F(ArrangeTest, TheRealEngineKeepsTheCentreOfAScatteredGroup)
{
    std::vector<BaseNode*> nodes = {block(-300, 40), block(500, -120), block(90, 700), block(10, 10)};
    connect(nodes[0], "out", nodes[1], "in");
    connect(nodes[0], "alt", nodes[2], "aux");
    connect(nodes[2], "out", nodes[3], "in");
    const QPointF before = boxCenter(nodes);

    autoLayoutNodes(*graph, {});

    const QPointF after = boxCenter(nodes);
    // The shift is computed in floating point, so the centre is compared with a tiny tolerance
    // instead of exactly.
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);
}

TEST_F(ArrangeTest, AnUpstreamRequestHandsTheEngineEveryPipeReversedWithItsPortsExchanged)
{
    recordEngine();
    BaseNode* a = block(0, 0);
    BaseNode* b = block(300, 0);
    connect(a, "alt", b, "aux");

    nodegraph::AutoLayoutArgs args;
    args.down_stream = false;
    autoLayoutNodes(*graph, args);

    ASSERT_EQ(calls.size(), 1u);
    const std::string aId = a->id().toStdString();
    const std::string bId = b->id().toStdString();
    ASSERT_EQ(calls[0].edges.size(), 1u);
    const layout::EdgeInput& edge = calls[0].edges[0];
    // The id still spells the pipe the way it is drawn, from a to b, although the source and
    // target below are exchanged.
    EXPECT_EQ(edge.id, aId + ":alt->" + bId + ":aux");
    EXPECT_EQ(edge.source, bId);
    EXPECT_EQ(edge.target, aId);
    // Port 1 at the source is b's "aux" and port 1 at the target is a's "alt". For that to hold,
    // b's inputs have to be handed over as outputs and a's outputs as inputs.
    EXPECT_EQ(edge.source_port, 1);
    EXPECT_EQ(edge.target_port, 1);
    // The exchanged indices name the ports the pipe is attached to.
    EXPECT_EQ(calls[0].nodes[1].output_ports.entries.at(1).id, "aux");
    EXPECT_EQ(calls[0].nodes[0].input_ports.entries.at(1).id, "alt");
    EXPECT_FALSE(calls[0].options.interactive);
}

TEST_F(ArrangeTest, TheEngineIsNeverAskedToFollowTheCurrentDrawing)
{
    recordEngine();
    BaseNode* a = block(0, 0);
    BaseNode* b = block(300, 0);
    connect(a, "out", b, "in");
    // The second round starts from the drawing the first one left, so an already ordered graph is
    // covered as well as a fresh one.
    for (bool downStream : {true, false}) {
        nodegraph::AutoLayoutArgs args;
        args.down_stream = downStream;
        autoLayoutNodes(*graph, args);
    }
    ASSERT_EQ(calls.size(), 2u);
    for (const EngineCall& call : calls)
        EXPECT_FALSE(call.options.interactive);
}

struct FlowCase {
    bool downStream;
    bool madeSinkFirst;  ///< c, b, a made in that order and drawn right to left
};

class FlowTest : public ArrangeTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowTest, DownstreamLayersFollowThePipesAndUpstreamLayersRunAgainstThemHoweverTheNodesWereMade)
{
    // Drawn one way or the other along the pipes: the layout turns the chain round as needed.
    const bool backwards = GetParam().madeSinkFirst;
    // The order of these declarations is the order of creation. In the other case c and b stay
    // null until a exists, which gives a, b, c.
    BaseNode* c = backwards ? block(0, 0) : nullptr;
    BaseNode* b = backwards ? block(300, 0) : nullptr;
    BaseNode* a = block(backwards ? 600 : 0, 0);
    if (!backwards) {
        b = block(300, 0);
        c = block(600, 0);
    }
    connect(a, "out", b, "in");
    connect(b, "out", c, "in");

    nodegraph::AutoLayoutArgs args;
    args.down_stream = GetParam().downStream;
    autoLayoutNodes(*graph, args);

    // With the sink made first, a starts at 600 and c at 0, so a downstream layout has to turn the
    // chain round completely. An upstream one starts from that order and must keep it.
    if (GetParam().downStream) {
        EXPECT_LT(a->pos().x(), b->pos().x());
        EXPECT_LT(b->pos().x(), c->pos().x());
    } else {
        EXPECT_GT(a->pos().x(), b->pos().x());
        EXPECT_GT(b->pos().x(), c->pos().x());
    }
}

// Each flow direction is paired with each creation order.
INSTANTIATE_TEST_SUITE_P(Flows, FlowTest,
                         ::testing::Values(FlowCase{true, false}, FlowCase{false, false}, FlowCase{true, true},
                                           FlowCase{false, true}));

TEST_F(ArrangeTest, AnEmptyRequestChangesNothingAndRecordsNoUndoStep)
{
    recordEngine();
    block(0, 0);
    block(50, 50);
    const auto before = positions();
    const int steps = undoCount();

    nodegraph::AutoLayoutArgs args;
    // A list that is given but empty asks for no nodes at all, whereas leaving the list unset asks
    // for every node in the graph.
    args.nodes = std::vector<BaseNode*>{};
    autoLayoutNodes(*graph, args);

    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(undoCount(), steps);
    EXPECT_EQ(positions(), before);
}

TEST_F(ArrangeTest, OnlyTheRequestedNodesAreLaidOutAndPipesToOthersAreLeftOut)
{
    recordEngine();
    BaseNode* a = block(0, 0);
    BaseNode* b = block(400, 0);
    BaseNode* outside = block(900, 300);
    // The three pipes form a ring through the outside node. Two of them touch it and are dropped,
    // which leaves the engine a plain chain from a to b.
    connect(a, "out", b, "in");
    connect(b, "out", outside, "in");
    connect(outside, "out", a, "aux");

    nodegraph::AutoLayoutArgs args;
    args.nodes = std::vector<BaseNode*>{a, b};
    autoLayoutNodes(*graph, args);

    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].nodes.size(), 2u);
    EXPECT_EQ(calls[0].nodes[0].id, a->id().toStdString());
    EXPECT_EQ(calls[0].nodes[1].id, b->id().toStdString());
    ASSERT_EQ(calls[0].edges.size(), 1u);
    EXPECT_EQ(calls[0].edges[0].target, b->id().toStdString());
    // A node left out of the request keeps its exact position, even though it is connected to both
    // nodes that were laid out.
    EXPECT_EQ(outside->pos(), QPointF(900, 300));
}

TEST_F(ArrangeTest, WithoutANodeListEveryNodeOfTheGraphIsLaidOut)
{
    recordEngine();
    const std::vector<BaseNode*> nodes = {block(0, 0), block(10, 10), block(20, 20)};

    // Runs with the default hook first and with the adapter installed second. The recorder should
    // see just the second call, and with all three nodes in graph order.
    graph->auto_layout_nodes();
    patchNodegraphAutoLayout();
    graph->auto_layout_nodes();

    ASSERT_EQ(calls.size(), 1u) << "only the installed adapter calls the engine";
    ASSERT_EQ(calls[0].nodes.size(), nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(calls[0].nodes[i].id, nodes[i]->id().toStdString());
}

} // namespace
} // namespace plexora::arrange::test
