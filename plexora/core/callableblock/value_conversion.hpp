#pragma once
// Turns the text of a parameter's input widget into the value handed to the callable, by the rule
// the generated script shares (core/flag_union/field_text.hpp): Python's literal syntax first
// (`ast.literal_eval`, never `eval`), then flags combined with `|`, then the parameter's annotation
// (enumeration member, bool words, `int`/`float`/`str`), then a number, else the text itself. Adds
// the node's messages and never raises. Needs the GIL.
//
// A node reads each parameter's annotation once (`annotationRuleOf`) and converts with that rule;
// `convertValue` without a rule reads the signature afresh, for callers without a plan. The rule
// types hold Python objects and stay inside this library (hidden, as pybind11's own types are).

#include "core/flag_union/field_text.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <QString>

#include <string>

namespace plexora::callable {

/// How a parameter's annotation reads a text that is not a literal (field_text.hpp).
struct PLEXORA_INTERNAL AnnotationRule {
    bool readable = true; ///< false: the annotation could not be examined: decide on every call, as without a plan
    fieldtext::Annotation annotation;
};

/// The rule of one annotation (`inspect.Parameter.empty` selects nothing). Never raises.
AnnotationRule annotationRuleOf(pybind11::handle annotation);

/// A converted text, and whether the same text always gives an equal, unshared value again
/// (immutable and converted without a message), so that it may be kept while the text is unchanged.
struct PLEXORA_INTERNAL Conversion {
    pybind11::object value;
    bool reusable = false;
};

/// `_convert_value` with a rule read beforehand; `function` is only consulted for an unreadable
/// rule. `callPath` is the callable's path as the node's type gives it
/// (flags::callablePathOfNodeType): its module is the one a flag name may carry, and an OpenCV path
/// makes cv2's constants names. Blank text gives None.
Conversion convertWithRule(pybind11::handle function, const std::string& callPath, const AnnotationRule& rule,
                           const QString& text, const QString& paramName);

/// `_convert_value(text, paramName)` for the callable `function` of path `callPath` (its signature
/// is read afresh on every call). Blank text gives None.
PLEXORA_API pybind11::object convertValue(pybind11::handle function, const std::string& callPath, const QString& text,
                                          const QString& paramName);

/// True for the four words that mean "on" (case-insensitive, not trimmed): true, 1, yes, on.
bool isTrueWord(const QString& text);

/// The switch and button rule: None is on, text by `isTrueWord`, anything else by its truth.
PLEXORA_API bool switchStateOf(pybind11::handle value, bool noneMeans = true);

} // namespace plexora::callable
