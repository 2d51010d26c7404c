#pragma once
// Names a value saved into the host's workspace never takes: names that are no identifier, names
// beginning with "_", and the console's own names below. The save-to-workspace node refuses them;
// the script the converter writes falls back to "data" for them.

#include <array>
#include <string>
#include <string_view>

namespace plexora::stdblocks {

inline constexpr std::array<std::string_view, 7> ReservedWorkspaceNames{"workspace", "main",  "In",  "Out",
                                                                        "get_ipython", "exit", "quit"};

/// The names as a Python tuple literal: ('workspace', 'main', ...).
inline std::string reservedWorkspaceNamesTuple()
{
    std::string text = "(";
    for (std::size_t i = 0; i < ReservedWorkspaceNames.size(); ++i)
        text += (i ? ", '" : "'") + std::string(ReservedWorkspaceNames[i]) + "'";
    return text + ")";
}

} // namespace plexora::stdblocks
