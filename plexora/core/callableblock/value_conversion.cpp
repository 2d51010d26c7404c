#include "core/callableblock/value_conversion.hpp"

#include "core/callableblock/enum_menu.hpp"
#include "core/callableblock/py_tools.hpp"
#include "support/py_convert.hpp"

namespace py = pybind11;

namespace plexora::callable {

bool isTrueWord(const QString& text)
{
    const QString lower = text.toLower();
    return lower == QLatin1String("true") || lower == QLatin1String("1") || lower == QLatin1String("yes")
        || lower == QLatin1String("on");
}

bool switchStateOf(py::handle value, bool noneMeans)
{
    if (value.is_none())
        return noneMeans;
    if (py::isinstance<py::str>(value))
        return isTrueWord(QString::fromStdString(value.cast<std::string>()));
    return py::bool_(py::reinterpret_borrow<py::object>(value)).cast<bool>();
}

namespace {

/// The annotation rules; an empty optional means "no rule applied, go on with the number rule".
std::optional<py::object> convertByAnnotation(py::handle function, const std::string& text, const QString& paramName)
{
    const py::object parameters = signatureOf(function).attr("parameters");
    const py::str key(paramName.toStdString());
    if (!parameters.attr("__contains__")(key).cast<bool>())
        return std::nullopt;
    const py::object annotation = parameters[key].attr("annotation");
    if (annotation.is(emptyMarker()))
        return std::nullopt;
    const py::str pyText(text);
    if (isEnumType(annotation)) {
        try {
            return py::object(annotation[pyText]);
        } catch (const py::error_already_set& error) {
            if (!error.matches(PyExc_KeyError))
                throw;
        }
        try {
            for (py::handle member : annotation) {
                if (py::str(member.attr("name")).equal(pyText) || py::str(member.attr("value")).equal(pyText))
                    return py::reinterpret_borrow<py::object>(member);
            }
        } catch (const py::error_already_set&) {
        }
        logText(LogLevel::Warning, "Could not convert '" + text + "' to enum " + py::str(annotation).cast<std::string>());
        return py::object(pyText);
    }
    const py::object builtins = py::module_::import("builtins");
    if (annotation.equal(builtins.attr("bool")))
        return py::object(py::bool_(isTrueWord(QString::fromStdString(text))));
    if (annotation.equal(builtins.attr("int")) || annotation.equal(builtins.attr("float"))
        || annotation.equal(builtins.attr("str")))
        return annotation(pyText);
    return std::nullopt;
}

py::object convertAsNumber(const std::string& text)
{
    const py::object builtins = py::module_::import("builtins");
    try {
        return builtins.attr(text.find('.') != std::string::npos ? "float" : "int")(py::str(text));
    } catch (const py::error_already_set& error) {
        if (error.matches(PyExc_ValueError))
            return py::str(text);
        throw;
    }
}

} // namespace

py::object convertValue(py::handle function, const QString& text, const QString& paramName)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return py::none();
    if (std::optional<py::object> literal = literalEval(trimmed.toStdString()))
        return *literal;
    const std::string raw = text.toStdString();
    try {
        if (std::optional<py::object> byAnnotation = convertByAnnotation(function, raw, paramName))
            return *byAnnotation;
        return convertAsNumber(raw);
    } catch (const std::exception& error) {
        logText(LogLevel::Error, "Error converting value '" + raw + "' for " + paramName.toStdString() + ": "
                                     + errorText(error));
        return py::str(raw);
    }
}

} // namespace plexora::callable
