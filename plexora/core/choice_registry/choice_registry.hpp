#pragma once
// The enumeration registry: the one place that answers whether a parameter of a library function
// takes an enumeration, and which one.
//
// The registry is a Python dict from a library prefix ("cv2", "PIL", "scipy.ndimage") to that
// library's parameter map, held by reference (the table module's own dict object, never a copy),
// in registration order; re-registering a prefix replaces its map and keeps its place. A map's
// keys are (function name, parameter name) pairs, its values enumeration classes.
//
// Lookup by (module path, function name, parameter name):
//   1. names to try: the parameter name, then its keyword-safe variant when it has one
//      ("type" -> "type_param", "type_param" -> "type"; only for the 30 keyword-safe words);
//   2. the map registered under exactly the module path, if any;
//   3. otherwise, or without a hit, every prefix in registration order that equals the module
//      path or is followed by "." in it ("cv2" matches "cv2.cuda", not "cv2x"); the first prefix
//      holding the pair wins, not the longest.
// Function and parameter names match exactly, case included. Nothing is cached between lookups,
// so later changes of a registered map are seen.
//
// The Python face (module orvane_ext_plexora.core.choice_registry) registers the OpenCV, Pillow
// and scipy.ndimage tables at import, each optional. All functions here need the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace plexora::choices {

/// The 30 words whose parameter names have a keyword-safe "<word>_param" variant.
const std::vector<std::string>& keywordSafeWords();

/// The parameter names a lookup tries, in order.
std::vector<std::string> parameterNameVariants(const std::string& paramName);

/// True when `prefix` equals `modulePath` or is followed by "." in it.
bool prefixMatches(const std::string& prefix, const std::string& modulePath);

/// The enumeration class for the parameter, or None. `registry` is the prefix -> map dict.
PLEXORA_API pybind11::object findEnumAnnotation(pybind11::handle registry,
                                                const std::string& modulePath,
                                                const std::string& funcName,
                                                const std::string& paramName);

/// Stores `mappings` under `prefix`, replacing any map stored there, and logs at debug level
/// "Registered <n> enum mappings for <prefix>".
PLEXORA_API void registerEnumMappings(pybind11::handle registry, const std::string& prefix,
                                      pybind11::handle mappings);

} // namespace plexora::choices
