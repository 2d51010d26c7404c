// Zoom is measured from the default scale and kept within the viewer's limits.

#include <QGraphicsScene>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

TEST_F(ViewTest, ZoomIsZeroAtTheDefaultScale)
{
    EXPECT_DOUBLE_EQ(viewer->get_zoom(), 0.0);
    EXPECT_DOUBLE_EQ(graph->get_zoom(), 0.0);
}

TEST_F(ViewTest, SetZoomKeepsWithinTheLimits)
{
    struct Case {
        double requested;
        double expected;
    };
    const Case cases[] = {
        {0.5, 0.5},
        {-0.5, -0.5},
        {NodeViewer::ZOOM_MAX, NodeViewer::ZOOM_MAX},
        {NodeViewer::ZOOM_MAX + 3.0, NodeViewer::ZOOM_MAX},
        {-5.0, NodeViewer::ZOOM_MIN},
        {0.0, 0.0},
    };
    for (const Case& c : cases) {
        viewer->set_zoom(c.requested);
        EXPECT_NEAR(viewer->get_zoom(), c.expected, 1e-9) << "requested " << c.requested;
    }
}

TEST_F(ViewTest, ZoomingOutGivesANegativeZoomAndResetReturnsToZero)
{
    viewer->zoom_out();
    EXPECT_LT(viewer->get_zoom(), 0.0);
    viewer->zoom_in();
    viewer->zoom_in();
    EXPECT_GT(viewer->get_zoom(), 0.0);
    graph->reset_zoom();
    EXPECT_DOUBLE_EQ(viewer->get_zoom(), 0.0);
}

TEST_F(ViewTest, RepeatedStepsStopAtTheLimits)
{
    for (int i = 0; i < 200; ++i) {
        viewer->zoom_out();
    }
    EXPECT_NEAR(viewer->get_zoom(), NodeViewer::ZOOM_MIN, 1e-9);
    for (int i = 0; i < 200; ++i) {
        viewer->zoom_in();
    }
    EXPECT_NEAR(viewer->get_zoom(), NodeViewer::ZOOM_MAX, 1e-9);
}

TEST_F(ViewTest, WheelZoomKeepsThePointUnderTheCursor)
{
    const QPoint cursor(200, 150);
    const QPointF under = viewer->mapToScene(cursor);
    QWheelEvent wheel(QPointF(cursor), viewer->viewport()->mapToGlobal(QPointF(cursor)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer->viewport(), &wheel);
    EXPECT_GT(viewer->get_zoom(), 0.0);
    const QPointF now = viewer->mapToScene(cursor);
    EXPECT_NEAR(now.x(), under.x(), 1.5);
    EXPECT_NEAR(now.y(), under.y(), 1.5);
}

TEST_F(ViewTest, ResizingTheViewerKeepsTheZoom)
{
    viewer->set_zoom(-0.3);
    viewer->resize(400, 300);
    QApplication::processEvents();
    EXPECT_NEAR(viewer->get_zoom(), -0.3, 1e-9);
    EXPECT_EQ(viewer->lastSize(), QSize(400, 300));
}

TEST_F(ViewTest, ALargeGraphInFullViewIsIndexedAsAListAndZoomedInAsATree)
{
    // 240 nodes in a 20 x 12 grid; a view of a few of them uses the tree, a view of most the list.
    QList<BaseNode*> nodes;
    for (int i = 0; i < 240; ++i) {
        nodes.append(make(SinkNode::nodeType(), QStringLiteral("n%1").arg(i), {(i % 20) * 250.0, (i / 20) * 150.0}));
    }
    BaseNode* picked = nodes[131];
    const QPointF inside = picked->view()->sceneBoundingRect().center();
    struct Case {
        bool fullView;
        QGraphicsScene::ItemIndexMethod index;
    };
    const Case cases[] = {{true, QGraphicsScene::NoIndex}, {false, QGraphicsScene::BspTreeIndex},
                          {true, QGraphicsScene::NoIndex}};
    for (const Case& c : cases) {
        if (c.fullView) {
            viewer->clear_selection();
            viewer->fit_to_selection();
        } else {
            viewer->reset_zoom();
            viewer->centerOn(inside);
        }
        viewer->grab(); // a frame
        EXPECT_EQ(viewer->scene()->itemIndexMethod(), c.index) << "full view " << c.fullView;
        // Whatever the index, the node under the mouse is found and a click selects it.
        EXPECT_EQ(viewer->itemsNear(inside, NodeViewer::NodeKind, 2, 2).value(0), picked->view());
        viewer->clear_selection();
        const QPoint at = viewPos(inside);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(viewer->selected_nodes(), QList<AbstractNodeItem*>{picked->view()}) << "full view " << c.fullView;
    }
}

TEST_F(ViewTest, AGraphInFullViewIsIndexedAsAListAgainOnceALoadHasReplacedIt)
{
    // The old graph leaves through the tree; the same graph loaded over it, in the same view,
    // is a list again at the next frame, and a click finds its nodes.
    for (int i = 0; i < 240; ++i) {
        make(SinkNode::nodeType(), QStringLiteral("n%1").arg(i), {(i % 20) * 250.0, (i / 20) * 150.0});
    }
    viewer->fit_to_selection();
    viewer->grab();
    ASSERT_EQ(viewer->scene()->itemIndexMethod(), QGraphicsScene::NoIndex);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grid.json"));
    graph->save_session(file);
    for (int load = 0; load < 2; ++load) {
        graph->load_session(file);
        viewer->grab();
        EXPECT_EQ(viewer->scene()->itemIndexMethod(), QGraphicsScene::NoIndex) << "load " << load;
        BaseNode* picked = graph->get_node_by_name(QStringLiteral("n131"));
        ASSERT_NE(picked, nullptr);
        const QPointF inside = picked->view()->sceneBoundingRect().center();
        const QPoint at = viewPos(inside);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(viewer->selected_nodes(), QList<AbstractNodeItem*>{picked->view()}) << "load " << load;
        viewer->clear_selection();
    }
}

// However far a node lies (added there, moved there by a layout or a script), panning reaches
// it: the view can be centred on it at 1:1 and shows it whole. Nodes within the scene's
// rectangle leave it as it is.
TEST_F(ViewTest, PanningReachesANodeHoweverFarItLies)
{
    const QRectF before = viewer->scene()->sceneRect();
    BaseNode* near = make(SinkNode::nodeType(), QStringLiteral("near"), {500, -300});
    EXPECT_EQ(viewer->scene()->sceneRect(), before);
    BaseNode* added = make(SinkNode::nodeType(), QStringLiteral("added"), {350000, -260000});
    BaseNode* moved = make(SinkNode::nodeType(), QStringLiteral("moved"), {0, 0});
    moved->set_pos(-1.5e6, 4.0e5);
    for (BaseNode* node : {near, added, moved}) {
        SCOPED_TRACE(node->name().toStdString());
        viewer->set_zoom(0.0);
        const QRectF body = node->view()->sceneBoundingRect();
        viewer->centerOn(body.center());
        EXPECT_TRUE(viewer->sceneRange().contains(body));
        EXPECT_EQ(viewer->sceneRect(), viewer->scene()->sceneRect()) << "the view pans over the whole scene";
    }
}

} // namespace
} // namespace nodegraph::viewtest
