#pragma once
// Entry from Qt into function-node code: takes the GIL and keeps every exception inside. An
// interrupt raised by a callable cannot travel through Qt, so it is handed back to the interpreter
// (raised at its next check); anything else is logged.

#include <functional>

namespace plexora::callable {

void runSlot(const char* where, const std::function<void()>& body) noexcept;

} // namespace plexora::callable
