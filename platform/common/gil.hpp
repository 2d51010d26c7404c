#pragma once
// GIL helpers. The GUI thread waits in the event loop without the GIL; every entry from Qt into
// code that touches Python takes it. pybind11's scoped guards are re-entrant and cheap, so these
// helpers only add the "is there an interpreter at all" question that C++ callers need.

#include <pybind11/pybind11.h>

#include <utility>

namespace plexora {

/// True when an interpreter is running in this process (the host's, a test's, or pytest's).
inline bool pythonAvailable() { return Py_IsInitialized() != 0; }

/// Runs fn with the GIL held and returns its result. The interpreter must be running.
template <class Fn>
decltype(auto) withGil(Fn&& fn)
{
    pybind11::gil_scoped_acquire gil;
    return std::forward<Fn>(fn)();
}

/// Runs fn with the GIL released (for long pure-C++ work called from Python).
template <class Fn>
decltype(auto) withoutGil(Fn&& fn)
{
    pybind11::gil_scoped_release release;
    return std::forward<Fn>(fn)();
}

} // namespace plexora
