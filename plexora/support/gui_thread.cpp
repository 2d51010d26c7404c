#include "support/gui_thread.hpp"

#include <pybind11/pybind11.h>

#include <QCoreApplication>
#include <QThread>

namespace py = pybind11;

namespace plexora {

bool onGuiThread()
{
    if (const QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    py::gil_scoped_acquire gil;
    const py::module_ threading = py::module_::import("threading");
    return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

} // namespace plexora
