// Pipes follow the chosen style, point the way data flows and know their ends.

#include <QPainterPath>

#include "nodegraph/view/pipe_item.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

class PipeTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
        sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {400, 150});
        out = source->get_output(QStringLiteral("out"));
        in = sink->get_input(QStringLiteral("in"));
        out->connect_to(in);
        ASSERT_EQ(in->view()->connected_pipes().size(), 1);
        pipe = in->view()->connected_pipes().first();
    }

    BaseNode* source = nullptr;
    BaseNode* sink = nullptr;
    Port* out = nullptr;
    Port* in = nullptr;
    PipeItem* pipe = nullptr;
};

TEST_F(PipeTest, EachStyleRunsFromTheOutputCentreToTheInputCentre)
{
    struct Case {
        int style;
        QPainterPath::ElementType secondElement;
        int elements;
    };
    const Case cases[] = {
        {PipeLayoutEnum::STRAIGHT, QPainterPath::LineToElement, 2},
        {PipeLayoutEnum::ANGLE, QPainterPath::LineToElement, 4},
        {PipeLayoutEnum::CURVED, QPainterPath::CurveToElement, 4},
    };
    for (const Case& c : cases) {
        viewer->set_pipe_style(c.style);
        const QPainterPath path = pipe->path();
        ASSERT_EQ(path.elementCount(), c.elements) << "style " << c.style;
        EXPECT_EQ(path.elementAt(1).type, c.secondElement) << "style " << c.style;
        EXPECT_EQ(path.pointAtPercent(0.0), out->view()->sceneCenter()) << "style " << c.style;
        EXPECT_EQ(path.pointAtPercent(1.0), in->view()->sceneCenter()) << "style " << c.style;
    }
}

TEST_F(PipeTest, AnglePipesUseOnlyRightAngles)
{
    viewer->set_pipe_style(PipeLayoutEnum::ANGLE);
    const QPainterPath path = pipe->path();
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPointF a = path.elementAt(i - 1);
        const QPointF b = path.elementAt(i);
        EXPECT_TRUE(qFuzzyCompare(a.x(), b.x()) || qFuzzyCompare(a.y(), b.y())) << "segment " << i;
    }
}

TEST_F(PipeTest, NewPipesTakeTheViewersStyle)
{
    viewer->set_pipe_style(PipeLayoutEnum::STRAIGHT);
    Port* many = sink->get_input(QStringLiteral("many"));
    out->connect_to(many);
    EXPECT_EQ(many->view()->connected_pipes().first()->pipe_layout(), PipeLayoutEnum::STRAIGHT);
}

TEST_F(PipeTest, PortFromPosGivesTheNearOrTheFarEnd)
{
    const QPointF nearOutput = out->view()->sceneCenter() + QPointF(5, 0);
    EXPECT_EQ(pipe->port_from_pos(nearOutput), out->view());
    EXPECT_EQ(pipe->port_from_pos(nearOutput, true), in->view());
}

TEST_F(PipeTest, MovingANodeRedrawsItsPipes)
{
    sink->set_pos(500, 300);
    EXPECT_EQ(pipe->path().pointAtPercent(1.0), in->view()->sceneCenter());
}

TEST_F(PipeTest, StylingOverridesTheLookUntilReset)
{
    const QColor before = pipe->currentPen().color();
    pipe->set_pipe_styling(QColor(10, 200, 30, 200), 2.0, 1);
    EXPECT_TRUE(pipe->hasStyling());
    EXPECT_EQ(pipe->currentPen().color(), QColor(10, 200, 30, 200));
    EXPECT_EQ(pipe->currentPen().style(), Qt::DashLine);
    pipe->reset();
    EXPECT_FALSE(pipe->hasStyling());
    EXPECT_EQ(pipe->currentPen().color(), before);
}

TEST_F(PipeTest, TheHitAreaFollowsThePathWhenANodeMoves)
{
    const QPointF before = pipe->path().pointAtPercent(0.5);
    EXPECT_TRUE(viewer->itemsNear(before, NodeViewer::PipeKind, 4, 4).contains(pipe));
    sink->set_pos(400, 600);
    const QPointF after = pipe->path().pointAtPercent(0.5);
    ASSERT_GT(QLineF(before, after).length(), 50.0);
    EXPECT_TRUE(viewer->itemsNear(after, NodeViewer::PipeKind, 4, 4).contains(pipe));
    EXPECT_FALSE(viewer->itemsNear(before, NodeViewer::PipeKind, 4, 4).contains(pipe));
}

TEST_F(PipeTest, HiddenPortsHideTheirPipe)
{
    in->set_visible(false);
    EXPECT_FALSE(pipe->isVisible());
    in->set_visible(true);
    EXPECT_TRUE(pipe->isVisible());
}

} // namespace
} // namespace nodegraph::viewtest
