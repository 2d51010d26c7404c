#pragma once
// Input as the X server delivers it, for the tests that run on a virtual X display (the `*_x11`
// entries): xdotool moves the real pointer and presses real keys, and a window manager's close
// request goes to a window as a WM_DELETE_WINDOW client message. Events go through the server,
// so Qt meets them as it meets a user's: grabs, drag loops and modal boxes included.

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace window_test::x11 {

/// Starts `xdotool` with `arguments` and returns at once: the caller processes events meanwhile
/// (a drag or a modal box runs its own loop while the tool sends its events).
void startXdotool(const QStringList& arguments);
/// Whether the xdotool runs started so far have all ended.
bool xdotoolDone();
/// xdotool arguments that move the pointer to `global` (screen coordinates).
QStringList moveTo(QPoint global);
/// The close request a window manager sends when the user closes `window` by its title bar.
void requestClose(QWidget* window);

/// Two pings of a window from beside the GUI thread, around a step of the desktop's or the user's
/// (input sent through the server, a close request): whether each was answered, and whether the
/// long work watched still ran on the GUI thread when it was.
struct PingsAround {
    bool answered[2] = {};
    bool duringWork[2] = {};
};

/// Both pings answered while the work ran (the step between them was read in its middle); the
/// failure says which ping missed and how, the work named by `work` ("the load").
::testing::AssertionResult answeredDuring(const PingsAround& pings, const char* work);

/// The window manager's side of a window, on an X connection of its own, so that any thread may
/// use it while the GUI thread is busy: the liveness check desktops make (_NET_WM_PING, which a
/// client answers by sending it back to the root window) and the close request.
class WindowManagerLink {
public:
    /// `window`: the native id of a top-level window (QWidget::winId).
    explicit WindowManagerLink(unsigned long window);
    ~WindowManagerLink();
    WindowManagerLink(const WindowManagerLink&) = delete;
    WindowManagerLink& operator=(const WindowManagerLink&) = delete;

    /// Pings the window; whether it answered within `ms` milliseconds.
    bool ping(int ms);
    /// Sends the close request of the window's title bar.
    void requestClose();
    /// Pings, runs `between`, pings again, each ping waiting `ms` at the most; `working` says
    /// whether the long work watched still runs.
    PingsAround pingAround(int ms, const std::atomic<bool>& working, const std::function<void()>& between);

private:
    struct Connection;
    Connection* m_x;
};

} // namespace window_test::x11
