#pragma once
// The pattern that reads a branch index out of a port name ("branch 3", "Branch_3", "arg_3",
// "out3", ...): searched case-insensitively, anywhere in the trimmed name; the digits are the
// index. The if/else pair and the graph-to-code converter read branch ports by it.

namespace plexora::stdblocks {

inline constexpr const char* BranchPortPattern = R"((?:branch|arg|out)[ _]?(\d+)$)";

} // namespace plexora::stdblocks
