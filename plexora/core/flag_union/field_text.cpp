/*
 * Turns field text into Python values and, in valueSource, values back into Python source.
 * readParameterText tries one reading after another (literal, flag union, annotation, number) and
 * takes the first that answers; the helpers return nothing to say that the next one should try.
 * readVariableText and readKeywordValueText work without an annotation and fall back to the
 * stripped text. Python errors that do not count as a rejection propagate to the caller.
 */
#include "core/flag_union/field_text.hpp"

#include "support/py_convert.hpp"

namespace py = pybind11;

namespace plexora::fieldtext {
namespace {

std::string stripped(const std::string& text) { return py::str(text).attr("strip")().cast<std::string>(); }

py::object builtin(const char* name) { return py::module_::import("builtins").attr(name); }

/// The value, or nothing when Python rejects the text with a value or syntax error.
template <typename Convert>
std::optional<py::object> unlessRejected(Convert convert, bool syntaxToo)
{
    // Subclasses match too, so the JSON decoder's error counts as a ValueError. Other exceptions,
    // a TypeError for example, are rethrown.
    try {
        return convert();
    } catch (const py::error_already_set& error) {
        if (error.matches(PyExc_ValueError) || (syntaxToo && error.matches(PyExc_SyntaxError)))
            return std::nullopt;
        throw;
    }
}

std::optional<Reading> opencvConstant(const std::string& callPath, const std::string& text)
{
    if (!flags::isOpenCvCall(callPath))
        return std::nullopt;
    if (std::optional<py::object> value = flags::opencvConstant(text))
        return Reading{std::move(*value)};
    return std::nullopt;
}

std::optional<Reading> flagUnion(const std::string& callPath, const Annotation& annotation, const std::string& text)
{
    // Looks names up in __members__, which also holds aliases. It answers nothing for an unknown
    // name or when the annotation is not an enumeration.
    auto member = [&annotation](const std::string& name) -> std::optional<py::object> {
        if (annotation.kind != Annotation::Kind::Enum)
            return std::nullopt;
        const py::object members = annotation.type.attr("__members__");
        const py::str key(name);
        if (!members.contains(key))
            return std::nullopt;
        return memberPassed(annotation.type, members[key]);
    };
    if (std::optional<flags::FlagUnion> flags = flags::readFlagUnion(text, callPath, member))
        return Reading{std::move(flags->value), std::move(flags->expression)};
    return std::nullopt;
}

// Tries the member name, then the text of each member's name and value, then an OpenCV constant.
// For a member NEAREST with the value "nearest", the text NEAREST is found by the subscript and
// nearest by the loop. Text that fits nothing is returned as it is, the one reading here that sets
// the third field of Reading.
std::optional<Reading> byMember(const std::string& callPath, const Annotation& annotation, const std::string& text)
{
    const py::str pyText(text);
    try {
        return Reading{memberPassed(annotation.type, annotation.type[pyText])};
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_KeyError))
            throw;
    }
    // Iterating an enumeration skips aliases and follows definition order, so the first member
    // with a fitting value wins. A Python error during the walk ends it, and the OpenCV lookup
    // comes next.
    try {
        for (py::handle member : annotation.type) {
            if (py::str(member.attr("name")).equal(pyText) || py::str(member.attr("value")).equal(pyText))
                return Reading{memberPassed(annotation.type, member)};
        }
    } catch (const py::error_already_set&) {
    }
    if (std::optional<Reading> constant = opencvConstant(callPath, text))
        return constant;
    return Reading{pyText, {}, true};
}

// Only an unannotated parameter can come back without a reading and reach asNumber. The other
// kinds give a value or throw: for an int annotation, the text abc raises Python's ValueError,
// which is not caught here.
std::optional<Reading> byAnnotation(const std::string& callPath, const Annotation& annotation, const std::string& text)
{
    switch (annotation.kind) {
    case Annotation::Kind::None:
        return opencvConstant(callPath, text);
    case Annotation::Kind::Bool:
        // Text that is not a true word gives False, not an error.
        return Reading{py::bool_(isTrueWord(text))};
    case Annotation::Kind::Type:
        return Reading{annotation.type(py::str(text))};
    case Annotation::Kind::Enum:
        return byMember(callPath, annotation, text);
    }
    return std::nullopt;
}

// A dot selects float, otherwise int is tried: 007 becomes 7. Text the type rejects with a
// ValueError comes back unchanged as a str.
Reading asNumber(const std::string& text)
{
    const char* type = text.find('.') != std::string::npos ? "float" : "int";
    std::optional<py::object> number = unlessRejected([&] { return builtin(type)(py::str(text)); }, false);
    return Reading{number ? std::move(*number) : py::object(py::str(text))};
}

// Subclasses are refused on purpose: an IntEnum member is an int and a named tuple is a tuple, but
// source written for the base type would lose the real type.
bool isExactly(py::handle value, PyTypeObject* type) { return Py_TYPE(value.ptr()) == type; }

// One item without a source makes the whole container fail, while an empty container gives an
// empty string, not a failure.
std::optional<std::string> joinedSources(py::handle items, const char* separator = ", ")
{
    std::string joined;
    bool first = true;
    for (py::handle item : items) {
        std::optional<std::string> source = valueSource(item);
        if (!source)
            return std::nullopt;
        joined += (first ? "" : separator) + *source;
        first = false;
    }
    return joined;
}

} // namespace

// PyObject_IsSubclass raises for something that is not a class, so the type check comes first.
bool isEnumClass(py::handle annotation)
{
    if (!PyType_Check(annotation.ptr()))
        return false;
    try {
        const py::object enumBase = py::module_::import("enum").attr("Enum");
        const int result = PyObject_IsSubclass(annotation.ptr(), enumBase.ptr());
        // A negative result means a Python error is pending. Throwing takes it off the
        // interpreter, and the handler below decides whether it just means "not an enumeration".
        if (result < 0)
            throw py::error_already_set();
        return result == 1;
    } catch (const py::error_already_set& error) {
        if (error.matches(PyExc_TypeError) || error.matches(PyExc_AttributeError))
            return false;
        throw;
    }
}

// Anything not recognised keeps the kind None and is read like a parameter without annotation.
// That includes an annotation stored as a string, since "int" does not equal the class int.
Annotation annotationOf(py::handle annotation)
{
    Annotation result{Annotation::Kind::None, py::reinterpret_borrow<py::object>(annotation)};
    if (annotation.is(py::module_::import("inspect").attr("Parameter").attr("empty")) || annotation.is_none())
        return result;
    if (isEnumClass(annotation))
        result.kind = Annotation::Kind::Enum;
    else if (result.type.equal(builtin("bool")))
        result.kind = Annotation::Kind::Bool;
    else if (result.type.equal(builtin("int")) || result.type.equal(builtin("float")) || result.type.equal(builtin("str")))
        result.kind = Annotation::Kind::Type;
    return result;
}

// Matches the module name either bare or under its package. A class whose __module__ is missing or
// not a string does not count.
bool isChoiceTableEnum(py::handle enumClass)
{
    const py::object module = py::getattr(enumClass, "__module__", py::none());
    if (!PyUnicode_Check(module.ptr()))
        return false;
    const std::string name = module.cast<std::string>();
    for (const char* table : {"opencv_choices", "ndimage_choices", "pillow_choices"})
        if (name == table || name == std::string("orvane_ext_plexora.core.") + table)
            return true;
    return false;
}

// Members of the choice tables are passed as their raw value, members of any other enumeration as
// the member itself.
py::object memberPassed(py::handle enumClass, py::handle member)
{
    if (isChoiceTableEnum(enumClass))
        return member.attr("value");
    return py::reinterpret_borrow<py::object>(member);
}

bool isTrueWord(const std::string& text)
{
    const std::string lower = py::str(text).attr("lower")().cast<std::string>();
    return lower == "true" || lower == "1" || lower == "yes" || lower == "on";
}

Reading readParameterText(const std::string& text, const std::string& callPath,
                          const std::function<Annotation()>& annotationOfParameter)
{
    const std::string trimmed = stripped(text);
    if (trimmed.empty())
        return Reading{py::none()};
    // Returning here means annotationOfParameter is not called, so the annotation has no say over
    // text that literalEval accepts.
    if (std::optional<py::object> literal = literalEval(trimmed))
        return Reading{std::move(*literal)};
    const Annotation annotation = annotationOfParameter();
    // Bool, int, float and str parameters skip the union reading, so for a str parameter a|b stays
    // ordinary text.
    if (annotation.kind == Annotation::Kind::None || annotation.kind == Annotation::Kind::Enum) {
        if (std::optional<Reading> flags = flagUnion(callPath, annotation, trimmed))
            return std::move(*flags);
    }
    // Gets the untrimmed text, so a str parameter keeps its surrounding spaces.
    if (std::optional<Reading> annotated = byAnnotation(callPath, annotation, text))
        return std::move(*annotated);
    return asNumber(text);
}

py::object readVariableText(const std::string& text)
{
    const py::str trimmed(stripped(text));
    const std::string value = trimmed.cast<std::string>();
    if (value.empty())
        return py::none();
    const py::object evaluateLiteral = py::module_::import("ast").attr("literal_eval");
    const char first = value.front();
    if (first == '[' || first == '{') {
        // JSON goes first because [true, null] is valid JSON but not a Python literal; a list with
        // single-quoted strings fails there and is read by literal_eval.
        const py::object loads = py::module_::import("json").attr("loads");
        if (auto parsed = unlessRejected([&] { return loads(trimmed); }, false))
            return *parsed;
        if (auto parsed = unlessRejected([&] { return evaluateLiteral(trimmed); }, true))
            return *parsed;
    }
    if (first == '(' || first == '{') {
        if (auto parsed = unlessRejected([&] { return evaluateLiteral(trimmed); }, true))
            return *parsed;
    }
    const std::string lower = py::str(trimmed.attr("lower")()).cast<std::string>();
    if (lower == "true" || lower == "false")
        return py::bool_(lower == "true");
    // A dot or an e skips int and goes straight to float: 12 gives the int 12, 1e3 gives 1000.0.
    // Text such as nan or inf is rejected by int and then accepted by float.
    if (lower.find('.') == std::string::npos && lower.find('e') == std::string::npos) {
        if (auto number = unlessRejected([&] { return builtin("int")(trimmed); }, false))
            return *number;
    }
    if (auto number = unlessRejected([&] { return builtin("float")(trimmed); }, false))
        return *number;
    return trimmed;
}

py::object readKeywordValueText(const std::string& text)
{
    const py::str trimmed(stripped(text));
    if (std::optional<py::object> literal = literalEval(trimmed.cast<std::string>()))
        return std::move(*literal);
    return trimmed;
}

// Produces an expression that rebuilds the value, descending into containers. Types outside the
// list, subclasses included, give nothing.
std::optional<std::string> valueSource(py::handle value)
{
    if (value.is_none() || isExactly(value, &PyBool_Type) || isExactly(value, &PyLong_Type)
        || isExactly(value, &PyUnicode_Type) || isExactly(value, &PyBytes_Type))
        return py::repr(value).cast<std::string>();
    if (isExactly(value, &PyFloat_Type)) {
        const std::string repr = py::repr(value).cast<std::string>();
        // The repr of these three is a bare name that Python source does not define, so they are
        // written as a float call on a string.
        return repr == "inf" || repr == "-inf" || repr == "nan" ? "float('" + repr + "')" : repr;
    }
    if (isExactly(value, &PyComplex_Type)) {
        // Each part is an exact float, for which valueSource always has an answer, so
        // dereferencing needs no check. Going through the parts also covers infinite and nan
        // components.
        auto real = valueSource(py::float_(PyComplex_RealAsDouble(value.ptr())));
        auto imag = valueSource(py::float_(PyComplex_ImagAsDouble(value.ptr())));
        return "complex(" + *real + ", " + *imag + ")";
    }
    if (isExactly(value, &PyTuple_Type)) {
        std::optional<std::string> items = joinedSources(value);
        if (!items)
            return std::nullopt;
        // A single item needs the trailing comma: (5) is just 5, while (5,) is a tuple.
        return "(" + *items + (py::len(value) == 1 ? ",)" : ")");
    }
    if (isExactly(value, &PyList_Type)) {
        std::optional<std::string> items = joinedSources(value);
        return items ? std::optional<std::string>("[" + *items + "]") : std::nullopt;
    }
    if (isExactly(value, &PySet_Type) || isExactly(value, &PyFrozenSet_Type)) {
        std::optional<std::string> items = joinedSources(value);
        if (!items)
            return std::nullopt;
        // Empty braces would be a dict, so an empty set is written set() and an empty frozenset
        // frozenset(set()).
        const std::string set = py::len(value) == 0 ? "set()" : "{" + *items + "}";
        return isExactly(value, &PySet_Type) ? set : "frozenset(" + set + ")";
    }
    if (isExactly(value, &PyDict_Type)) {
        std::string joined;
        for (auto [key, item] : py::reinterpret_borrow<py::dict>(value)) {
            std::optional<std::string> keySource = valueSource(key);
            std::optional<std::string> itemSource = valueSource(item);
            if (!keySource || !itemSource)
                return std::nullopt;
            // Each entry adds at least its colon, so joined is empty only before the first one.
            joined += (joined.empty() ? "" : ", ") + *keySource + ": " + *itemSource;
        }
        return "{" + joined + "}";
    }
    return std::nullopt;
}

} // namespace plexora::fieldtext
