/*
 * Reaches the linked probe_base functions from a second Python module, so its tickets continue
 * that library's count, and passes warnings on to the log.
 */
#include "probe_base.hpp"

#include "support/log.hpp"

#include <pybind11/pybind11.h>

PYBIND11_MODULE(probe_user, m)
{
    m.doc() = "Test-only deliverable that links probe_base.";
    m.def("greet_twice", [](const std::string& name) { return probe::greeting(name) + "; " + probe::greeting(name); });
    m.def("next_ticket", &probe::nextTicket);
    m.def("log_warning", [](const std::string& text) { plexora::log::warning(text, "plexora.probe"); });
}
