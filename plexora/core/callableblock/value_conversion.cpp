#include "core/callableblock/value_conversion.hpp"

#include "core/callableblock/enum_menu.hpp"
#include "core/callableblock/py_tools.hpp"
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
std::optional<Conversion> opencvConstant(py::handle function, const std::string& text)
{
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'Z')
        return std::nullopt;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return std::nullopt;
    const py::object module = py::getattr(function, "__module__", py::none());
    if (!PyUnicode_Check(module.ptr()))
        return std::nullopt;
    const std::string path = module.cast<std::string>();
    if (path != "cv2" && !path.starts_with("cv2."))
        return std::nullopt;
    PyObject* cv2 = PyDict_GetItemString(PySys_GetObject("modules"), "cv2");
    if (!cv2)
        return std::nullopt;
    const py::object value = py::getattr(cv2, text.c_str(), py::none());
    if (!PyLong_CheckExact(value.ptr()))
        return std::nullopt;
    return Conversion{value, true};
}

/// An integer term of a flag union: decimal digits, or 0x and hex digits.
std::optional<py::object> integerTerm(const std::string& term)
{
    const bool hex = term.size() > 2 && term[0] == '0' && (term[1] == 'x' || term[1] == 'X');
    const std::string digits = hex ? term.substr(2) : term;
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (!(c >= '0' && c <= '9') && !(hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))))
            return std::nullopt;
    if (!hex && digits.size() > 1 && digits[0] == '0')
        return std::nullopt;
    return py::module_::import("builtins").attr("int")(py::str(term), 0);
}

/// The integer a member name stands for: a member of the parameter's enumeration (what choosing it
/// passes), else for an OpenCV function one of cv2's integer constants.
std::optional<py::object> namedTerm(py::handle function, const AnnotationRule& rule, const std::string& name)
{
    if (rule.kind == AnnotationRule::Kind::Enum) {
        const py::object members = rule.annotation.attr("__members__");
        const py::str key(name);
        if (members.contains(key)) {
            py::object value = choicePassed(rule.annotation, members[key]);
            if (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr()))
                return value;
            return std::nullopt;
        }
    }
    if (std::optional<Conversion> constant = opencvConstant(function, name))
        return constant->value;
    return std::nullopt;
}

/// Flags combined as OpenCV's examples combine them: a `|` of member names and integers
/// ("INTER_LINEAR | WARP_INVERSE_MAP", "cv2.IMREAD_ANYDEPTH | cv2.IMREAD_ANYCOLOR", "INTER_AREA | 16")
/// gives the OR of their values. A name may carry the function's module (or its package) as prefix
/// ("cv2."), which a single name may too. At least one name, every term an integer; nothing is evaluated.
std::optional<Conversion> flagUnion(py::handle function, const AnnotationRule& rule, const std::string& text)
{
    if (text.find('|') == std::string::npos && text.find('.') == std::string::npos)
        return std::nullopt;
    const py::object moduleName = py::getattr(function, "__module__", py::none());
    const std::string module = PyUnicode_Check(moduleName.ptr()) ? moduleName.cast<std::string>() : std::string();
    py::object combined;
    bool named = false;
    std::size_t begin = 0;
    while (true) {
        const std::size_t bar = text.find('|', begin);
        const QString piece = QString::fromStdString(text.substr(begin, bar == std::string::npos ? std::string::npos : bar - begin));
        const std::string term = piece.trimmed().toStdString();
        if (term.empty())
            return std::nullopt;
        std::optional<py::object> value = integerTerm(term);
        if (!value) {
            std::string name = term;
            if (const std::size_t dot = term.rfind('.'); dot != std::string::npos) {
                const std::string prefix = term.substr(0, dot);
                if (module.empty() || (prefix != module && prefix != module.substr(0, module.find('.'))))
                    return std::nullopt;
                name = term.substr(dot + 1);
            }
            if (!py::str(name).attr("isidentifier")().cast<bool>())
                return std::nullopt;
            value = namedTerm(function, rule, name);
            named = true;
        }
        if (!value)
            return std::nullopt;
        if (!combined) {
            combined = std::move(*value);
        } else {
            PyObject* both = PyNumber_Or(combined.ptr(), value->ptr());
            if (!both)
                throw py::error_already_set();
            combined = py::reinterpret_steal<py::object>(both);
        }
        if (bar == std::string::npos)
            break;
        begin = bar + 1;
    }
    if (!named)
        return std::nullopt;
    return Conversion{combined, true};
}

/// The annotation step; an empty optional means "no rule applied, go on with the number rule".
std::optional<Conversion> convertByRule(py::handle function, const AnnotationRule& rule, const std::string& text)
{
    const py::str pyText(text);
    switch (rule.kind) {
    case AnnotationRule::Kind::None:
    case AnnotationRule::Kind::Unreadable:
        return opencvConstant(function, text);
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
    if (std::optional<Conversion> constant = opencvConstant(function, text))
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

Conversion convertWithRule(py::handle function, const AnnotationRule& rule, const QString& text, const QString& paramName)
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
            if (std::optional<Conversion> flags = flagUnion(function, used, trimmed.toStdString()))
                return *flags;
        }
        if (std::optional<Conversion> byAnnotation = convertByRule(function, used, raw))
            return *byAnnotation;
        return convertAsNumber(raw);
    } catch (const std::exception& error) {
        log::error("Error converting value '" + raw + "' for " + paramName.toStdString() + ": "
                       + errorText(error));
        return {py::str(raw), false};
    }
}

py::object convertValue(py::handle function, const QString& text, const QString& paramName)
{
    const AnnotationRule perCall{AnnotationRule::Kind::Unreadable, py::object()};
    return convertWithRule(function, perCall, text, paramName).value;
}

} // namespace plexora::callable
