// canvas_probe: what the canvas benchmark script needs beyond the window's Python face. It finds
// the editor's canvas view in the running program and times one step the way a user makes it: a
// wheel notch (a zoom step at the view's centre) or a drag move (a pan step), each followed by the
// repaint of the canvas that the step causes, painted at once. It also watches the window's
// repaints while a script call runs (the longest time the window went without one). Everything Qt
// does here runs without the Python lock, as Qt callbacks do in the program.

#include <pybind11/pybind11.h>
#include <pybind11/functional.h>
#include <pybind11/stl.h>

#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/node_scene.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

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

// Times every paint of the canvas: the paint event is delivered from inside the filter, within
// the repaint Qt set up for it, and its duration noted.
class FrameWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_inside)
            return false;
        m_inside = true;
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(watched, event);
        frames.push_back(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        m_inside = false;
        return true;
    }
    std::vector<double> frames;

private:
    bool m_inside = false;
};

std::unique_ptr<FrameWatch> g_frames;

// Processes events until none is left; seconds.
double settleTimed()
{
    QElapsedTimer timer;
    timer.start();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) * 1e-9;
}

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
    m.def("watch_frames", [] {
        nodegraph::NodeViewer* viewer = canvasView();
        g_frames = std::make_unique<FrameWatch>();
        viewer->viewport()->installEventFilter(g_frames.get());
    }, "Starts timing every paint of the canvas.");
    m.def("frames", [] {
        if (!g_frames)
            throw std::runtime_error("watch_frames was not called");
        canvasView()->viewport()->removeEventFilter(g_frames.get());
        std::vector<double> frames = std::move(g_frames->frames);
        g_frames.reset();
        return frames;
    }, "Stops timing; the seconds each paint of the canvas took.");
    m.def("events_after", [](py::function call) {
        // The call itself, then every event it left, until none is left; both in seconds.
        QElapsedTimer timer;
        timer.start();
        call();
        const double called = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
        double events = 0.0;
        {
            py::gil_scoped_release release;
            events = settleTimed();
        }
        return py::make_tuple(called, events);
    }, py::arg("call"), "Runs `call`, then the events it caused until none is left; (call seconds, event seconds).");
    m.def("select_in_scene", [](bool all) {
        // As a rubber band selects: Qt's own selection of the nodes in an area of the scene
        // (every node, or the upper half of the graph).
        nodegraph::NodeViewer* viewer = canvasView();
        py::gil_scoped_release release;
        QRectF area = viewer->scene()->itemsBoundingRect();
        if (!all)
            area.setBottom(area.center().y());
        QPainterPath path;
        path.addRect(area);
        viewer->scene()->setSelectionArea(path, Qt::ReplaceSelection, Qt::IntersectsItemBoundingRect);
        QApplication::processEvents();
    }, py::arg("all"), "Selects the nodes in the scene as a rubber band does (all, or the upper half).");
    m.def("empty_spot", [] {
        // The point nearest the centre, on a grid of 8 pixels, where the canvas shows no item:
        // a press there reaches the canvas itself.
        nodegraph::NodeViewer* viewer = canvasView();
        const QRect area = viewer->viewport()->rect();
        const QPoint centre = area.center();
        for (int ring = 0; ring < area.width() / 2; ring += 8) {
            for (int dx = -ring; dx <= ring; dx += 8) {
                for (int dy = -ring; dy <= ring; dy += 8) {
                    if (std::max(std::abs(dx), std::abs(dy)) != ring)
                        continue;
                    const QPoint at = centre + QPoint(dx, dy);
                    if (area.contains(at) && viewer->items(QRect(at - QPoint(4, 4), QSize(9, 9))).isEmpty()) {
                        const QPoint global = viewer->viewport()->mapToGlobal(at);
                        return py::make_tuple(global.x(), global.y());
                    }
                }
            }
        }
        throw std::runtime_error("no empty spot on the canvas");
    }, "A point of the canvas on the screen, near its centre, with no item under it.");
    m.def("window_id", [] { return static_cast<unsigned long long>(canvasView()->window()->winId()); },
          "The X window of the editor.");
    m.def("set_scale", [](double scale) {
        nodegraph::NodeViewer* viewer = canvasView();
        py::gil_scoped_release release;
        viewer->set_zoom(scale - 1.0);
        QApplication::processEvents();
    }, py::arg("scale"), "Shows the canvas at `scale` (1.0: 1:1).");
    m.def("show_at", [](double x, double y) {
        nodegraph::NodeViewer* viewer = canvasView();
        py::gil_scoped_release release;
        viewer->set_zoom(0.0);
        viewer->centerOn(QPointF(x, y));
        QApplication::processEvents();
    }, py::arg("x"), py::arg("y"), "Shows the canvas at 1:1 around the scene point (x, y).");
    m.def("shows", [](double x, double y) { return canvasView()->sceneRange().contains(QPointF(x, y)); },
          py::arg("x"), py::arg("y"), "Whether the scene point (x, y) is in the shown area.");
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
