// Reading the canvas for the engine: node sizes, port offsets, the pipes between laid-out nodes
// and the centre of a group of boxes.

#include "arrange_fixture.hpp"

#include "core/canvas_arrange/canvas_reading.hpp"

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/port_item.hpp"

namespace plexora::arrange::test {
namespace {

using nodegraph::Port;

TEST_F(ArrangeTest, ANodeIsMeasuredByItsView)
{
    BaseNode* a = block(0, 0);
    a->view()->set_width(222.0);
    a->view()->set_height(77.0);
    EXPECT_EQ(nodeSize(*a), std::make_pair(222.0, 77.0));
}

// With a horizontal layout the offset runs down the node, so a centre 10 below the corner gives
// 10. With a vertical one it runs across, so 5 right of the corner gives 5.
struct OffsetCase {
    bool horizontal;
    double expected;
};

class PortOffsetTest : public ArrangeTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(PortOffsetTest, APortsOffsetIsItsCentreAlongTheCrossAxis)
{
    BaseNode* a = block(100, 200);
    Port* in = a->get_input(QStringLiteral("in"));
    // Centre 5 right of and 10 below the node's corner.
    const QRectF rect = in->view()->boundingRect();
    // The node's corner is at (100, 200), so the port's centre belongs at (105, 210). Half the
    // port's size is taken off because setPos places its origin, not its centre.
    const QPointF corner = QPointF(105, 210) - QPointF(rect.width() / 2, rect.height() / 2);
    // setPos expects parent coordinates, hence the mapping from the scene point.
    in->view()->setPos(in->view()->parentItem()->mapFromScene(corner));

    const auto specs = portSpecs(*a, a->input_ports(), GetParam().horizontal);

    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].id, "in");
    EXPECT_NEAR(*specs[0].offset, GetParam().expected, 1e-9);
    EXPECT_EQ(specs[1].id, "aux");
}

INSTANTIATE_TEST_SUITE_P(Axes, PortOffsetTest, ::testing::Values(OffsetCase{true, 10.0}, OffsetCase{false, 5.0}));

TEST_F(ArrangeTest, EachPipeBetweenLaidOutNodesBecomesOneRecordInPortOrder)
{
    BaseNode* a = block(0, 0);
    BaseNode* b = block(0, 0);
    BaseNode* c = block(0, 0);
    // Connected before "out" yet expected as the second record, which shows that the order comes
    // from the ports and not from the time of connecting.
    connect(a, "alt", b, "aux");
    connect(a, "out", b, "in");
    // Node c is not passed to collectEdges, so this pipe has to be missing from the result.
    connect(b, "out", c, "in");
    const std::string aId = a->id().toStdString();
    const std::string bId = b->id().toStdString();

    const auto records = collectEdges({a, b});

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, aId + ":out->" + bId + ":in");
    const EdgeRecord& alt = records[1];
    EXPECT_EQ(alt.id, aId + ":alt->" + bId + ":aux");
    EXPECT_EQ(alt.source, aId);
    EXPECT_EQ(alt.target, bId);
    // Port indices count from 0 within their own side: "out" is 0 and "alt" is 1, "in" is 0 and
    // "aux" is 1.
    EXPECT_EQ(alt.source_port, 1);
    EXPECT_EQ(alt.target_port, 1);
    EXPECT_EQ(alt.source_port_name, "alt");
    EXPECT_EQ(alt.target_port_name, "aux");
}

TEST_F(ArrangeTest, APipeReportedTwiceIsOneRecordAndAnUnlistedInputCountsAsTheFirst)
{
    BaseNode* a = block(0, 0);
    BaseNode* b = block(0, 0);
    connect(a, "out", b, "aux");
    auto& slot = Port::hooks().connectedPorts;
    slot.replace([&](const Port& port) {
        // Starts from the real connections, so only the two extra entries for "out" differ from
        // normal behaviour.
        std::vector<Port*> ports = slot.builtin()(port);
        if (port.name() == QStringLiteral("out") && !ports.empty()) {
            ports.push_back(ports.front());
            // An output port, so it cannot be found among b's inputs, and its index falls back to
            // 0.
            ports.push_back(b->get_output(QStringLiteral("alt")));
        }
        return ports;
    });

    const auto records = collectEdges({a, b});
    // The replacement refers to locals of this test, so it has to be gone before they are.
    slot.restoreDefault();

    // Three ports were reported for "out": the repeated one collapses, which leaves "aux" and
    // "alt".
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].target_port, 1);
    EXPECT_EQ(records[1].target_port_name, "alt");
    EXPECT_EQ(records[1].target_port, 0);
}

TEST_F(ArrangeTest, TheCentreOfAGroupIsTheCentreOfItsBoxes)
{
    BaseNode* a = block(0, 0);
    BaseNode* b = block(0, 0);
    a->view()->set_width(100);
    a->view()->set_height(50);
    b->view()->set_width(60);
    b->view()->set_height(40);
    a->set_pos(10, 0);
    b->set_pos(200, 80);

    // The boxes span 10 to 260 across and 0 to 120 down, which gives (135, 60). Averaging the two
    // box centres would give (145, 62.5) instead.
    EXPECT_EQ(nodesCenter({a, b}), std::make_pair(135.0, 60.0));
    EXPECT_EQ(nodesCenter({}), std::make_pair(0.0, 0.0));
    layout::PositionMap placed;
    placed.set(b->id().toStdString(), {0.0, 0.0});
    // Node a has no entry in the map and is skipped, so the centre is that of b's 60 by 40 box at
    // the origin. With no placed node at all the result is (0, 0).
    EXPECT_EQ(positionsCenter({a, b}, placed), std::make_pair(30.0, 20.0));
    EXPECT_EQ(positionsCenter({a}, placed), std::make_pair(0.0, 0.0));
}

} // namespace
} // namespace plexora::arrange::test
