#include "core/callableblock/py_tools.hpp"

#include "support/log.hpp"

#include <iostream>

namespace py = pybind11;

namespace plexora::callable {

namespace {

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Critical: return "critical";
    }
    return "error";
}

} // namespace

void logWithArg(LogLevel level, const std::string& format, py::handle arg)
{
    try {
        py::module_::import("logging").attr("getLogger")().attr(levelName(level))(format, arg);
    } catch (const std::exception& error) {
        std::cerr << format << " [" << error.what() << "]\n";
    }
}

void logText(LogLevel level, const std::string& message)
{
    switch (level) {
    case LogLevel::Debug: plexora::log::debug(message); return;
    case LogLevel::Info: plexora::log::info(message); return;
    case LogLevel::Warning: plexora::log::warning(message); return;
    case LogLevel::Error: plexora::log::error(message); return;
    case LogLevel::Critical:
        try {
            py::module_::import("logging").attr("getLogger")().attr("critical")(message);
        } catch (const std::exception&) {
            std::cerr << message << '\n';
        }
        return;
    }
}

bool logEnabled(LogLevel level)
{
    static const int numbers[] = {10, 20, 30, 40, 50};
    try {
        // The root logger lives as long as the interpreter, and so does its bound method; asking
        // it is one cached lookup.
        static const py::handle isEnabledFor
            = py::object(py::module_::import("logging").attr("getLogger")().attr("isEnabledFor")).release();
        const py::int_ number(numbers[static_cast<int>(level)]);
        const auto answer = py::reinterpret_steal<py::object>(PyObject_CallOneArg(isEnabledFor.ptr(), number.ptr()));
        if (!answer)
            throw py::error_already_set();
        return PyObject_IsTrue(answer.ptr()) == 1;
    } catch (const std::exception&) {
        return true;
    }
}

py::object signatureOf(py::handle fn)
{
    return py::module_::import("inspect").attr("signature")(fn);
}

py::object emptyMarker()
{
    return py::module_::import("inspect").attr("Parameter").attr("empty");
}

ParamKind paramKind(py::handle parameter)
{
    const py::object kinds = py::module_::import("inspect").attr("Parameter");
    const py::object kind = parameter.attr("kind");
    if (kind.is(kinds.attr("POSITIONAL_ONLY")))
        return ParamKind::PositionalOnly;
    if (kind.is(kinds.attr("VAR_POSITIONAL")))
        return ParamKind::VarPositional;
    if (kind.is(kinds.attr("KEYWORD_ONLY")))
        return ParamKind::KeywordOnly;
    if (kind.is(kinds.attr("VAR_KEYWORD")))
        return ParamKind::VarKeyword;
    return ParamKind::PositionalOrKeyword;
}

bool isOrdinaryError(const py::error_already_set& error)
{
    return error.matches(PyExc_Exception);
}

} // namespace plexora::callable
