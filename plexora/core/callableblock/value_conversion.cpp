#include "core/callableblock/value_conversion.hpp"

#include "core/callableblock/enum_menu.hpp"
#include "core/callableblock/py_tools.hpp"
#include "core/flag_union/flag_union.hpp"
#include "support/py_convert.hpp"

#include <optional>
#include <string>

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

/// Values that cannot be changed in place, so one object may serve every later run.
bool isImmutable(py::handle value)
{
    PyObject* object = value.ptr();
    if (object == Py_None || PyBool_Check(object) || PyLong_CheckExact(object) || PyFloat_CheckExact(object)
        || PyComplex_CheckExact(object) || PyUnicode_CheckExact(object) || PyBytes_CheckExact(object))
        return true;
    if (PyTuple_CheckExact(object) || PyFrozenSet_CheckExact(object)) {
        for (py::handle element : value) {
            if (!isImmutable(element))
                return false;
        }
        return true;
    }
    return false;
}

/// The rule of an annotation; raises when examining it fails (an odd annotation's `==`).
AnnotationRule examine(py::handle annotation)
{
    AnnotationRule rule;
    rule.annotation = py::reinterpret_borrow<py::object>(annotation);
    if (annotation.is(emptyMarker()))
        return rule;
    if (isEnumType(annotation)) {
        rule.kind = AnnotationRule::Kind::Enum;
        return rule;
    }
    const py::object builtins = py::module_::import("builtins");
    if (rule.annotation.equal(builtins.attr("bool")))
        rule.kind = AnnotationRule::Kind::Bool;
    else if (rule.annotation.equal(builtins.attr("int")) || rule.annotation.equal(builtins.attr("float"))
             || rule.annotation.equal(builtins.attr("str")))
        rule.kind = AnnotationRule::Kind::Type;
    return rule;
}

/// The rule of `paramName` in the signature read now; a name that is not a parameter selects none.
AnnotationRule ruleFromSignature(py::handle function, const QString& paramName)
{
    const py::object parameters = signatureOf(function).attr("parameters");
    const py::str key(paramName.toStdString());
    if (!parameters.attr("__contains__")(key).cast<bool>())
        return {};
    return examine(parameters[key].attr("annotation"));
}

/// An OpenCV constant named in full capitals ("THRESH_BINARY") typed for a parameter of an OpenCV
/// function: its value, as the generated script's `cv2.<name>` gives it.
std::optional<Conversion> opencvConstant(const std::string& callPath, const std::string& text)
{
    if (!flags::isOpenCvCall(callPath))
        return std::nullopt;
    if (std::optional<py::object> value = flags::opencvConstant(text))
        return Conversion{std::move(*value), true};
    return std::nullopt;
}

/// Flags combined with `|` (flag_union.hpp): the OR of their values. A name is one of the
/// parameter's enumeration members (what choosing it passes) or, for an OpenCV function, one of
/// cv2's integer constants.
std::optional<Conversion> flagUnion(const std::string& callPath, const AnnotationRule& rule, const std::string& text)
{
    auto member = [&rule](const std::string& name) -> std::optional<py::object> {
        if (rule.kind != AnnotationRule::Kind::Enum)
            return std::nullopt;
        const py::object members = rule.annotation.attr("__members__");
        const py::str key(name);
        if (!members.contains(key))
            return std::nullopt;
        return choicePassed(rule.annotation, members[key]);
    };
    if (std::optional<flags::FlagUnion> flags = flags::readFlagUnion(text, callPath, member))
        return Conversion{std::move(flags->value), true};
    return std::nullopt;
}

/// The annotation step; an empty optional means "no rule applied, go on with the number rule".
std::optional<Conversion> convertByRule(const std::string& callPath, const AnnotationRule& rule, const std::string& text)
{
    const py::str pyText(text);
    switch (rule.kind) {
    case AnnotationRule::Kind::None:
    case AnnotationRule::Kind::Unreadable:
        return opencvConstant(callPath, text);
    case AnnotationRule::Kind::Bool:
        return Conversion{py::bool_(isTrueWord(QString::fromStdString(text))), true};
    case AnnotationRule::Kind::Type: {
        py::object value = rule.annotation(pyText);
        const bool reusable = isImmutable(value);
        return Conversion{std::move(value), reusable};
    }
    case AnnotationRule::Kind::Enum:
        break;
    }
    try {
        return Conversion{choicePassed(rule.annotation, rule.annotation[pyText]), true};
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_KeyError))
            throw;
    }
    try {
        for (py::handle member : rule.annotation) {
            if (py::str(member.attr("name")).equal(pyText) || py::str(member.attr("value")).equal(pyText))
                return Conversion{choicePassed(rule.annotation, member), true};
        }
    } catch (const py::error_already_set&) {
    }
    if (std::optional<Conversion> constant = opencvConstant(callPath, text))
        return constant;
    log::warning("Could not convert '" + text + "' to enum " + py::str(rule.annotation).cast<std::string>());
    return Conversion{pyText, false};
}

Conversion convertAsNumber(const std::string& text)
{
    const py::object builtins = py::module_::import("builtins");
    try {
        return {builtins.attr(text.find('.') != std::string::npos ? "float" : "int")(py::str(text)), true};
    } catch (const py::error_already_set& error) {
        if (error.matches(PyExc_ValueError))
            return {py::str(text), true};
        throw;
    }
}

} // namespace

AnnotationRule annotationRuleOf(py::handle annotation)
{
    try {
        return examine(annotation);
    } catch (const std::exception&) {
        return {AnnotationRule::Kind::Unreadable, py::reinterpret_borrow<py::object>(annotation)};
    }
}

Conversion convertWithRule(py::handle function, const std::string& callPath, const AnnotationRule& rule, const QString& text,
                           const QString& paramName)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {py::none(), true};
    if (std::optional<py::object> literal = literalEval(trimmed.toStdString())) {
        const bool reusable = isImmutable(*literal);
        return {std::move(*literal), reusable};
    }
    const std::string raw = text.toStdString();
    try {
        const AnnotationRule& used = rule.kind == AnnotationRule::Kind::Unreadable ? ruleFromSignature(function, paramName)
                                                                                   : rule;
        if (used.kind == AnnotationRule::Kind::None || used.kind == AnnotationRule::Kind::Enum) {
            if (std::optional<Conversion> flags = flagUnion(callPath, used, trimmed.toStdString()))
                return *flags;
        }
        if (std::optional<Conversion> byAnnotation = convertByRule(callPath, used, raw))
            return *byAnnotation;
        return convertAsNumber(raw);
    } catch (const std::exception& error) {
        log::error("Error converting value '" + raw + "' for " + paramName.toStdString() + ": "
                       + errorText(error));
        return {py::str(raw), false};
    }
}

py::object convertValue(py::handle function, const std::string& callPath, const QString& text, const QString& paramName)
{
    const AnnotationRule perCall{AnnotationRule::Kind::Unreadable, py::object()};
    return convertWithRule(function, callPath, perCall, text, paramName).value;
}

} // namespace plexora::callable
