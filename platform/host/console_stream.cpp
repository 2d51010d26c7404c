/*
 * Wraps a C++ callback in a Python object that offers the methods of a text file open for writing.
 * makeConsoleStream registers the class with pybind11 on first need, then returns a fresh instance
 * holding the callback.
 */
#include "host/console_stream.hpp"

#include "common/py_errors.hpp"

namespace py = pybind11;

namespace orvane {
namespace {

struct ConsoleStream {
    std::function<void(const QString&)> sink;

    std::size_t write(const std::string& text)
    {
        sink(QString::fromStdString(text));
        // Counts UTF-16 units, not bytes: "é" is two bytes in text but adds 1.
        return QString::fromStdString(text).size();
    }
};

// Registered once per process, in a module of its own that nothing imports.
void registerStreamType()
{
    // pybind11 throws when a C++ type is registered twice.
    if (py::detail::get_type_info(typeid(ConsoleStream)))
        return;
    py::module_ scope = py::reinterpret_steal<py::module_>(PyModule_New("orvane_console_stream"));
    py::class_<ConsoleStream>(scope, "ConsoleStream")
        .def("write", &ConsoleStream::write, py::arg("text"))
        .def("writelines", [](ConsoleStream& self, const py::iterable& lines) {
            // Like Python's own writelines, this adds no line breaks between items.
            for (const auto& line : lines)
                self.write(line.cast<std::string>());
        })
        .def("flush", [](ConsoleStream&) {})
        .def("isatty", [](ConsoleStream&) { return false; })
        .def("writable", [](ConsoleStream&) { return true; })
        .def("readable", [](ConsoleStream&) { return false; })
        .def("fileno", [](ConsoleStream&) -> int {
            plexora::raise(PyExc_OSError, "the console stream has no file descriptor");
        })
        .def_property_readonly("encoding", [](ConsoleStream&) { return "utf-8"; })
        .def_property_readonly("errors", [](ConsoleStream&) { return "strict"; })
        .def_property_readonly("closed", [](ConsoleStream&) { return false; });
}

} // namespace

py::object makeConsoleStream(std::function<void(const QString&)> sink)
{
    registerStreamType();
    // The temporary is moved into the Python object, which then owns the sink.
    return py::cast(ConsoleStream{std::move(sink)});
}

} // namespace orvane
