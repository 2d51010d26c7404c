// Python face of the background loader: starting and cancelling runs. Its signals are Qt
// signals for the window that owns it.

#include "core/background_loader/background_loader.hpp"

namespace py = pybind11;
using namespace plexora::loading;
using plexora::PyRef;

namespace {

PyRef requireList(const py::handle& loaderFunctions)
{
    if (!PyList_Check(loaderFunctions.ptr()))
        throw py::type_error("loader_functions must be a list");
    return PyRef(loaderFunctions);
}

} // namespace

PYBIND11_MODULE(background_loader, m)
{
    py::class_<BackgroundLoaderWorker>(m, "BackgroundLoaderWorker")
        .def(py::init([](const py::handle& loaders) { return new BackgroundLoaderWorker(requireList(loaders)); }),
             py::arg("loader_functions"))
        .def("cancel", &BackgroundLoaderWorker::cancel)
        .def_property_readonly("_is_cancelled", &BackgroundLoaderWorker::isCancelled)
        .def("run", &BackgroundLoaderWorker::run, py::call_guard<py::gil_scoped_release>());

    py::class_<BackgroundLoader>(m, "BackgroundLoader")
        .def(py::init<>())
        .def("load_nodes_async",
             [](BackgroundLoader& loader, const py::handle& loaders) { loader.loadNodesAsync(requireList(loaders)); },
             py::arg("loader_functions"))
        .def("cancel_loading", &BackgroundLoader::cancelLoading);

    // A run still going when the interpreter exits must end before the interpreter does.
    py::module_::import("atexit").attr("register")(py::cpp_function(&BackgroundLoader::shutdownAll));
}
