// Zoom is measured from the default scale and kept within the viewer's limits.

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

} // namespace
} // namespace nodegraph::viewtest
