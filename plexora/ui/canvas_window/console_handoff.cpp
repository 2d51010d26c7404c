#include "ui/canvas_window/console_handoff.hpp"

#include "ui/canvas_window/host_access.hpp"

#include "support/py_convert.hpp"
#include "support/py_errors.hpp"

#include <exception>
#include <memory>

namespace py = pybind11;

namespace plexora::ui {

void executeInConsole(py::handle console, const QString& code)
{
    const std::string script = code.toStdString();
    if (!pyAttrOrNone(console, "execute").is_none()) {
        console.attr("execute")(script, py::arg("hidden") = false, py::arg("interactive") = false);
        return;
    }
    py::object signal = pyAttrOrNone(console, "execute_code");
    if (signal.is_none())
        raise(PyExc_RuntimeError, "Kernelboard console has no execute API");
    signal.attr("emit")(script);
}

py::object kernelUserNamespace(py::handle console) noexcept
{
    try {
        py::object userNamespace = console.cast<py::object>();
        for (const char* name : {"kernel_manager", "kernel", "shell", "user_ns"})
            userNamespace = pyAttrOrNone(userNamespace, name);
        if (py::isinstance<py::dict>(userNamespace))
            return userNamespace;
    } catch (const std::exception&) {
        // A console without a reachable namespace: the stop then acts without the flag.
    }
    return py::none();
}

void setKernelStopFlag(py::handle console, bool value) noexcept
{
    try {
        py::object userNamespace = kernelUserNamespace(console);
        if (!userNamespace.is_none())
            userNamespace["_plx_stop_requested"] = py::bool_(value);
    } catch (const std::exception&) {
        // The flag is one of several stop means; the others still act.
    }
}

void requestKernelInterrupt(py::handle console) noexcept
{
    try {
        for (const char* name : {"request_interrupt_kernel", "interrupt_kernel"}) {
            py::object interrupt = pyAttrOrNone(console, name);
            if (!interrupt.is_none()) {
                interrupt();
                return;
            }
        }
    } catch (const std::exception&) {
        // The flag and the stop hook still end the script.
    }
}

void closeOpenCvWindows() noexcept
{
    try {
        py::module_::import("cv2").attr("destroyAllWindows")();
    } catch (const std::exception&) {
        // No OpenCV, or no window system for it: nothing to close.
    }
}

py::object makeStopTracer(py::dict userNamespace)
{
    // The tracer knows itself only after it exists; a raw pointer, as holding a reference to
    // itself would keep it alive for ever.
    auto self = std::make_shared<PyObject*>(nullptr);
    py::cpp_function tracer([userNamespace, self](py::object frame, py::object, py::object) -> py::object {
        if (frame.attr("f_globals").ptr() != userNamespace.ptr())
            return py::none();
        py::module_ sys = py::module_::import("sys");
        if (sys.attr("gettrace")().ptr() == *self)
            sys.attr("settrace")(py::none());
        raise(PyExc_KeyboardInterrupt, kStoppedMessage);
    });
    *self = tracer.ptr();
    return tracer;
}

} // namespace plexora::ui
