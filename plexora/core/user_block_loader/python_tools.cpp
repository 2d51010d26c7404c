#include "core/user_block_loader/python_tools.hpp"

namespace py = pybind11;

namespace plexora::userblocks {

void requireType(bool check, const char* what, const char* expected, py::handle value)
{
    if (!check)
        raise(PyExc_TypeError, std::string(what) + " must be " + expected + ", not "
                                   + py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
}

} // namespace plexora::userblocks
