#pragma once
// A tiny deliverable that another one links: proves that a module is also a C++ library.

#include <string>

namespace probe {

/// Counts calls across every module that links this library (one copy of the state).
int nextTicket();

std::string greeting(const std::string& name);

} // namespace probe
