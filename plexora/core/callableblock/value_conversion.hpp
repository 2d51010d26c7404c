#pragma once
// Turns the text of a parameter's input widget into the value handed to the callable: Python's
// literal syntax first (`ast.literal_eval`, never `eval`), then the parameter's annotation
// (enumeration member, bool words, `int`/`float`/`str`), then a number, else the text itself.
// Never raises. Needs the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <QString>

namespace plexora::callable {

/// `_convert_value(text, paramName)` for the callable `function` (its signature is read afresh on
/// every call). Blank text gives None.
PLEXORA_API pybind11::object convertValue(pybind11::handle function, const QString& text, const QString& paramName);

/// True for the four words that mean "on" (case-insensitive, not trimmed): true, 1, yes, on.
bool isTrueWord(const QString& text);

/// The switch and button rule: None is on, text by `isTrueWord`, anything else by its truth.
PLEXORA_API bool switchStateOf(pybind11::handle value, bool noneMeans = true);

} // namespace plexora::callable
