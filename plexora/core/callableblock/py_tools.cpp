/*
 * Asks Python's logging and inspect modules on behalf of the node code. Nothing here takes the
 * GIL, so the caller must already hold it.
 */
#include "core/callableblock/py_tools.hpp"

namespace py = pybind11;

namespace plexora::callable {

// A failed query answers true, so a message is built needlessly rather than lost.
bool logEnabled(log::Level level)
{
    try {
        // The root logger lives as long as the interpreter, and so does its bound method; asking
        // it is one cached lookup.
        static const py::handle isEnabledFor
            = py::object(log::pythonLogger().attr("isEnabledFor")).release();
        const py::int_ number(static_cast<int>(level));
        const auto answer = py::reinterpret_steal<py::object>(PyObject_CallOneArg(isEnabledFor.ptr(), number.ptr()));
        // A null answer leaves a Python error pending; error_already_set takes it over, so it does
        // not surface in a later, unrelated call.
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

// The kinds are single enum members, so identity is enough. A kind matching none of the four tests
// is reported as PositionalOrKeyword.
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
