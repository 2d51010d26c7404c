#pragma once
// The print node's preview of any Python value: a header naming the value's type with its length,
// shape or size, and a bounded extract of its content (numpy arrays, pandas frames and series,
// collections, strings, bytes, numbers, Qt objects, objects, callables), by a fixed order of type
// rules. Python's own text forms (pprint, numpy and pandas printing) make the text, so the rules
// run as fixed Python source compiled once. Always returns a text: a failing rule, or a value
// that looks like a pandas type but is none, gets a fallback text. The GIL must be held.

#include "support/export.hpp"
#include <pybind11/pybind11.h>

#include <string>

namespace plexora::stdblocks {

PLEXORA_API std::string formatValuePreview(const pybind11::handle& value);

} // namespace plexora::stdblocks
