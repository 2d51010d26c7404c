// canvas_probe: what the canvas benchmark script needs beyond the window's Python face. It finds
// the editor's canvas view in the running program and times one step the way a user makes it: a
// wheel notch (a zoom step at the view's centre) or a drag move (a pan step), each followed by the
// repaint of the canvas that the step causes, painted at once. Everything Qt does here runs
// without the Python lock, as Qt callbacks do in the program.

#include <pybind11/pybind11.h>

#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/node_scene.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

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
