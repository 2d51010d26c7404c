// autorun_probe: what the window benchmark script (window_bench.py) needs beyond the window's
// Python face: one turn of the event loop, taken as the running program takes it (without the
// Python lock, so Qt's callbacks take it themselves), and a click on a tab of the host's panels.

#include <pybind11/pybind11.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>

namespace py = pybind11;

namespace {

/// Processes what is pending (posted events, due timers, paints) once, without waiting for more.
void turnEventLoop()
{
    py::gil_scoped_release release;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

/// Turns the event loop for `milliseconds` (paints and timers that were queued get done).
void settleEventLoop(int milliseconds)
{
    py::gil_scoped_release release;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

/// Brings the tab titled `title` of the host's panels to the front; false when there is none.
bool showTab(const std::string& title)
{
    py::gil_scoped_release release;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* tabs = qobject_cast<QTabWidget*>(widget);
        if (!tabs)
            continue;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == QString::fromStdString(title)) {
                tabs->setCurrentIndex(i);
                return true;
            }
        }
    }
    return false;
}

} // namespace

PYBIND11_MODULE(autorun_probe, m)
{
    m.doc() = "Event loop turns for the window benchmark of AutoRun.";
    m.def("turn", &turnEventLoop, "Processes pending events once, without waiting.");
    m.def("settle", &settleEventLoop, py::arg("milliseconds") = 200, "Turns the event loop for a while.");
    m.def("show_tab", &showTab, py::arg("title"), "Brings the host's panel tab of that title to the front.");
}
