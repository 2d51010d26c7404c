// Low-detail drawing: the switch hides and restores the details, and the automatic switch is
// deferred to the event loop with hysteresis around the threshold.

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLineF>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QStyleOptionGraphicsItem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

TEST_F(ViewTest, ProxyModeHidesDetailsAndLeavingItShowsThemAgain)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    NodeItem* item = source->view();
    NodeBaseWidget* widget = source->get_widget(QStringLiteral("value"));
    PortItem* out = item->outputs().first();

    item->set_proxy_mode(true);
    EXPECT_TRUE(item->proxyMode());
    EXPECT_FALSE(item->textItem()->isVisible());
    EXPECT_FALSE(widget->isVisible());
    EXPECT_FALSE(item->labelOf(out)->isVisible());
    EXPECT_TRUE(out->isShown()) << "ports stay, so pipes keep their ends";
    EXPECT_FALSE(out->isVisible()) << "but are not drawn";
    // The title, its icon and the labels sit in one child, hidden with them: a frame passes
    // over them as one item for a node far out.
    EXPECT_EQ(item->textItem()->parentItem(), item->textsItem());
    EXPECT_EQ(item->labelOf(out)->parentItem(), item->textsItem());
    EXPECT_EQ(item->iconItem()->parentItem(), item->textsItem());
    // So do the widgets, in one of their own.
    EXPECT_EQ(widget->parentItem(), item->widgetsItem());
    EXPECT_FALSE(item->widgetsItem()->isVisible());
    // The ports and both holders sit in one child, hidden with them.
    EXPECT_EQ(out->parentItem(), item->detailsItem());
    EXPECT_EQ(item->textsItem()->parentItem(), item->detailsItem());
    EXPECT_EQ(item->widgetsItem()->parentItem(), item->detailsItem());
    EXPECT_FALSE(item->detailsItem()->isVisible());
    EXPECT_EQ(out->scenePos(), item->mapToScene(out->pos())) << "port positions are the node's";
    EXPECT_FALSE(item->textsItem()->isVisible());
    EXPECT_EQ(item->labelOf(out)->scenePos(), item->mapToScene(item->labelOf(out)->pos()))
        << "label positions are the node's";

    item->set_proxy_mode(false);
    EXPECT_TRUE(item->textsItem()->isVisible());
    EXPECT_TRUE(item->widgetsItem()->isVisible());
    EXPECT_FALSE(item->proxyMode());
    EXPECT_TRUE(item->textItem()->isVisible());
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(item->labelOf(out)->isVisible());
}

TEST_F(ViewTest, ProxyModeDrawsNeitherPortsNorDecorationsButPipesKeepTheirEnds)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {400, 0});
    source->get_output(QStringLiteral("out"))->connect_to(sink->get_input(QStringLiteral("in")));
    NodeItem* item = source->view();
    PortItem* out = item->outputs().first();
    auto* badge = new QGraphicsRectItem(0, 0, 8, 8, item); // a decoration another module adds
    const QPointF end = out->sceneCenter();

    item->set_proxy_mode(true);
    EXPECT_FALSE(out->isVisible());
    EXPECT_TRUE(out->isShown());
    EXPECT_EQ(badge->opacity(), 0.0);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_FALSE(viewer->scene()->items(end).contains(out)) << "a port that is not drawn is not under the mouse";
    PipeItem* pipe = out->connected_pipes().first();
    EXPECT_TRUE(pipe->isVisible());
    EXPECT_EQ(pipe->path().pointAtPercent(0.0), end);
    PortItem* added = item->add_output(QStringLiteral("late"));
    EXPECT_FALSE(added->isVisible()) << "a port added in proxy mode is not drawn either";
    EXPECT_TRUE(added->isShown());
    EXPECT_TRUE(item->flags().testFlag(QGraphicsItem::ItemContainsChildrenInShape))
        << "a search under the mouse skips the children of the nodes it misses";

    item->set_proxy_mode(false);
    EXPECT_TRUE(out->isVisible());
    EXPECT_EQ(badge->opacity(), 1.0);
    EXPECT_TRUE(added->isVisible());
    EXPECT_FALSE(item->flags().testFlag(QGraphicsItem::ItemContainsChildrenInShape));
    EXPECT_TRUE(viewer->scene()->items(end).contains(out)) << "the port, half outside its node, is found again";
}

TEST_F(ViewTest, PortsShownOrHiddenFarOutAreSoZoomedBackInAndPipesAttachToThem)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {400, 0});
    Port* out = source->get_output(QStringLiteral("out"));
    Port* in = sink->get_input(QStringLiteral("in"));
    Port* many = sink->get_input(QStringLiteral("many"));
    out->connect_to(in);
    out->connect_to(many);
    PipeItem* toIn = in->view()->connected_pipes().first();
    PipeItem* toMany = many->view()->connected_pipes().first();
    const auto repaint = [this] { ASSERT_TRUE(paintUntilSettled()); };
    const auto ends = [](PipeItem* pipe) {
        return std::pair{pipe->path().pointAtPercent(0.0), pipe->path().pointAtPercent(1.0)};
    };
    viewer->set_zoom(NodeViewer::ZOOM_MIN);
    viewer->centerOn(QPointF(200, 0));
    repaint();
    ASSERT_TRUE(source->view()->proxyMode());
    ASSERT_TRUE(sink->view()->proxyMode());

    // Far out, the user hides a port with a pipe and moves a node: the pipe to the hidden port
    // goes, the other follows the node.
    many->set_visible(false);
    source->set_pos(0, 120);
    EXPECT_FALSE(many->view()->isShown());
    EXPECT_TRUE(in->view()->isShown());
    EXPECT_TRUE(toIn->isVisible());
    EXPECT_EQ(ends(toIn), std::pair(out->view()->sceneCenter(), in->view()->sceneCenter()));
    sink->view()->redrawPipes();
    EXPECT_FALSE(toMany->isVisible()) << "a pipe to a hidden port is not drawn";

    viewer->set_zoom(0.0);
    viewer->centerOn(QPointF(200, 60));
    repaint();
    ASSERT_FALSE(source->view()->proxyMode());
    ASSERT_FALSE(sink->view()->proxyMode());
    EXPECT_TRUE(out->view()->isVisible());
    EXPECT_TRUE(in->view()->isVisible());
    EXPECT_FALSE(many->view()->isVisible()) << "a port hidden far out stays hidden";
    EXPECT_FALSE(sink->view()->labelOf(many->view())->isVisible());
    EXPECT_TRUE(sink->view()->labelOf(in->view())->isVisible());
    EXPECT_TRUE(toIn->isVisible());
    EXPECT_FALSE(toMany->isVisible());
    EXPECT_EQ(ends(toIn), std::pair(out->view()->sceneCenter(), in->view()->sceneCenter()))
        << "the pipe ends at the ports as laid out in full";
    EXPECT_TRUE(viewer->scene()->items(in->view()->sceneCenter()).contains(in->view()))
        << "the port is under the mouse again";

    // Shown again, at 1:1 as far out.
    many->set_visible(true);
    EXPECT_TRUE(many->view()->isVisible());
    EXPECT_TRUE(toMany->isVisible());
    EXPECT_EQ(ends(toMany), std::pair(out->view()->sceneCenter(), many->view()->sceneCenter()));
}

// Far out the pipes are drawn with the background: each frame draws them one after the other
// instead of visiting each as an item. The look, the search under the mouse and the repaints
// of what changes stay as they are.
class PipesBehindTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        graph->register_node<BackdropNode>();
        source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
        sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {400, 150});
        other = make(SinkNode::nodeType(), QStringLiteral("other"), {400, -200});
        Port* out = source->get_output(QStringLiteral("out"));
        out->connect_to(sink->get_input(QStringLiteral("in")));
        out->connect_to(other->get_input(QStringLiteral("many")));
        sink->get_output(QStringLiteral("result"))->connect_to(other->get_input(QStringLiteral("in")));
        viewer->set_zoom(-0.85);
        viewer->centerOn(QPointF(250, 0));
        frame();
        viewer->viewport()->installEventFilter(&painted);
    }
    void frame() { ASSERT_TRUE(paintUntilSettled()); }
    QImage grab() const { return viewer->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    /// Whether the canvas, drawn with the pipes behind, looks as it does with each pipe drawing
    /// itself (as it does while a backdrop, here one far away, is in the scene).
    void expectDrawnAsByThemselves(const std::string& what)
    {
        ASSERT_TRUE(viewer->pipesDrawnBehind()) << what;
        const QImage behind = grab();
        BaseNode* backdrop = make(BackdropNode::nodeType(), QStringLiteral("frame"), {-50000, -50000});
        frame();
        ASSERT_FALSE(viewer->pipesDrawnBehind()) << what;
        for (const QGraphicsItem* item : viewer->scene()->items()) {
            if (dynamic_cast<const PipeItem*>(item)) {
                EXPECT_FALSE(item->flags().testFlag(QGraphicsItem::ItemHasNoContents)) << what;
            }
        }
        EXPECT_TRUE(grab() == behind) << what;
        graph->delete_node(backdrop);
        frame();
    }
    PipeItem* pipeTo(BaseNode* node, const char* port) const
    {
        return node->get_input(QString::fromLatin1(port))->view()->connected_pipes().first();
    }
    /// Whether the viewport repainted all of the area `pipe` covers (scene rectangle) since the
    /// last call.
    bool repainted(const QRectF& area)
    {
        // The scene reports what to repaint a turn of the event loop after it learns of it.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QRect onScreen = viewer->mapFromScene(area).boundingRect().adjusted(1, 1, -1, -1);
        const bool all = painted.region.intersected(viewer->viewport()->rect()).contains(onScreen)
            || !onScreen.intersects(viewer->viewport()->rect());
        painted.region = QRegion();
        return all;
    }

    struct PaintRegions : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
        QRegion region;
    } painted;
    BaseNode* source = nullptr;
    BaseNode* sink = nullptr;
    BaseNode* other = nullptr;
};

TEST_F(PipesBehindTest, FarOutPipesLookAsEachDrawnByItselfAndAreStillFoundUnderTheMouse)
{
    ASSERT_TRUE(viewer->pipesDrawnBehind());
    PipeItem* pipe = pipeTo(sink, "in");
    EXPECT_TRUE(pipe->flags().testFlag(QGraphicsItem::ItemHasNoContents));
    const QPointF middle = pipe->path().pointAtPercent(0.5);
    EXPECT_TRUE(viewer->scene()->items(middle).contains(pipe));
    EXPECT_TRUE(viewer->itemsNear(middle, NodeViewer::PipeKind, 4, 4).contains(pipe));

    // A node selected (its pipes in the highlight colour, drawn over the others where they
    // cross) and not; a backdrop far away has every pipe drawn as an item of its own again.
    for (const bool selected : {false, true}) {
        sink->view()->setSelected(selected);
        frame();
        expectDrawnAsByThemselves(selected ? "selected" : "not selected");
    }
    viewer->set_zoom(0.0);
    frame();
    EXPECT_FALSE(viewer->pipesDrawnBehind()) << "near, each pipe draws itself";
    EXPECT_FALSE(pipe->flags().testFlag(QGraphicsItem::ItemHasNoContents));
}

TEST_F(PipesBehindTest, AFarOutPipeThatChangesRepaintsWhereItWasAndWhereItIs)
{
    ASSERT_TRUE(viewer->pipesDrawnBehind());
    PipeItem* pipe = pipeTo(sink, "in");
    const QRectF before = pipe->sceneBoundingRect();
    repainted(before);
    sink->set_pos(400, 400);
    const QRectF after = pipe->sceneBoundingRect();
    ASSERT_NE(before, after);
    EXPECT_TRUE(repainted(before.united(after))) << "moved with its node";

    pipe->set_highlighted(true);
    EXPECT_TRUE(repainted(pipe->sceneBoundingRect())) << "highlighted";
    pipe->setSelected(true);
    EXPECT_TRUE(repainted(pipe->sceneBoundingRect())) << "selected";
    sink->get_input(QStringLiteral("in"))->set_visible(false);
    sink->view()->redrawPipes(); // far out the node is laid out again only when drawn in full
    EXPECT_FALSE(pipe->isVisible());
    EXPECT_TRUE(repainted(after)) << "hidden with its port";

    PipeItem* removed = pipeTo(other, "many");
    const QRectF gone = removed->sceneBoundingRect();
    repainted(gone);
    source->get_output(QStringLiteral("out"))->disconnect_from(other->get_input(QStringLiteral("many")));
    EXPECT_TRUE(repainted(gone)) << "deleted";

    // A pipe connected far out is drawn with the others.
    Port* out = source->get_output(QStringLiteral("out"));
    out->connect_to(other->get_input(QStringLiteral("many")));
    PipeItem* added = pipeTo(other, "many");
    EXPECT_TRUE(added->drawnBehind());
    EXPECT_TRUE(repainted(added->sceneBoundingRect())) << "connected";
}

TEST_F(PipesBehindTest, AFarOutPipeThatChangesIsDrawnAsItLooksNowNotAsItLookedBefore)
{
    // Drawn with the background, the pipes' looks are kept between frames: after each change the
    // picture must still be the one the pipes draw when each draws itself.
    PipeItem* pipe = pipeTo(sink, "in");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"moved with its node", [&] { sink->set_pos(400, 400); }},
        {"highlighted", [&] { pipe->set_highlighted(true); }},
        {"styled", [&] { pipe->set_pipe_styling(QColor(250, 40, 40), 6.0, 1); }},
        {"selected", [&] { pipeTo(other, "in")->setSelected(true); }},
        {"made faint", [&] { pipeTo(other, "in")->setOpacity(0.4); }},
        {"hidden with its port",
         [&] {
             sink->get_input(QStringLiteral("in"))->set_visible(false);
             sink->view()->redrawPipes();
         }},
        {"disconnected",
         [&] { source->get_output(QStringLiteral("out"))->disconnect_from(other->get_input(QStringLiteral("many"))); }},
        {"connected",
         [&] { source->get_output(QStringLiteral("out"))->connect_to(other->get_input(QStringLiteral("many"))); }},
    };
    for (const auto& [what, change] : changes) {
        ASSERT_TRUE(viewer->pipesDrawnBehind());
        frame();
        change();
        frame();
        expectDrawnAsByThemselves(what);
    }
}

TEST_F(PipesBehindTest, APipeConnectedFarOutHasTheBoundsAndHitAreaOfItsPath)
{
    // As a load connects every pipe while the view is still far out from the graph before.
    ASSERT_TRUE(viewer->pipesDrawnBehind());
    source->get_output(QStringLiteral("out"))->disconnect_from(other->get_input(QStringLiteral("many")));
    source->get_output(QStringLiteral("out"))->connect_to(other->get_input(QStringLiteral("many")));
    PipeItem* added = pipeTo(other, "many");
    ASSERT_TRUE(added->drawnBehind());
    ASSERT_FALSE(added->path().isEmpty());
    EXPECT_TRUE(added->boundingRect().contains(added->path().controlPointRect()));
    EXPECT_TRUE(added->shape().contains(added->path().pointAtPercent(0.5)));
    for (const double at : {0.25, 0.5, 0.75}) {
        const QPointF point = added->path().pointAtPercent(at);
        EXPECT_TRUE(viewer->scene()->items(point).contains(added)) << "at " << at;
    }

    // Moved far out, it is found where it lies now, not where it was.
    const QPointF before = added->path().pointAtPercent(0.5);
    other->set_pos(400, -600);
    const QPointF after = added->path().pointAtPercent(0.5);
    ASSERT_GT(QLineF(before, after).length(), 50.0);
    EXPECT_TRUE(viewer->scene()->items(after).contains(added));
    EXPECT_FALSE(viewer->scene()->items(before).contains(added));
    EXPECT_TRUE(added->boundingRect().contains(added->path().controlPointRect()));
}

// Far out, the view paints frames itself instead of having Qt visit every node item: what it
// paints, and what it repaints when a node changes, must be what Qt would.
TEST_F(PipesBehindTest, AFarOutFrameLooksAsQtPaintsIt)
{
    // Two nodes lying over each other, so their order shows.
    BaseNode* over = make(SinkNode::nodeType(), QStringLiteral("over"), {430, 170});
    frame();
    ASSERT_TRUE(over->view()->proxyMode());
    ASSERT_TRUE(over->view()->sceneBoundingRect().intersects(sink->view()->sceneBoundingRect()));
    QImage beforeRestack;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"as added", [] {}},
        {"selected", [&] { sink->view()->setSelected(true); }},
        {"disabled", [&] { other->set_disabled(true); }},
        {"made faint", [&] { over->view()->setOpacity(0.5); }},
        {"restacked",
         [&] {
             beforeRestack = grab();
             viewer->stackNodeBefore(over->view(), sink->view());
         }},
        {"hidden", [&] { source->view()->setVisible(false); }},
        {"moved", [&] { sink->set_pos(300, 400); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        frame();
        EXPECT_TRUE(viewer->lastFrameFarOut()) << what;
        if (std::string(what) == "restacked") {
            EXPECT_FALSE(grab() == beforeRestack) << "the lower node is drawn first now";
        }
        expectDrawnAsByThemselves(what);
    }

    // Near, Qt paints the frames again.
    viewer->set_zoom(0.0);
    frame();
    EXPECT_FALSE(viewer->lastFrameFarOut());
}

TEST_F(PipesBehindTest, AnItemOfAKindTheFarOutFrameDoesNotPaintLeavesTheFrameToQt)
{
    ASSERT_TRUE(viewer->lastFrameFarOut());
    // A mark over a node, above it, put in the scene by other code.
    const QRectF over = sink->view()->sceneBoundingRect();
    auto* mark = viewer->scene()->addRect(QRectF(over.center(), over.size()), QPen(Qt::NoPen), QBrush(QColor(250, 20, 200)));
    mark->setZValue(sink->view()->zValue() + 1);
    frame();
    EXPECT_FALSE(viewer->lastFrameFarOut());
    const QPoint at = viewer->mapFromScene(mark->sceneBoundingRect().center());
    EXPECT_EQ(grab().pixelColor(at), QColor(250, 20, 200)) << "the mark is drawn";
    expectDrawnAsByThemselves("with a mark");

    // The mark gone, the view paints far-out frames again.
    delete mark;
    frame();
    EXPECT_TRUE(viewer->lastFrameFarOut());
    EXPECT_NE(grab().pixelColor(at), QColor(250, 20, 200));
}

TEST_F(PipesBehindTest, AFarOutFramePaintsEachNodeWithTheStateQtGivesIt)
{
    // The state each node is painted with, at its last paint.
    std::map<const NodeItem*, QStyle::State> states;
    auto& paint = NodeItem::hooks().paint;
    paint.replace([&states, builtin = paint.current()](NodeItem& item, QPainter* painter,
                                                       const QStyleOptionGraphicsItem* option, QWidget* widget) {
        states[&item] = option->state;
        builtin(item, painter, option, widget);
    });
    struct Restore {
        ~Restore() { NodeItem::hooks().paint.restoreDefault(); }
    } restore;
    // The pointer over one node, the focus on another, in the active window.
    viewer->activateWindow();
    for (int i = 0; i < 50 && !viewer->isActiveWindow(); ++i)
        QApplication::processEvents();
    other->view()->setFlag(QGraphicsItem::ItemIsFocusable);
    other->view()->setFocus();
    mouse(QEvent::MouseMove, viewPos(sink->view()->sceneBoundingRect().center()), Qt::NoButton, Qt::NoButton);
    frame();
    ASSERT_TRUE(viewer->lastFrameFarOut());
    const std::map<const NodeItem*, QStyle::State> farOut = states;
    // Qt paints the frame while a backdrop is in the scene.
    BaseNode* backdrop = make(BackdropNode::nodeType(), QStringLiteral("frame"), {-50000, -50000});
    frame();
    ASSERT_FALSE(viewer->lastFrameFarOut());
    EXPECT_TRUE(states[sink->view()] & QStyle::State_MouseOver);
    if (viewer->isActiveWindow()) {
        EXPECT_TRUE(states[other->view()] & QStyle::State_HasFocus);
    }
    for (const BaseNode* node : {source, sink, other}) {
        EXPECT_EQ(farOut.at(node->view()), states[node->view()]) << node->name().toStdString();
    }
    graph->delete_node(backdrop);
}

TEST_F(PipesBehindTest, ANodeChangedAfterAFarOutFrameRepaintsWhereItWasAndWhereItIs)
{
    // A node without pipes, whose repaints cover only the node. Qt's record of where it last
    // painted it is from before this zoom step, which put it nearer the centre of the view; it
    // moves away from there.
    BaseNode* lone = make(SinkNode::nodeType(), QStringLiteral("lone"), {400, -100});
    frame();
    viewer->set_zoom(NodeViewer::ZOOM_MIN);
    frame();
    ASSERT_TRUE(viewer->lastFrameFarOut());
    NodeItem* item = lone->view();
    const QRectF before = item->sceneBoundingRect();
    repainted(before);
    lone->set_pos(1000, -600);
    EXPECT_TRUE(repainted(before.united(item->sceneBoundingRect()))) << "moved";

    // Qt would take a node changed during a zoom step as being nowhere on screen until it paints
    // it again, and pass over its later repaints.
    viewer->set_zoom(-0.86);
    other->view()->update();
    QApplication::processEvents();
    frame();
    ASSERT_TRUE(viewer->lastFrameFarOut());
    repainted(other->view()->sceneBoundingRect());
    other->view()->setSelected(true);
    EXPECT_TRUE(repainted(other->view()->sceneBoundingRect())) << "selected after a zoom step";

    const QRectF gone = item->sceneBoundingRect();
    repainted(gone);
    graph->delete_node(lone, false);
    EXPECT_TRUE(repainted(gone)) << "deleted";
}

TEST_F(ViewTest, ProxyDrawingIsABoxInTheTitleColourWithAFaintBorder)
{
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {0, 0});
    NodeItem* item = sink->view();
    viewer->set_zoom(NodeViewer::ZOOM_MIN); // a node is a few pixels wide
    viewer->centerOn(item->sceneBoundingRect().center());
    item->set_proxy_mode(true);
    const QColor body = NodeEnum::COLOR.toColor();
    const QColor title(body.red() + 22, body.green() + 22, body.blue() + 24);
    struct Case {
        bool selected;
        QColor border;
    };
    const Case cases[] = {{false, NodeEnum::BORDER_COLOR.toColor()}, {true, NodeEnum::SELECTED_BORDER_COLOR.toColor()}};
    for (const Case& c : cases) {
        item->setSelected(c.selected);
        QApplication::processEvents();
        ASSERT_TRUE(item->proxyMode());
        const QImage image = viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect box = viewer->mapFromScene(item->sceneBoundingRect()).boundingRect();
        EXPECT_EQ(image.pixelColor(box.center()).rgb(), title.rgb()) << "selected " << c.selected;
        // The pen is a twentieth of a pixel wide here (a tenth when selected): a pixel-wide
        // line that much of the way from the body to the border colour.
        const QColor edge = image.pixelColor(box.left(), box.center().y());
        const double share = (c.selected ? 2.0 : 1.0) * viewer->transform().m11();
        EXPECT_NEAR(edge.red(), title.red() + (c.border.red() - title.red()) * share, 2.0) << "selected " << c.selected;
        EXPECT_NEAR(edge.green(), title.green() + (c.border.green() - title.green()) * share, 2.0)
            << "selected " << c.selected;
    }
}

TEST_F(ViewTest, AutoSwitchIsDeferredAndUsesHysteresis)
{
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {0, 0});
    NodeItem* item = sink->view();
    item->setProxyModeThreshold(100.0);
    struct Step {
        double screenWidth; // on-screen width of the node in pixels
        bool proxyAfter;
    };
    // Enter below 85 (0.85 x threshold), leave at 115 (1.15 x threshold) or more.
    const Step steps[] = {{90.0, false}, {80.0, true}, {110.0, true}, {120.0, false}};
    for (const Step& step : steps) {
        viewer->set_zoom(step.screenWidth / item->width() - 1.0);
        const bool before = item->proxyMode();
        item->auto_switch_mode();
        EXPECT_EQ(item->proxyMode(), before) << "never switches inside the call";
        QApplication::processEvents();
        EXPECT_EQ(item->proxyMode(), step.proxyAfter) << "at " << step.screenWidth << " px";
    }
}

TEST_F(ViewTest, ZoomingOutSwitchesNodesOutsideTheViewToo)
{
    // Outside the view a node is never painted, so it would keep its full drawing, and every
    // frame would look at each of its ports, labels and widgets; in the low-detail one they are
    // passed over with it.
    BaseNode* shown = make(SinkNode::nodeType(), QStringLiteral("shown"), {0, 0});
    BaseNode* away = make(SinkNode::nodeType(), QStringLiteral("away"), {20000, 0});
    viewer->set_zoom(NodeViewer::ZOOM_MIN);
    viewer->centerOn(shown->view()->sceneBoundingRect().center());
    ASSERT_FALSE(viewer->sceneRange().intersects(away->view()->sceneBoundingRect()));
    viewer->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_TRUE(shown->view()->proxyMode());
    EXPECT_TRUE(away->view()->proxyMode());
    EXPECT_TRUE(away->view()->flags().testFlag(QGraphicsItem::ItemContainsChildrenInShape));

    // A node added later is looked at in the next frame; zooming in leaves the nodes outside
    // the view as they are until they are shown.
    BaseNode* late = make(SinkNode::nodeType(), QStringLiteral("late"), {-20000, 0});
    viewer->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_TRUE(late->view()->proxyMode());
    viewer->set_zoom(0.0);
    viewer->centerOn(shown->view()->sceneBoundingRect().center());
    ASSERT_TRUE(paintUntilSettled());
    EXPECT_FALSE(shown->view()->proxyMode());
    EXPECT_TRUE(away->view()->proxyMode());
    viewer->centerOn(away->view()->sceneBoundingRect().center());
    viewer->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_FALSE(away->view()->proxyMode()) << "shown again, in full";
}

TEST_F(ViewTest, AnItemLeavingTheSceneIsNotSwitched)
{
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {0, 0});
    NodeItem* item = sink->view();
    viewer->set_zoom(NodeViewer::ZOOM_MIN);
    item->auto_switch_mode();
    EXPECT_TRUE(item->proxySwitchPending());
    viewer->remove_node(item);
    QApplication::processEvents();
    EXPECT_FALSE(item->proxyMode());
    EXPECT_FALSE(item->proxySwitchPending());
}

// A zoom out leaves every node switching to its low-detail look on the next turn of the event
// loop; the frame meanwhile already draws that look, far out, as the frame after the switches.
TEST_F(PipesBehindTest, TheFrameAfterAZoomOutIsFarOutAndLooksAsAfterTheSwitches)
{
    const std::vector<BaseNode*> nodes{source, sink, other};
    viewer->set_zoom(0.0);
    viewer->centerOn(QPointF(250, 0));
    frame();
    ASSERT_FALSE(sink->view()->proxyMode());

    viewer->set_zoom(-0.85);
    viewer->centerOn(QPointF(250, 0));
    viewer->viewport()->repaint();
    for (BaseNode* node : nodes) {
        EXPECT_TRUE(node->view()->switchingToProxy()) << node->name().toStdString();
        EXPECT_TRUE(node->view()->detailsItem()->isVisible()) << "not switched inside the frame";
    }
    EXPECT_TRUE(viewer->lastFrameFarOut());
    const QImage meanwhile = grab();

    frame();
    for (BaseNode* node : nodes) {
        EXPECT_TRUE(node->view()->proxyMode()) << node->name().toStdString();
        EXPECT_FALSE(node->view()->detailsItem()->isVisible());
    }
    EXPECT_TRUE(viewer->lastFrameFarOut());
    EXPECT_TRUE(grab() == meanwhile);
}

// Nodes added by long work (a load, a paste) while the view is far out are in their low-detail
// look as the work ends, switched within it: nothing is left for the event loop, and the first
// frame after the work is far out.
TEST_F(PipesBehindTest, NodesAddedByLongWorkFarOutAreInTheirLowDetailLookAsItEnds)
{
    std::vector<BaseNode*> added;
    {
        const GraphWork work(viewer);
        for (int i = 0; i < 3; ++i) {
            added.push_back(make(SinkNode::nodeType(), QStringLiteral("added%1").arg(i), {800.0 + 300.0 * i, 0.0}));
        }
        source->get_output(QStringLiteral("out"))->connect_to(added.front()->get_input(QStringLiteral("in")));
        EXPECT_FALSE(added.front()->view()->proxyMode()) << "switched in the middle of the work";
    }
    for (BaseNode* node : added) {
        EXPECT_TRUE(node->view()->proxyMode()) << node->name().toStdString();
        EXPECT_FALSE(node->view()->proxySwitchPending()) << node->name().toStdString();
    }
    viewer->viewport()->repaint();
    EXPECT_TRUE(viewer->lastFrameFarOut());
}

// The switches a zoom out queues run together on the next turn of the event loop: over
// hundreds of nodes as long work (the window keeps answering), over a few as any edit.
TEST_F(ViewTest, TheSwitchesOfAZoomOutOverManyNodesRunAsLongWork)
{
    std::vector<bool> duringWork;
    // The framework's own switch, noting whether long work was under way; put back however the
    // test ends.
    struct Noting {
        explicit Noting(std::vector<bool>& notes)
        {
            NodeItem::hooks().setProxyMode.replace([&notes](NodeItem& item, bool proxy) {
                notes.push_back(GraphWork::active());
                NodeItem::defaultSetProxyMode(item, proxy);
            });
        }
        ~Noting() { NodeItem::hooks().setProxyMode.restoreDefault(); }
    } const noting(duringWork);
    for (const int count : {3, static_cast<int>(GraphWork::kLongFromNodes)}) {
        SCOPED_TRACE(count);
        graph->clear_session();
        for (int i = 0; i < count; ++i) {
            make(SinkNode::nodeType(), QStringLiteral("n%1").arg(i), {i % 40 * 300.0, i / 40 * 200.0});
        }
        viewer->set_zoom(0.0);
        ASSERT_TRUE(paintUntilSettled());
        duringWork.clear();
        viewer->set_zoom(NodeViewer::ZOOM_MIN);
        viewer->viewport()->repaint();
        QApplication::processEvents();
        ASSERT_EQ(duringWork.size(), static_cast<std::size_t>(count)) << "every node switched on one turn";
        const bool asLongWork = count >= static_cast<int>(GraphWork::kLongFromNodes);
        for (const bool during : duringWork) {
            EXPECT_EQ(during, asLongWork);
        }
        EXPECT_FALSE(GraphWork::active());
    }
}

} // namespace
} // namespace nodegraph::viewtest
