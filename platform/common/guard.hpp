#pragma once
// No exception leaves a Qt callback, and none runs Python without the GIL. Every slot, event
// handler, timer and hook runs its body through `guarded`, which takes the GIL (when an
// interpreter runs; re-entrant), catches everything, logs it with the callback's name, and reports
// whether the body completed. A body that opens a nested event loop (a modal dialog, a menu,
// processEvents) releases the GIL around it with withGilReleased (gil.hpp).

#include <functional>
#include <string>

namespace plexora {

/// Runs body with the GIL held; on any exception logs "<where>: <what>" at error level (to `loggerName`, or the
/// root logger) and returns false. Returns true when body completed.
bool guarded(const char* where, const std::function<void()>& body, const std::string& loggerName = {}) noexcept;

} // namespace plexora
