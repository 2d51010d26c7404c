#pragma once
// Reading a JSON file the user gives (a session, the wrapper settings) through Python's json, with
// its failures said in this program's words. Needs the GIL.

#include <pybind11/pybind11.h>

#include <string>

namespace plexora {

/// `json.load(file)` of an open text file. A failure raises ValueError whose message begins with
/// `subject` (how the caller names the file, "session file '<path>'" or "it") and says what is
/// wrong: where the JSON is damaged ("is damaged or truncated at line 3, column 7: ..."), that
/// it is no UTF-8 text, or that it holds an integer of more digits than Python reads (the limit
/// named); the original error is its cause. Other errors pass unchanged.
pybind11::object loadJsonFile(const pybind11::object& file, const std::string& subject);

} // namespace plexora
