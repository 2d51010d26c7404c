// canvas_probe: what the canvas benchmark script needs beyond the window's Python face. It finds
// the editor's canvas view in the running program and times one step the way a user makes it: a
// wheel notch (a zoom step at the view's centre) or a drag move (a pan step), each followed by the
// repaint of the canvas that the step causes, painted at once. It also watches the window's
// repaints while a script call runs (the longest time the window went without one). Everything Qt
// does here runs without the Python lock, as Qt callbacks do in the program.

#include <pybind11/pybind11.h>

#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/node_scene.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <memory>

#include <stdexcept>

namespace py = pybind11;

namespace {

nodegraph::NodeViewer* canvasView()
{
    nodegraph::NodeViewer* found = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* viewer = qobject_cast<nodegraph::NodeViewer*>(widget);
        if (viewer && viewer->isVisible())
            found = viewer;
    }
    if (!found)
        throw std::runtime_error("no visible canvas view");
    return found;
}

// Runs `step`, then paints the canvas at once; returns the seconds both took.
template <typename Step>
double timed(Step step)
{
    nodegraph::NodeViewer* viewer = canvasView();
    py::gil_scoped_release release;
    QElapsedTimer timer;
    timer.start();
    step(*viewer);
    viewer->viewport()->repaint();
    return static_cast<double>(timer.nsecsElapsed()) * 1e-9;
}

// Lets queued work (deferred drawing-mode switches, timers, pending paints) run.
void settle(int rounds)
{
    py::gil_scoped_release release;
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents();
}

// Notes the time of every paint event any widget gets, keeping the longest time between two.
class PaintWatch : public QObject {
public:
    PaintWatch() { m_clock.start(); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            note();
        return false;
    }
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    double longestSeconds() const { return static_cast<double>(m_longest) * 1e-9; }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

std::unique_ptr<PaintWatch> g_watch;

} // namespace

PYBIND11_MODULE(canvas_probe, m)
{
    m.doc() = "Timed zoom and pan steps on the editor's canvas.";
    m.def("zoom_step", [](double step) {
        return timed([step](nodegraph::NodeViewer& viewer) { viewer.setViewerZoom(step, 0.0, std::nullopt); });
    }, py::arg("step"), "One zoom step (0.1 = a wheel notch in) at the view's centre and its repaint; seconds.");
    m.def("pan_step", [](double dx, double dy) {
        return timed([dx, dy](nodegraph::NodeViewer& viewer) { viewer.setViewerPan(dx, dy); });
    }, py::arg("dx"), py::arg("dy"), "One pan step by a scene distance and its repaint; seconds.");
    m.def("repaint", [] { return timed([](nodegraph::NodeViewer&) {}); }, "One full repaint of the canvas; seconds.");
    m.def("settle", &settle, py::arg("rounds") = 3, "Processes pending events a few times.");
    m.def("fit_all", [] {
        nodegraph::NodeViewer* viewer = canvasView();
        py::gil_scoped_release release;
        viewer->clear_selection();
        viewer->fit_to_selection();
    }, "Fits every node into the view.");
    m.def("draw_all_in_full", [] {
        nodegraph::NodeViewer* viewer = canvasView();
        py::gil_scoped_release release;
        viewer->reset_zoom();
        QApplication::processEvents();
        const QRectF all = viewer->scene()->itemsBoundingRect();
        const QSizeF tile = viewer->sceneRange().size();
        // Which way a pan moves the shown area.
        const QPointF start = viewer->sceneRange().topLeft();
        viewer->setViewerPan(10.0, 10.0);
        const QPointF moved = viewer->sceneRange().topLeft() - start;
        const double sx = moved.x() < 0 ? -1.0 : 1.0;
        const double sy = moved.y() < 0 ? -1.0 : 1.0;
        int tiles = 0;
        for (double y = all.top(); y < all.bottom(); y += tile.height()) {
            for (double x = all.left(); x < all.right(); x += tile.width()) {
                const QPointF at = viewer->sceneRange().topLeft();
                viewer->setViewerPan(sx * (x - at.x()), sy * (y - at.y()));
                viewer->viewport()->repaint();
                QApplication::processEvents();
                ++tiles;
            }
        }
        return tiles;
    }, "Shows the whole graph at 1:1 one view-sized part after the other, each painted at once (every node is "
       "drawn in full); the number of parts.");
    m.def("watch_paints", [] {
        g_watch = std::make_unique<PaintWatch>();
        QApplication::instance()->installEventFilter(g_watch.get());
    }, "Starts watching the window's repaints.");
    m.def("longest_without_paint", [] {
        if (!g_watch)
            throw std::runtime_error("watch_paints was not called");
        g_watch->note();
        QApplication::instance()->removeEventFilter(g_watch.get());
        const double longest = g_watch->longestSeconds();
        g_watch.reset();
        return longest;
    }, "Stops watching; the longest time in seconds between two repaints (or the start or the end).");
    m.def("window_id", [] { return static_cast<unsigned long long>(canvasView()->window()->winId()); },
          "The X window of the editor.");
    m.def("zoom", [] { return canvasView()->transform().m11(); }, "The view's scale.");
    m.def("view_size", [] {
        const QSize size = canvasView()->viewport()->size();
        return py::make_tuple(size.width(), size.height());
    }, "The canvas size in pixels.");
    m.def("items_in_view", [] {
        nodegraph::NodeViewer* viewer = canvasView();
        return viewer->scene()->items(viewer->sceneRange()).size();
    }, "Graphics items inside the shown area.");
}
