// The pipe painter: pipes with a valid stored route are drawn along it from the live port centres;
// every other pipe keeps the framework's own path.

#include <gtest/gtest.h>

#include "core/wire_paths/pipe_painter.hpp"
#include "core/wire_paths/route_store.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QPainterPath>

#include <memory>
#include <vector>

namespace plexora::wires::test {
namespace {

using nodegraph::BaseNode;
using nodegraph::PipeItem;

// The smallest node that can be wired: one input and one output, looked up by the names "in" and
// "out", so two of them joined give exactly one pipe.
class WireNode : public BaseNode {
public:
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("test.wires"), QStringLiteral("Wire"), QStringLiteral("WireNode")};
    }
    WireNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_output(QStringLiteral("out"));
    }
};

std::vector<QPointF> pathPoints(const QPainterPath& path)
{
    std::vector<QPointF> points;
    // Straight segments add one element each, so a drawn route compares point by point. A cubic
    // curve adds its control points as elements too.
    for (int i = 0; i < path.elementCount(); ++i)
        points.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    return points;
}

QPointF centre(const nodegraph::PortItem* port) { return port->sceneCenter(); }

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook and the store are shared by the whole process, so both are reset before and
        // after each test; a patch or route left behind would change the next test's drawing.
        PipeItem::hooks().drawPath.restoreDefault();
        store().clear();
        graph = std::make_unique<nodegraph::NodeGraph>();
        graph->register_node<WireNode>();
        a = graph->create_node(WireNode::nodeType().type(), {}, false, QPointF(0, 0));
        b = graph->create_node(WireNode::nodeType().type(), {}, false, QPointF(400, 200));
        a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
        out = a->get_output(QStringLiteral("out"))->view();
        in = b->get_input(QStringLiteral("in"))->view();
        ASSERT_EQ(out->connected_pipes().size(), 1);
        pipe = out->connected_pipes().front();
        // Drawn before any test installs the patch, so frameworkPath is the baseline for the tests
        // where the framework must do the drawing.
        pipe->redraw();
        frameworkPath = pipe->path();
    }
    void TearDown() override
    {
        graph.reset();
        store().clear();
        PipeItem::hooks().drawPath.restoreDefault();
    }

    // Records the nodes' positions at the time of the call along with the points. Later lookups
    // compare against these, so call it before moving a node.
    void storeRoute(std::vector<Point> points)
    {
        const auto key = pipeLookupKey(*pipe);
        ASSERT_TRUE(key.has_value());
        store().put(*key, std::move(points), nodeItemPos(a->view()), nodeItemPos(b->view()));
    }

    std::unique_ptr<nodegraph::NodeGraph> graph;
    // The raw pointers below belong to objects owned by the graph and are dead once TearDown
    // resets it.
    BaseNode* a = nullptr;
    BaseNode* b = nullptr;
    nodegraph::PortItem* out = nullptr;
    nodegraph::PortItem* in = nullptr;
    PipeItem* pipe = nullptr;
    QPainterPath frameworkPath;
};

TEST_F(PainterTest, APipesKeyNamesItsOutputSideFirst)
{
    const auto key = pipeLookupKey(*pipe);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, pipeKey(a->id().toStdString(), "out", b->id().toStdString(), "in"));
}

TEST_F(PainterTest, AStoredRouteIsDrawnFromTheLivePortCentresThroughItsInnerPoints)
{
    patchWirePaths();
    // The stored first and last points give way to the live port centres; only (50, 0) and (50,
    // 80) survive from the route.
    storeRoute({{0, 0}, {50, 0}, {50, 80}, {100, 80}});

    pipe->redraw();

    const std::vector<QPointF> expected = {centre(out), {50, 0}, {50, 80}, centre(in)};
    EXPECT_EQ(pathPoints(pipe->path()), expected);
    EXPECT_TRUE(pipe->isVisible());
}

TEST_F(PainterTest, RepeatedPointsAndAFinalPointOnTheEndPortAreNotDrawnAgain)
{
    patchWirePaths();
    const QPointF end = centre(in);
    // Six points become four: (50.04, 0.05) counts as a repeat of (50, 0), the last stored point
    // gives way to the port, and the point 0.04 and 0.03 away from the port already counts as the
    // end, so the centre is not added.
    storeRoute({{0, 0}, {50, 0}, {50.04, 0.05}, {50, 80}, {end.x() + 0.04, end.y() - 0.03}, {999, 999}});

    pipe->redraw();

    const std::vector<QPointF> expected = {centre(out), {50, 0}, {50, 80}, {end.x() + 0.04, end.y() - 0.03}};
    EXPECT_EQ(pathPoints(pipe->path()), expected);
}

TEST_F(PainterTest, ATwoPointRouteIsOneStraightSegmentBetweenThePorts)
{
    patchWirePaths();
    storeRoute({{-500, -500}, {700, 700}});

    pipe->redraw();

    EXPECT_EQ(pathPoints(pipe->path()), (std::vector<QPointF>{centre(out), centre(in)}));
}

TEST_F(PainterTest, APipeWithoutARouteKeepsTheFrameworksPath)
{
    patchWirePaths();
    pipe->redraw();
    EXPECT_EQ(pipe->path(), frameworkPath);
}

TEST_F(PainterTest, InstallingTwiceKeepsTheFrameworksPainterForHandOvers)
{
    // The second call must not take the patch for the framework's painter, or a pipe without a
    // route would be handed back to the patch itself.
    patchWirePaths();
    patchWirePaths();
    EXPECT_TRUE(PipeItem::hooks().drawPath.hasMark(kPatchedMark));
    pipe->redraw();
    EXPECT_EQ(pipe->path(), frameworkPath);
}

TEST_F(PainterTest, ADraggedPipeIsDrawnByTheFrameworkWithoutALookup)
{
    patchWirePaths();
    const auto key = pipeLookupKey(*pipe);
    ASSERT_TRUE(key.has_value());
    // The start position (-999, -999) does not match the node, so this route is stale from the
    // outset and the first lookup drops it.
    store().put(*key, {{0, 0}, {50, 0}, {50, 80}, {100, 80}}, {-999, -999}, nodeItemPos(b->view()));

    pipe->draw_path(out, nullptr, QPointF(300, 300));

    EXPECT_EQ(pathPoints(pipe->path()).back(), QPointF(300, 300));
    EXPECT_EQ(store().routes().size(), 1u) << "a stale route is only noticed by a lookup";
    pipe->redraw();
    EXPECT_TRUE(store().routes().empty());
}

struct MoveCase {
    double dx;
    double dy;
    bool routeHolds;
};

class MoveTest : public PainterTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, ARouteHoldsWhileBothEndsStayWithinTheTolerance)
{
    patchWirePaths();
    storeRoute({{0, 0}, {50, 0}, {50, 80}, {100, 80}});
    const QPointF home = b->pos();

    b->set_pos(home.x() + GetParam().dx, home.y() + GetParam().dy);
    pipe->redraw();

    const auto points = pathPoints(pipe->path());
    // The second point is checked as well because a path of one cubic curve also has four
    // elements.
    const bool routed = points.size() == 4 && points[1] == QPointF(50, 0);
    EXPECT_EQ(routed, GetParam().routeHolds);
    EXPECT_EQ(store().routes().size(), GetParam().routeHolds ? 1u : 0u);

    // Back at the recorded position the route would match again, but the redraw at the moved
    // position has already removed it from the store.
    b->set_pos(home.x(), home.y());
    pipe->redraw();
    EXPECT_EQ(pathPoints(pipe->path()).size() == 4 && pathPoints(pipe->path())[1] == QPointF(50, 0),
              GetParam().routeHolds)
        << "a dropped route does not come back";
}

// The limit is 0.75 on each axis, inclusive. The first case moves about 1.06 along the diagonal
// and still holds, so the axes are judged separately.
INSTANTIATE_TEST_SUITE_P(Moves, MoveTest,
                         ::testing::Values(MoveCase{0.75, 0.75, true}, MoveCase{-0.75, 0.0, true},
                                           MoveCase{0.76, 0.0, false}, MoveCase{0.0, -0.76, false}));

TEST_F(PainterTest, AHiddenEndHidesThePipeAndLeavesItsPath)
{
    patchWirePaths();
    storeRoute({{0, 0}, {50, 0}, {50, 80}, {100, 80}});
    // A hidden end is handled before the route is used: the path from SetUp stays and the stored
    // route is not dropped.
    b->view()->setVisible(false);

    pipe->redraw();

    EXPECT_FALSE(pipe->isVisible());
    EXPECT_EQ(pipe->path(), frameworkPath);
    EXPECT_EQ(store().routes().size(), 1u);
}

TEST_F(PainterTest, APortWithoutANameHasNoKeyAndIsDrawnByTheFramework)
{
    patchWirePaths();
    storeRoute({{0, 0}, {50, 0}, {50, 80}, {100, 80}});
    // The route stays in the store under the old key, but without a key no lookup can reach it.
    in->set_name(QString());

    EXPECT_FALSE(pipeLookupKey(*pipe).has_value());
    pipe->redraw();
    EXPECT_EQ(pipe->path(), frameworkPath);
}

TEST(NodeItemPos, IsTheItemsPositionOrTheOriginWithoutAnItem)
{
    nodegraph::NodeItem item;
    item.set_xy_pos(QPointF(12.5, -3.0));
    EXPECT_EQ(nodeItemPos(&item), (Point{12.5, -3.0}));
    EXPECT_EQ(nodeItemPos(nullptr), (Point{0.0, 0.0}));
}

} // namespace
} // namespace plexora::wires::test
