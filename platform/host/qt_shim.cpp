// A stand-in for `from PySide6.QtWidgets import QApplication` when PySide6 is not installed.
// Scripts written for the host wait in loops and let Qt process events through that class; the
// stand-in offers exactly that: QApplication.instance() (None without an application) and
// QApplication.processEvents() over the host's real Qt application. It pumps with the GIL
// released, and raises KeyboardInterrupt when a stop was requested meanwhile (interrupt_gate.hpp).
// The package carries `__orvane_shim__ = True` and, like its QtWidgets module, a module spec
// without a loader; it has no other PySide6 module, so code that needs the real binding still
// fails to import what it needs.

#include "host/host_python.hpp"
#include "host/interrupt_gate.hpp"

#include "common/py_errors.hpp"

#include <QCoreApplication>
#include <QThread>

namespace py = pybind11;

namespace orvane {
namespace {

struct ApplicationShim {};

void pumpEvents()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const bool onGuiThread = QThread::currentThread() == app->thread();
    if (onGuiThread)
        interrupt_gate::enterPump();
    {
        py::gil_scoped_release release;
        QCoreApplication::processEvents();
    }
    if (onGuiThread && interrupt_gate::leavePump())
        plexora::raise(PyExc_KeyboardInterrupt, "interrupted");
}

bool realPySideInstalled()
{
    py::object spec = py::module_::import("importlib.util").attr("find_spec")("PySide6");
    return !spec.is_none();
}

py::module_ createShim()
{
    auto package = py::reinterpret_steal<py::module_>(PyModule_New("PySide6"));
    auto widgets = py::reinterpret_steal<py::module_>(PyModule_New("PySide6.QtWidgets"));
    // Proper specs, so that importlib.util.find_spec answers for the stand-in as for any module.
    const py::object moduleSpec = py::module_::import("importlib.machinery").attr("ModuleSpec");
    package.attr("__spec__") = moduleSpec("PySide6", py::none(), py::arg("is_package") = true);
    package.attr("__path__") = py::list();
    package.attr("__spec__").attr("submodule_search_locations") = package.attr("__path__");
    widgets.attr("__spec__") = moduleSpec("PySide6.QtWidgets", py::none());
    package.attr("__orvane_shim__") = true;
    package.attr("QtWidgets") = widgets;
    py::class_<ApplicationShim>(widgets, "QApplication", "The host's Qt application (minimal stand-in).")
        .def_static("instance", []() -> py::object {
            return QCoreApplication::instance() ? py::cast(ApplicationShim{}) : py::none();
        })
        .def_static("processEvents", [](const py::args&) { pumpEvents(); });
    return package;
}

} // namespace

bool installQtShim()
{
    py::dict sysModules = py::module_::import("sys").attr("modules");
    if (sysModules.contains("PySide6")) {
        py::object existing = sysModules["PySide6"];
        return py::hasattr(existing, "__orvane_shim__");
    }
    if (realPySideInstalled())
        return false;
    static py::module_* shim = new py::module_(createShim());
    sysModules["PySide6"] = *shim;
    sysModules["PySide6.QtWidgets"] = shim->attr("QtWidgets");
    return true;
}

} // namespace orvane
