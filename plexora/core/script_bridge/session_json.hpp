#pragma once
// The converter's value model: sessions, node records and their values as order-preserving JSON
// values (keys and lists keep their order), with the Python-facing conversions.
//
// Python values map as: None <-> null, bool <-> boolean, int <-> integer (an int beyond 64 bits
// is kept exactly, as its decimal text in a binary value), float <-> float (NaN and infinities
// included), str <-> string, list/tuple -> array -> list, dict (str keys) <-> object. Other
// Python types raise TypeError; a text that is no valid Unicode (a lone surrogate) and lists or
// mappings nested deeper than kMaxValueNesting raise ValueError naming where they are.
// Every function that touches Python needs the GIL.

#include <nlohmann/json.hpp>
#include <pybind11/pybind11.h>

#include <string>

namespace plexora::script_bridge {

using Json = nlohmann::ordered_json;

/// Deepest nesting of lists and mappings a session value may have (the session itself is level
/// 1), as Python's own JSON reader allows about as deep a file.
inline constexpr int kMaxValueNesting = 1000;

/// Converts a Python value into the value model (see the table above).
Json jsonFromPython(pybind11::handle value);

/// The UTF-8 text of a Python str; ValueError naming `where` for a text with a lone surrogate.
std::string textFromPython(pybind11::handle text, const std::string& where);

/// True for an integer beyond 64 bits (held as its decimal text).
bool isBigInteger(const Json& value);

/// Converts a value back into a Python object (objects become dicts in key order).
pybind11::object jsonToPython(const Json& value);

/// Python's truth of the value: null, false, 0, 0.0, "", [] and {} are false.
bool isTruthy(const Json& value);

/// Python's `str()` of the value: a string as it stands, everything else in Python's text form.
std::string textOf(const Json& value);

/// Python's `repr()` of the value. ValueError for lists and mappings nested more than
/// kMaxLiteralNesting levels: Python's parser reads no deeper literal back.
std::string reprOf(const Json& value);

/// Deepest nesting of a list or mapping literal the script may hold.
inline constexpr int kMaxLiteralNesting = 100;

/// `record[key]` when record is an object holding key, else nullptr.
const Json* findKey(const Json& record, const std::string& key);

/// The value under key when it is present and true in Python's sense, else nullptr
/// (the "missing or empty" reading used throughout the converter).
const Json* findTruthy(const Json& record, const std::string& key);

/// The record's "custom" mapping; an empty object when it is missing or empty.
/// Raises TypeError when it is present but not a mapping.
const Json& customOf(const Json& record);

/// Text of record[key] when present (Python `str()`), else the fallback. "Missing" only.
std::string textOr(const Json& record, const std::string& key, const std::string& fallback);

/// Text of record[key] when present and true, else the fallback ("missing or empty").
std::string truthyTextOr(const Json& record, const std::string& key, const std::string& fallback);

} // namespace plexora::script_bridge
