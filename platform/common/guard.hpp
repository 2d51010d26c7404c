#pragma once
// No exception leaves a Qt callback. Every slot, event handler, timer and hook runs its body
// through `guarded`, which catches everything, logs it with the callback's name, and reports
// whether the body completed.

#include <functional>
#include <string>

namespace plexora {

/// Runs body; on any exception logs "<where>: <what>" at error level (to `loggerName`, or the
/// root logger) and returns false. Returns true when body completed.
bool guarded(const char* where, const std::function<void()>& body, const std::string& loggerName = {}) noexcept;

} // namespace plexora
