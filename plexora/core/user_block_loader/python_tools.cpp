#include "core/user_block_loader/python_tools.hpp"

namespace py = pybind11;

namespace plexora::userblocks {

py::object logger(const char* name)
{
    const py::module_ logging = py::module_::import("logging");
    return *name ? logging.attr("getLogger")(name) : logging.attr("getLogger")();
}

py::tuple excInfo(const py::error_already_set& err)
{
    const py::object trace = err.trace() ? py::reinterpret_borrow<py::object>(err.trace()) : py::object(py::none());
    return py::make_tuple(err.type(), err.value(), trace);
}

void requireType(bool check, const char* what, const char* expected, py::handle value)
{
    if (!check)
        raise(PyExc_TypeError, std::string(what) + " must be " + expected + ", not "
                                   + py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
}

} // namespace plexora::userblocks
