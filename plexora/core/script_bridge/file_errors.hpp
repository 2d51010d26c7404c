#pragma once
// Errors about a file the converters read: whatever step fails, the error names the file first.
// Needs the GIL.

#include <functional>
#include <string>

namespace plexora::script_bridge {

/// Runs `step`. A ValueError, TypeError or KeyError it raises (of any subclass, a pybind11
/// exception included) is raised again as that base kind, the original as its cause, with its
/// message after `file` and ": " (unless it begins with `file` already); any other error, such
/// as the file's own, which names it, passes as it is.
void namingFile(const std::string& file, const std::function<void()>& step);

} // namespace plexora::script_bridge
