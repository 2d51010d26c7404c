/*
 * Finds the enumeration of a function parameter by trying its name variants first in the map
 * stored under the exact module path, then in the maps whose prefix covers that path. The registry
 * dict comes from the caller, so the only state kept here is constant. A miss is None, while a
 * Python error during a lookup leaves as a C++ exception.
 */
#include "core/choice_registry/choice_registry.hpp"

#include "support/log.hpp"

#include <algorithm>

namespace py = pybind11;

namespace plexora::choices {
namespace {

const std::string kParamSuffix = "_param";

bool isKeywordSafeWord(const std::string& word)
{
    const auto& words = keywordSafeWords();
    return std::find(words.begin(), words.end(), word) != words.end();
}

/// The first present, non-empty entry of `map` under (funcName, name) for the given names.
py::object lookupInMap(py::handle map, const py::str& funcName, const std::vector<std::string>& names)
{
    py::object get = map.attr("get");
    for (const std::string& name : names) {
        py::object found = get(py::make_tuple(funcName, py::str(name)), py::none());
        // PyObject_IsTrue gives 1, 0 or -1. A falsy entry (0) counts as a miss and the next name
        // is tried; -1 leaves a Python error set, which is rethrown below.
        if (PyObject_IsTrue(found.ptr()) == 1)
            return found;
        if (PyErr_Occurred())
            throw py::error_already_set();
    }
    return py::none();
}

} // namespace

const std::vector<std::string>& keywordSafeWords()
{
    // "type" is no keyword, but generated node signatures rename it like one.
    static const std::vector<std::string> words{
        "class", "type",  "from",   "import", "def",    "return",   "if",    "else",     "for",   "while",
        "try",   "except", "with",  "as",     "in",     "is",       "and",   "or",       "not",   "lambda",
        "pass",  "break", "continue", "raise", "finally", "yield",  "global", "nonlocal", "del",  "assert",
    };
    return words;
}

std::vector<std::string> parameterNameVariants(const std::string& paramName)
{
    std::vector<std::string> names{paramName};
    if (isKeywordSafeWord(paramName)) {
        // "class" yields "class" and "class_param". In the other direction "type_param" loses its
        // 6-character suffix and adds "type", while "size_param" stays alone because "size" is not
        // in the list.
        names.push_back(paramName + kParamSuffix);
    } else if (paramName.size() > kParamSuffix.size() && paramName.ends_with(kParamSuffix)) {
        const std::string base = paramName.substr(0, paramName.size() - kParamSuffix.size());
        if (isKeywordSafeWord(base))
            names.push_back(base);
    }
    return names;
}

bool prefixMatches(const std::string& prefix, const std::string& modulePath)
{
    // The appended dot limits matches to whole path components: "PIL" covers "PIL.Image" but not
    // "PILx".
    return modulePath == prefix || modulePath.starts_with(prefix + ".");
}

py::object findEnumAnnotation(py::handle registry, const std::string& modulePath, const std::string& funcName,
                              const std::string& paramName)
{
    const std::vector<std::string> names = parameterNameVariants(paramName);
    const py::str function(funcName);
    const py::str exactKey(modulePath);

    // Tested first because indexing a missing key would raise KeyError. This step lets an exact
    // entry win over a shorter prefix registered earlier; for deeper paths registration order
    // decides.
    if (registry.attr("__contains__")(exactKey).cast<bool>()) {
        py::object found = lookupInMap(registry[exactKey], function, names);
        if (!found.is_none())
            return found;
    }
    // A snapshot of the entries, so that a map's lookup cannot disturb the iteration.
    const py::list entries(registry.attr("items")());
    for (py::handle entry : entries) {
        const py::tuple pair = py::reinterpret_borrow<py::tuple>(entry);
        // The exact entry, if there is one, matches here again after its miss, which only repeats
        // the miss.
        if (!prefixMatches(pair[0].cast<std::string>(), modulePath))
            continue;
        py::object found = lookupInMap(pair[1], function, names);
        if (!found.is_none())
            return found;
    }
    return py::none();
}

void registerEnumMappings(py::handle registry, const std::string& prefix, py::handle mappings)
{
    registry[py::str(prefix)] = mappings;
    log::debug("Registered " + std::to_string(py::len(mappings)) + " enum mappings for " + prefix);
}

} // namespace plexora::choices
