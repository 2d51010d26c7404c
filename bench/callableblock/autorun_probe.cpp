// autorun_probe: what the window benchmark script (window_bench.py) needs beyond the window's
// Python face: one turn of the event loop, taken as the running program takes it (without the
// Python lock, so Qt's callbacks take it themselves), the paints of the canvas, and a click on a
// tab of the host's panels.

#include <pybind11/pybind11.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPaintEvent>
#include <QTabWidget>

namespace py = pybind11;

namespace {

/// Processes what is pending (posted events, due timers, paints) once, without waiting for more;
/// returns the seconds it took.
double turnEventLoop()
{
    py::gil_scoped_release release;
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return static_cast<double>(timer.nsecsElapsed()) * 1e-9;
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

/// Counts the paints of the editor's canvas and the area they cover.
class CanvasPaints : public QObject {
public:
    int paints = 0;
    qint64 area = 0;
    QRect united;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            ++paints;
            for (const QRect& rect : region)
                area += static_cast<qint64>(rect.width()) * rect.height();
            united |= region.boundingRect();
        }
        return QObject::eventFilter(watched, event);
    }
};

CanvasPaints* g_canvasPaints = nullptr;

/// Starts counting the canvas's paints afresh.
void countCanvasPaints()
{
    if (!g_canvasPaints) {
        g_canvasPaints = new CanvasPaints;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* view = qobject_cast<QGraphicsView*>(widget); view && view->isVisible())
                view->viewport()->installEventFilter(g_canvasPaints);
        }
    }
    g_canvasPaints->paints = 0;
    g_canvasPaints->area = 0;
    g_canvasPaints->united = QRect();
}

} // namespace

PYBIND11_MODULE(autorun_probe, m)
{
    m.doc() = "Event loop turns for the window benchmark of AutoRun.";
    m.def("turn", &turnEventLoop, "Processes pending events once, without waiting; seconds.");
    m.def("settle", &settleEventLoop, py::arg("milliseconds") = 200, "Turns the event loop for a while.");
    m.def("count_canvas_paints", &countCanvasPaints, "Starts counting the paints of the canvas afresh.");
    m.def("canvas_paints", [] {
        if (!g_canvasPaints)
            return py::make_tuple(0, 0, 0, 0);
        const QRect united = g_canvasPaints->united;
        return py::make_tuple(g_canvasPaints->paints, g_canvasPaints->area, united.width(), united.height());
    }, "Paints of the canvas since counting began: (count, pixels painted, width and height of their union).");
    m.def("show_tab", &showTab, py::arg("title"), "Brings the host's panel tab of that title to the front.");
}
