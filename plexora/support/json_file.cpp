/*
 * Loads JSON through Python's own module and turns three kinds of failure into a ValueError worded
 * around the caller's subject. The integer limit is caught by a hook that runs during the load,
 * the other two by sorting the exception afterwards.
 */
#include "support/json_file.hpp"

namespace py = pybind11;

namespace plexora {
namespace {

[[noreturn]] void raiseFrom(py::error_already_set& error, const std::string& message)
{
    // raise_from only sets Python's error indicator, with the old error attached as cause; the
    // fresh error_already_set picks that up and carries it on as a C++ exception.
    py::raise_from(error, PyExc_ValueError, message.c_str());
    throw py::error_already_set();
}

std::string text(const py::handle& value) { return py::str(value).cast<std::string>(); }

} // namespace

py::object loadJsonFile(const py::object& file, const std::string& subject)
{
    py::module_ json = py::module_::import("json");
    const long long maxDigits = py::module_::import("sys").attr("get_int_max_str_digits")().cast<long long>();
    // Python refuses integers of more digits than its limit in its own words: say which limit.
    const py::cpp_function parseInt([maxDigits, subject](const py::str& digits) {
        // The minus sign is no digit: "-123" has length 4 but counts as 3. A limit of 0 means
        // Python's check is switched off, so nothing is refused.
        const auto count = static_cast<long long>(py::len(digits)) - (digits.attr("startswith")("-").cast<bool>() ? 1 : 0);
        if (maxDigits > 0 && count > maxDigits)
            throw py::value_error(subject + " holds an integer of " + std::to_string(count) + " digits, more than the "
                                  + std::to_string(maxDigits) + " digits a number may have");
        return py::int_(digits);
    });
    try {
        return json.attr("load")(file, py::arg("parse_int") = parseInt);
    } catch (py::error_already_set& error) {
        if (error.matches(json.attr("JSONDecodeError"))) {
            const py::object value = error.value();
            raiseFrom(error, subject + " is damaged or truncated at line " + text(value.attr("lineno")) + ", column "
                                 + text(value.attr("colno")) + ": " + text(value.attr("msg")));
        }
        if (error.matches(PyExc_UnicodeDecodeError))
            raiseFrom(error, subject + " is not UTF-8 text: an invalid byte at position " + text(error.value().attr("start"))
                                 + " (binary or another encoding)");
        // The ValueError from parseInt also leaves here, since it matches neither class above.
        throw;
    }
}

} // namespace plexora
