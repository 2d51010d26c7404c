#pragma once
// Which thread is the GUI thread, and how another thread has work done there. Node classes and
// widgets are made only on the GUI thread; other threads get deferred factories instead, or hand
// their work over with `runOnGuiThread`.

#include <chrono>
#include <functional>
#include <stdexcept>

namespace plexora {

/// True on the Qt application's GUI thread; without a Qt application, on the interpreter's main
/// thread (takes the GIL for that question).
bool onGuiThread();

/// Raised by `runOnGuiThread` when the GUI thread did not take the work in time.
class GuiThreadBusy : public std::runtime_error {
public:
    explicit GuiThreadBusy(std::chrono::milliseconds waited);
};

/// How long, by default, `runOnGuiThread` waits for the GUI thread to take the work while its event
/// loop does not turn.
inline constexpr std::chrono::milliseconds kGuiThreadTakesWithin{500};

/// Runs `work` on the GUI thread and returns when it has run, rethrowing what it threw. On the
/// GUI thread itself it runs at once. From another thread it is posted to the GUI thread, which
/// runs it when it next processes events, holding the GIL; the caller waits without the GIL. When
/// the GUI thread has not taken it and its event loop has not turned for `takeWithin` (it is busy
/// in one task, or waiting for the calling thread, which would otherwise wait for ever), or has
/// turned without taking it for 20 s, the work is withdrawn, never runs, and GuiThreadBusy is
/// raised. Once taken, the caller waits for its end. Needs a Qt application.
void runOnGuiThread(const std::function<void()>& work, std::chrono::milliseconds takeWithin = kGuiThreadTakesWithin);

} // namespace plexora
