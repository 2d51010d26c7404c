#pragma once
// Argument checks of the Python face: every argument is checked against its declared type before
// anything runs, and a mismatch raises TypeError naming the argument, as a checking decorator
// would. Also the conversions of the converter's records to Python values.

#include "core/script_bridge/graph_to_code_converter.hpp"

#include <pybind11/pybind11.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plexora::script_bridge::bindings {

/// A str argument (subclasses of str pass).
std::string argText(pybind11::handle value, const char* name);
std::optional<std::string> argOptionalText(pybind11::handle value, const char* name);
/// A dict argument, converted to the value model.
Json argDict(pybind11::handle value, const char* name);
std::optional<Json> argOptionalDict(pybind11::handle value, const char* name);
long argInt(pybind11::handle value, const char* name);
bool argBool(pybind11::handle value, const char* name);
/// A list of str.
std::vector<std::string> argTextList(pybind11::handle value, const char* name);
/// A set (or frozenset) of str.
std::set<std::string> argTextSet(pybind11::handle value, const char* name);
/// A Python object of the named ast class.
pybind11::handle argAst(pybind11::handle value, const char* name, const char* astClass);

pybind11::object optionalText(const std::optional<std::string>& value);
pybind11::set textSet(const std::set<std::string>& values);
pybind11::list textList(const std::vector<std::string>& values);
pybind11::dict paramRecordToPython(const ParamRecord& record);
ParamRecord paramRecordFromPython(const Json& meta);
pybind11::dict uiParamToPython(const UiParam& record);
pybind11::dict groupToPython(const IfElseGroup& group);

} // namespace plexora::script_bridge::bindings
