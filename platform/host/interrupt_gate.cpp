/*
 * A stop request takes one of two paths: while g_pumpDepth is above zero it waits in g_pending
 * until leavePump hands it over, otherwise it goes to the interpreter at once and is noted for
 * endRun to report. Calls must come in pairs, beginRun with endRun and enterPump with leavePump,
 * since both depths are plain counts.
 */
#include "host/interrupt_gate.hpp"

#include <pybind11/pybind11.h>

#include <pythread.h>

#include <atomic>
#include <csignal>

namespace py = pybind11;

namespace orvane::interrupt_gate {
namespace {

std::atomic<int> g_runDepth{0};
std::atomic<int> g_pumpDepth{0};
std::atomic<bool> g_pending{false};
std::atomic<unsigned long> g_runThread{0};
std::atomic<bool> g_asyncSent{false};
std::atomic<bool> g_signalSent{false};

} // namespace

void beginRun()
{
    // A nested run skips this block and keeps the outer run's thread and flags.
    if (g_runDepth.fetch_add(1) == 0) {
        g_runThread = PyThread_get_thread_ident();
        g_pending = false;
        g_asyncSent = false;
        g_signalSent = false;
    }
}

bool endRun()
{
    if (g_runDepth.fetch_sub(1) != 1)
        return false;
    g_pending = false;
    const bool signalled = g_signalSent.exchange(false);
    return g_asyncSent.exchange(false) || signalled;
}

bool running() { return g_runDepth.load() > 0; }

void request()
{
    if (!running())
        return;
    if (g_pumpDepth.load() > 0) {
        g_pending = true;
        return;
    }
    py::gil_scoped_acquire gil;
    // Asked again because the run may have ended during the wait for the GIL.
    if (running()) {
        g_asyncSent = true;
        PyThreadState_SetAsyncExc(g_runThread.load(), PyExc_KeyboardInterrupt);
    }
}

bool requestFromSignal() noexcept
{
    if (!running())
        return false;
    if (g_pumpDepth.load() > 0) {
        g_pending = true;
        return true;
    }
    g_signalSent = true;
    PyErr_SetInterruptEx(SIGINT);
    return true;
}

void enterPump() { g_pumpDepth.fetch_add(1); }

bool leavePump()
{
    g_pumpDepth.fetch_sub(1);
    // The exchange comes last, so leaving an inner pump (depth 2 to 1) keeps the request for the
    // outer one.
    return running() && g_pumpDepth.load() == 0 && g_pending.exchange(false);
}

} // namespace orvane::interrupt_gate
