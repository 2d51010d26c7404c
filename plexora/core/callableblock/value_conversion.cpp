/*
 * Converts parameter text to Python values and reduces a value to an on/off state. A rule made
 * once by annotationRuleOf is passed to convertWithRule on each conversion, while convertValue
 * passes a rule marked unreadable and so takes the path through the function's signature. A failed
 * conversion is logged and gives the raw text as a Python string, so the caller still gets a
 * value.
 */
#include "core/callableblock/value_conversion.hpp"

#include "core/callableblock/py_tools.hpp"
#include "support/py_convert.hpp"

#include <optional>
#include <string>

namespace py = pybind11;

namespace plexora::callable {

bool switchStateOf(py::handle value, bool noneMeans)
{
    if (value.is_none())
        return noneMeans;
    if (py::isinstance<py::str>(value))
        return isTrueWord(QString::fromStdString(value.cast<std::string>()));
    // Python's own truth test, so 0 and an empty list are off. An object whose truth test raises
    // makes this throw, which the caller has to handle.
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
    // A container is only as fixed as its elements: (1, 2) passes, while (1, [2]) fails because
    // the inner list could be changed by one run and seen by the next.
    if (PyTuple_CheckExact(object) || PyFrozenSet_CheckExact(object)) {
        for (py::handle element : value) {
            if (!isImmutable(element))
                return false;
        }
        return true;
    }
    return false;
}

/// The rule of `paramName` in the signature read now; a name that is not a parameter selects none.
fieldtext::Annotation annotationFromSignature(py::handle function, const QString& paramName)
{
    const py::object parameters = signatureOf(function).attr("parameters");
    const py::str key(paramName.toStdString());
    if (!parameters.attr("__contains__")(key).cast<bool>())
        return {};
    return fieldtext::annotationOf(parameters[key].attr("annotation"));
}

} // namespace

AnnotationRule annotationRuleOf(py::handle annotation)
{
    try {
        return {true, fieldtext::annotationOf(annotation)};
    } catch (const std::exception&) {
        return {false, {fieldtext::Annotation::Kind::None, py::reinterpret_borrow<py::object>(annotation)}};
    }
}

Conversion convertWithRule(py::handle function, const std::string& callPath, const AnnotationRule& rule, const QString& text,
                           const QString& paramName)
{
    const std::string raw = text.toStdString();
    try {
        fieldtext::Annotation annotation = rule.annotation;
        // The lambda assigns the outer annotation as well as returning it, so that the warning
        // below names the type that was really used, even when it came from the signature.
        fieldtext::Reading reading = fieldtext::readParameterText(raw, callPath, [&] {
            if (!rule.readable)
                annotation = annotationFromSignature(function, paramName);
            return annotation;
        });
        if (reading.unmatchedMember) {
            log::warning("Could not convert '" + raw + "' to enum " + py::str(annotation.type).cast<std::string>());
            // Marked as not reusable so that the same text is converted again next time and the
            // warning is repeated.
            return {std::move(reading.value), false};
        }
        const bool reusable = isImmutable(reading.value);
        return {std::move(reading.value), reusable};
    } catch (const std::exception& error) {
        log::error("Error converting value '" + raw + "' for " + paramName.toStdString() + ": " + errorText(error));
        return {py::str(raw), false};
    }
}

py::object convertValue(py::handle function, const std::string& callPath, const QString& text, const QString& paramName)
{
    return convertWithRule(function, callPath, AnnotationRule{false, {}}, text, paramName).value;
}

bool isTrueWord(const QString& text) { return fieldtext::isTrueWord(text.toStdString()); }

} // namespace plexora::callable
