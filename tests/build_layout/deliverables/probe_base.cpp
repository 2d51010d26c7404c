/*
 * Offers a greeting and a call counter that starts at 1, as plain C++ functions with thin Python
 * bindings over them.
 */
#include "probe_base.hpp"

#include <pybind11/pybind11.h>

namespace probe {

int nextTicket()
{
    static int ticket = 0;
    return ++ticket;
}

std::string greeting(const std::string& name) { return "hello " + name; }

} // namespace probe

PYBIND11_MODULE(probe_base, m)
{
    m.doc() = "Test-only deliverable linked by probe_user.";
    m.def("next_ticket", &probe::nextTicket);
    m.def("greeting", &probe::greeting, pybind11::arg("name"));
}
