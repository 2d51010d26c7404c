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

/// True when this thread holds the GIL (false when no interpreter runs).
inline bool gilHeld() { return pythonAvailable() && PyGILState_Check() != 0; }

/// Releases the GIL for its lifetime when this thread holds it, and takes it back at the end;
/// does nothing otherwise. Put one around every nested event loop (QDialog::exec, QMenu::exec,
/// processEvents) and every wait for another thread: Python work that runs meanwhile (timers,
/// other windows, the background loader, a user's thread) must be able to take the GIL.
class GilReleasedIfHeld {
public:
    GilReleasedIfHeld() : m_saved(gilHeld() ? PyEval_SaveThread() : nullptr) {}
    ~GilReleasedIfHeld()
    {
        if (m_saved)
            PyEval_RestoreThread(m_saved);
    }
    GilReleasedIfHeld(const GilReleasedIfHeld&) = delete;
    GilReleasedIfHeld& operator=(const GilReleasedIfHeld&) = delete;

private:
    PyThreadState* m_saved; ///< this thread's state while released, or null
};

/// Runs fn with the GIL released when this thread holds it (see GilReleasedIfHeld) and returns its
/// result: `withGilReleased([&] { return dialog.exec(); })`.
template <class Fn>
decltype(auto) withGilReleased(Fn&& fn)
{
    GilReleasedIfHeld release;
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
