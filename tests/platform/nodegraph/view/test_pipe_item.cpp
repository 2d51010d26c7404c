// Pipes follow the chosen style, point the way data flows (off other nodes' bodies), lie below the
// nodes and know their ends.

#include <QGraphicsScene>
#include <QPainterPath>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

#include "nodegraph/view/pipe_item.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

// Checks the course of pipes between connected ports and the placement of their direction arrows.
// The fixture connects one source to one sink for the simple tests, while the arrow tests build
// further nodes, up to a few hundred, to put bodies in the way. A path follows at once when a node
// moves or the style changes, but arrows are placed later, so tests that edit the graph run the
// event loop before reading direction_pointer. An arrow is either three points with the tip first
// or empty when the pipe has no free place for it.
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
        // Fatal because first() needs a non-empty list; a fatal failure in SetUp also keeps the
        // test body from running with a null pipe.
        ASSERT_EQ(in->view()->connected_pipes().size(), 1);
        pipe = in->view()->connected_pipes().first();
    }

    // Plain pointers that the fixture does not delete. They refer to the graph as it was set up,
    // so a test that loads a session looks its nodes up again by name.
    BaseNode* source = nullptr;
    BaseNode* sink = nullptr;
    Port* out = nullptr;
    Port* in = nullptr;
    PipeItem* pipe = nullptr;
};

// How far `point` is from the drawn path (sampled finely enough for a few scene units).
double distanceToPath(const QPainterPath& path, const QPointF& point)
{
    // Starts above any distance met here. The result is an upper estimate, off by at most half the
    // sample spacing: a straight pipe of 3800 units is sampled every 1.9, so a point exactly on it
    // reads as 0.95 away at worst, just under the 1.0 the tests allow.
    double best = 1e9;
    for (int i = 0; i <= 2000; ++i)
        best = std::min(best, QLineF(path.pointAtPercent(i / 2000.0), point).length());
    return best;
}

QPointF centreOf(const QPolygonF& arrow)
{
    // Needs three points, so callers check the size or rule out an empty arrow first.
    return (arrow[0] + arrow[1] + arrow[2]) / 3.0;
}

// On a node's body or so close beside it (its ports) that it reads as the node's own.
bool onAnyNode(const NodeGraph& graph, const QPolygonF& arrow)
{
    // The body grows by 10 on each side, so one spanning 0 to 100 counts as -10 to 110. The arrow
    // is taken by its bounding rectangle, which makes the test slightly stricter than its real
    // outline.
    for (BaseNode* node : graph.all_nodes())
        if (node->view()->sceneBoundingRect().adjusted(-10, -10, 10, 10).intersects(arrow.boundingRect()))
            return true;
    return false;
}

TEST_F(PipeTest, TheArrowMovesAlongThePipeOffNodesItRunsUnderAndPointsDownstream)
{
    // A straight pipe makes the middle predictable from the two port centres, before the pipe
    // exists.
    viewer->set_pipe_style(PipeLayoutEnum::STRAIGHT);
    BaseNode* left = make(SourceNode::nodeType(), QStringLiteral("left"), {0, 600});
    BaseNode* right = make(SinkNode::nodeType(), QStringLiteral("right"), {1400, 600});
    Port* from = left->get_output(QStringLiteral("out"));
    Port* to = right->get_input(QStringLiteral("in"));
    const QPointF a = from->view()->sceneCenter();
    const QPointF b = to->view()->sceneCenter();
    // An unrelated node right over the middle of where the pipe will run.
    BaseNode* across = make(SinkNode::nodeType(), QStringLiteral("across"), {0, 0});
    const QRectF size = across->view()->sceneBoundingRect();
    // set_pos takes the top left corner, so half the size is taken off to centre the node. For
    // ends at x = 100 and 1400 and a node 160 wide, the left edge goes to 750 - 80 = 670.
    across->set_pos((a.x() + b.x()) / 2.0 - size.width() / 2.0, a.y() - size.height() / 2.0);
    from->connect_to(to);
    PipeItem* long_ = to->view()->connected_pipes().first();
    QApplication::processEvents(); // the arrow is placed once the event loop turns

    const QPolygonF arrow = long_->direction_pointer();
    ASSERT_EQ(arrow.size(), 3);
    EXPECT_FALSE(onAnyNode(*graph, arrow)) << "the arrow sits on or beside a node";
    EXPECT_LT(distanceToPath(long_->path(), centreOf(arrow)), 1.0) << "the arrow left its pipe";
    // The source is on the left, so downstream means a larger x, and the tip, corner 0, must lie
    // ahead of the arrow's centre.
    EXPECT_GT(arrow[0].x(), centreOf(arrow).x()) << "the tip points downstream";
    EXPECT_LT(long_->zValue(), across->view()->zValue()) << "pipes lie below the nodes";

    // A node dragged onto the arrow pushes it off.
    BaseNode* dropped = make(SinkNode::nodeType(), QStringLiteral("dropped"), {600, 1000});
    // Brings both the node and the arrow into the viewport, so that the drag starts and ends at
    // points the view shows.
    viewer->fitInView(QRectF(-100, -100, 1800, 1400), Qt::KeepAspectRatio);
    const QPointF oldArrow = centreOf(long_->direction_pointer());
    const QPointF grip = dropped->view()->sceneBoundingRect().center();
    drag(viewPos(grip), viewPos(oldArrow));
    QApplication::processEvents();
    // Without this the following checks could pass merely because the drop missed the arrow.
    ASSERT_TRUE(dropped->view()->sceneBoundingRect().contains(oldArrow)) << "the drop covers the old arrow";
    ASSERT_EQ(long_->direction_pointer().size(), 3);
    EXPECT_FALSE(onAnyNode(*graph, long_->direction_pointer()));
    EXPECT_LT(distanceToPath(long_->path(), centreOf(long_->direction_pointer())), 1.0);

    // A pipe that runs under a node all along has no arrow.
    BaseNode* near = make(SinkNode::nodeType(), QStringLiteral("near"), {420, 600});
    // The same output now feeds a second pipe, and at x = 420 its sink is close enough for one
    // node to cover the whole of it.
    from->connect_to(near->get_input(QStringLiteral("many")));
    PipeItem* short_ = near->get_input(QStringLiteral("many"))->view()->connected_pipes().first();
    QApplication::processEvents();
    ASSERT_EQ(short_->direction_pointer().size(), 3) << "uncovered, the short pipe has its arrow";
    // The long name is what makes the node wide, since the title sets a minimum width.
    BaseNode* cover = make(SinkNode::nodeType(), QStringLiteral("a node wide enough to cover the whole short pipe"), {0, 0});
    const QRectF coverRect = cover->view()->sceneBoundingRect();
    const QRectF pipeRect = short_->path().boundingRect();
    // Centred over the pipe, the cover must reach at least 10 units past both ends, the same
    // margin onAnyNode uses.
    ASSERT_GT(coverRect.width(), pipeRect.width() + 20.0);
    cover->set_pos(pipeRect.center().x() - coverRect.width() / 2.0, pipeRect.center().y() - coverRect.height() / 2.0);
    // Only the cover has moved and neither end of the pipe has, so the test asks for the redraw
    // itself.
    short_->redraw();
    QApplication::processEvents();
    EXPECT_TRUE(short_->direction_pointer().isEmpty());
}

TEST_F(PipeTest, InALargeGraphTheArrowStillMovesOffTheNodesItsPipeRunsUnder)
{
    // Nodes all around, so the bodies lie in many places: the pipes run in the middle of them,
    // each under a node of its own, wider than it is tall and taller than it is wide.
    viewer->set_pipe_style(PipeLayoutEnum::STRAIGHT);
    for (int row = 0; row < 12; ++row) {
        for (int column = 0; column < 30; ++column) {
            const double x = -6000.0 + column * 400.0;
            const double y = -3000.0 + row * 500.0;
            // Leaves a clearing in the middle: columns 9 to 21 (x from -2400 to 2400) in rows 4 to
            // 8 (y from -1000 to 1000) are skipped, 65 of 360 places, so 295 nodes surround the
            // pipes.
            if (std::abs(x) < 2500.0 && std::abs(y) < 1200.0)
                continue;
            make(SinkNode::nodeType(), QStringLiteral("around %1 %2").arg(row).arg(column), {x, y});
        }
    }
    // One pipe runs level and the other steeply down, so the arrow has to get past the node's
    // width in one case and its height in the other.
    const QPointF ends[][2] = {{{-2000, -900}, {1800, -900}}, {{-300, -1000}, {-300, 1000}}};
    std::vector<PipeItem*> pipes;
    for (const auto& [start, end] : ends) {
        BaseNode* from = make(SourceNode::nodeType(), QStringLiteral("from"), start);
        BaseNode* to = make(SinkNode::nodeType(), QStringLiteral("to"), end);
        from->get_output(QStringLiteral("out"))->connect_to(to->get_input(QStringLiteral("in")));
        PipeItem* pipe = to->get_input(QStringLiteral("in"))->view()->connected_pipes().first();
        BaseNode* across = make(SinkNode::nodeType(), QStringLiteral("across"), {0, 0});
        const QRectF size = across->view()->sceneBoundingRect();
        // Taken from the drawn path, since here the pipe is connected before the node is laid
        // across it; the redraw below then takes that node into account.
        const QPointF middle = pipe->path().pointAtPercent(0.5);
        across->set_pos(middle.x() - size.width() / 2.0, middle.y() - size.height() / 2.0);
        pipe->redraw();
        pipes.push_back(pipe);
    }
    // Both pipes wait for this one turn, so their arrows are placed with all the nodes already
    // where they belong.
    QApplication::processEvents();
    for (PipeItem* pipe : pipes) {
        const QPolygonF arrow = pipe->direction_pointer();
        ASSERT_EQ(arrow.size(), 3);
        EXPECT_FALSE(onAnyNode(*graph, arrow)) << "the arrow sits on or beside a node";
        EXPECT_LT(distanceToPath(pipe->path(), centreOf(arrow)), 1.0) << "the arrow left its pipe";
    }
}

TEST_F(PipeTest, ArrowsOfPipesEditedOnALargeGraphLandWhereAPlacementFromEveryBodyPutsThem)
{
    // Rows of nodes, each pipe running from a source to a sink two places on, over the middle of
    // the node between them: every arrow moves off a body.
    viewer->set_pipe_style(PipeLayoutEnum::STRAIGHT);
    constexpr int kRows = 16;
    constexpr int kColumns = 24;
    std::vector<std::vector<BaseNode*>> nodes(kRows);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const NodeType type = column % 3 == 0 ? SourceNode::nodeType() : SinkNode::nodeType();
            // Columns repeat as source, sink, sink, and the first sink of each three is shifted
            // right by 75: the first three columns start at 0, 335 and 520.
            const double x = column * 260.0 + (column % 3 == 1 ? 75.0 : 0.0);
            nodes[row].push_back(make(type, QStringLiteral("n %1 %2").arg(row).arg(column), {x, row * 220.0}));
        }
        // Links columns 0 to 2, 3 to 5 and so on up to 21 to 23, which gives 8 pipes a row and 128
        // in all.
        for (int column = 0; column + 2 < kColumns; column += 3)
            nodes[row][column]->get_output(QStringLiteral("out"))->connect_to(nodes[row][column + 2]->get_input(QStringLiteral("in")));
    }
    const auto pipesOf = [](const BaseNode* node) {
        QList<PipeItem*> pipes;
        // Both sides are searched, because the moves below edit a source in some cases and a sink
        // in another.
        for (const std::vector<Port*>& ports : {node->input_ports(), node->output_ports()})
            for (const Port* port : ports)
                pipes += port->view()->connected_pipes();
        return pipes;
    };
    // Gathered from input ports alone, so a pipe is not listed a second time through its output.
    QList<PipeItem*> allPipes;
    for (const std::vector<BaseNode*>& row : nodes)
        for (const BaseNode* node : row)
            for (const Port* port : node->input_ports())
                allPipes += port->view()->connected_pipes();
    // A view of a few of the nodes, as when editing: the scene keeps its tree index.
    viewer->fitInView(QRectF(500, 600, 1400, 900), Qt::KeepAspectRatio);
    paintUntilSettled();
    ASSERT_EQ(viewer->scene()->itemIndexMethod(), QGraphicsScene::BspTreeIndex);

    // Where the middle of the pipe from `node`'s output lies over the centre of `over`, once
    // `node` moves there.
    const auto middleOver = [](const BaseNode* node, const BaseNode* over) {
        const PipeItem* pipe = node->get_output(QStringLiteral("out"))->view()->connected_pipes().first();
        const QPointF out = pipe->output_port()->sceneCenter();
        const QPointF in = pipe->input_port()->sceneCenter();
        // Moving the node by d moves only the output end, and so the middle by d / 2; putting the
        // middle on centre c needs d = 2c - in - out. With out at 100, in at 500 and c at 900, d
        // is 1200: the output lands on 1800 - 500 = 1300, and the middle of 1300 and 500 is 900.
        return node->view()->scenePos() + 2.0 * over->view()->sceneBoundingRect().center() - in - out;
    };
    struct Move {
        const char* what;
        BaseNode* node;
        QPointF to;
    };
    constexpr double kArrowSize = 5.0;
    // The targets are worked out here, before the first move. The three moves involve different
    // pipes, so an earlier one does not upset a later target.
    const Move moves[] = {
        {"a source nudged", nodes[4][3], nodes[4][3]->view()->scenePos() + QPointF(30, 40)},
        {"a sink moved down a little", nodes[7][5], nodes[7][5]->view()->scenePos() + QPointF(-20, 30)},
        {"a source whose pipe's middle a far node then covers", nodes[2][0], middleOver(nodes[2][0], nodes[12][20])},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.what);
        move.node->set_pos(move.to.x(), move.to.y());
        QApplication::processEvents(); // a few arrows placed, near their pipes
        const QList<PipeItem*> edited = pipesOf(move.node);
        ASSERT_FALSE(edited.isEmpty());
        // Copies of the arrows placed after the small edit, in the order of `edited`, to be held
        // against those from the full redraw.
        std::vector<QPolygonF> arrows;
        bool movedOff = false;
        for (const PipeItem* pipe : edited) {
            arrows.push_back(pipe->direction_pointer());
            // A missing arrow counts as moved. Testing for it first also keeps centreOf from
            // indexing an empty polygon.
            movedOff = movedOff || arrows.back().isEmpty()
                || QLineF(centreOf(arrows.back()), pipe->path().pointAtPercent(0.5)).length() > kArrowSize;
        }
        // Guards the comparison: if the arrows simply sat in the middle of their pipes, both ways
        // of placing them would agree without considering a body.
        EXPECT_TRUE(movedOff) << "a body covers the middle of a pipe edited";

        // All redrawn at once, the arrows are placed as after a load: among every body.
        for (PipeItem* pipe : allPipes)
            pipe->redraw();
        QApplication::processEvents();
        // Compared point by point with no tolerance, as the two placements have to give the same
        // arrow and not just a similar one.
        for (qsizetype i = 0; i < edited.size(); ++i)
            EXPECT_EQ(edited[i]->direction_pointer(), arrows[static_cast<std::size_t>(i)]) << "pipe " << i;
    }
    // The far node does cover the middle of that pipe: its arrow is elsewhere or gone.
    const PipeItem* long_ = nodes[2][0]->get_output(QStringLiteral("out"))->view()->connected_pipes().first();
    const QRectF far = nodes[12][20]->view()->sceneBoundingRect();
    // Confirms that middleOver did its work; otherwise an arrow clear of the far node would prove
    // nothing.
    ASSERT_TRUE(far.contains(long_->path().pointAtPercent(0.5)));
    EXPECT_TRUE(long_->direction_pointer().isEmpty() || !far.intersects(long_->direction_pointer().boundingRect()));
}

TEST_F(PipeTest, EachStyleRunsFromTheOutputCentreToTheInputCentre)
{
    struct Case {
        int style;
        QPainterPath::ElementType secondElement;
        int elements;
    };
    // A cubic curve takes three path elements, so a move and one curve make 4, as do a move and
    // the three lines of the angled style. The count cannot tell these two apart, which is why the
    // second element's type is checked too.
    const Case cases[] = {
        {PipeLayoutEnum::STRAIGHT, QPainterPath::LineToElement, 2},
        {PipeLayoutEnum::ANGLE, QPainterPath::LineToElement, 4},
        {PipeLayoutEnum::CURVED, QPainterPath::CurveToElement, 4},
    };
    for (const Case& c : cases) {
        // Changing the style must reach pipes that already exist, since the path is read right
        // after it.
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
        // One shared coordinate is enough: a level segment keeps its y and an upright one its x.
        EXPECT_TRUE(qFuzzyCompare(a.x(), b.x()) || qFuzzyCompare(a.y(), b.y())) << "segment " << i;
    }
}

TEST_F(PipeTest, NewPipesTakeTheViewersStyle)
{
    viewer->set_pipe_style(PipeLayoutEnum::STRAIGHT);
    Port* many = sink->get_input(QStringLiteral("many"));
    // Connected after the style was set, so the new pipe has to pick the style up as it is made.
    out->connect_to(many);
    EXPECT_EQ(many->view()->connected_pipes().first()->pipe_layout(), PipeLayoutEnum::STRAIGHT);
}

TEST_F(PipeTest, PortFromPosGivesTheNearOrTheFarEnd)
{
    // Five units from the output and hundreds from the input, so the output is clearly the near
    // end; passing true asks for the opposite one.
    const QPointF nearOutput = out->view()->sceneCenter() + QPointF(5, 0);
    EXPECT_EQ(pipe->port_from_pos(nearOutput), out->view());
    EXPECT_EQ(pipe->port_from_pos(nearOutput, true), in->view());
}

TEST_F(PipeTest, MovingANodeRedrawsItsPipes)
{
    sink->set_pos(500, 300);
    // Read without running the event loop: the path has to follow the node at once.
    EXPECT_EQ(pipe->path().pointAtPercent(1.0), in->view()->sceneCenter());
}

TEST_F(PipeTest, StylingOverridesTheLookUntilReset)
{
    // Taken from the pipe rather than written as a constant, so the test holds whatever the
    // default colour is.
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
    // The two search areas are 4 by 4, so with more than 50 units between them the pipe cannot be
    // found at the old place just for being near the new one.
    ASSERT_GT(QLineF(before, after).length(), 50.0);
    EXPECT_TRUE(viewer->itemsNear(after, NodeViewer::PipeKind, 4, 4).contains(pipe));
    EXPECT_FALSE(viewer->itemsNear(before, NodeViewer::PipeKind, 4, 4).contains(pipe));
}

TEST_F(PipeTest, ALoadDrawsEachPipeWhereItsNodesEndUp)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pipe.json"));
    graph->save_session(file);
    // A listener settles the loaded nodes, as the window does: one moves after its pipes exist.
    graph->session_changed.connect([this](const QString&) {
        graph->get_node_by_name(QStringLiteral("sink"))->set_pos(600, 320);
    });
    graph->load_session(file);
    // Loading makes the nodes anew, so ports and pipe are fetched by name instead of through the
    // fixture's members.
    Port* loadedOut = graph->get_node_by_name(QStringLiteral("source"))->get_output(QStringLiteral("out"));
    Port* loadedIn = graph->get_node_by_name(QStringLiteral("sink"))->get_input(QStringLiteral("in"));
    ASSERT_EQ(loadedIn->view()->connected_pipes().size(), 1);
    PipeItem* loaded = loadedIn->view()->connected_pipes().first();
    EXPECT_EQ(loaded->path().pointAtPercent(0.0), loadedOut->view()->sceneCenter());
    EXPECT_EQ(loaded->path().pointAtPercent(1.0), loadedIn->view()->sceneCenter());
    // The arrow is there although the test has not run the event loop, so it must be in place by
    // the time load_session returns.
    ASSERT_EQ(loaded->direction_pointer().size(), 3);
    // Copies made before the redraw, which has to reproduce both the path and the arrow.
    const QPainterPath drawn = loaded->path();
    const QPolygonF arrow = loaded->direction_pointer();
    loaded->redraw();
    EXPECT_EQ(loaded->path(), drawn) << "drawn as a redraw draws it now";
    EXPECT_EQ(loaded->direction_pointer(), arrow);
}

TEST_F(PipeTest, HiddenPortsHideTheirPipe)
{
    // One hidden end is enough to hide the pipe, even though the output stays visible; showing it
    // again needs no new connection.
    in->set_visible(false);
    EXPECT_FALSE(pipe->isVisible());
    in->set_visible(true);
    EXPECT_TRUE(pipe->isVisible());
}

} // namespace
} // namespace nodegraph::viewtest
