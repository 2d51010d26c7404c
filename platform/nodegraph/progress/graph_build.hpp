#pragma once
// GraphBuild: a graph being built or replaced in one go on the GUI thread (a session load, nodes
// restored after a palette reload), during which the window keeps answering the window system.
//
// While a GraphBuild is alive, WorkProgress runs, at its repaints, the events that keep the
// window alive in the desktop's eyes (`answerWindowSystem`): the window manager's ping,
// exposures, moves and resizes. The graph's view is not repainted meanwhile (drawing the graph
// as it grows would cost the build as much again): it shows what it showed until the build ends.
// What could reach the half-built graph does not run meanwhile:
// - user input, timers (AutoRun's debounce, the fit after a load) and socket notifiers (a Ctrl+C
//   in the terminal, a process's output) stay queued by Qt until the event loop runs again;
// - a request from the window system to close a window is held and made again when the build
//   ends, and so are the widgets' requests to paint what changed (WorkProgress repaints the
//   window at its own pace; exposures are painted at once);
// - a field of the graph's window or canvas that takes its edit when it loses the focus (a line
//   edit, a spin box) is left as the build starts, so that the edit is taken then, before the
//   graph changes, and not when the window loses the focus in the middle of the build;
// - calls posted before the build are delivered as it starts, before the graph changes (the build
//   is under way by then); calls posted while it runs would run at its answers (Qt delivers
//   posted events whenever events are processed, and offers no way to hold them back): our own
//   deferred work is therefore queued with `soon` (or waits through `whenDone`), which turns into
//   a wait for the end of the build;
// - entry points that scripts reach (the window's Python face) refuse with BuildUnderWay
//   (`refuseWhileActive`), and a second load is refused as while any WorkProgress runs.
// Builds happen on the GUI thread only; `active` may be asked from any thread.

#include <QObject>
#include <QPointer>

#include <functional>
#include <stdexcept>

class QWidget;

namespace nodegraph {

/// Raised by `GraphBuild::refuseWhileActive`.
class BuildUnderWay : public std::runtime_error {
public:
    BuildUnderWay();
};

class GraphBuild {
public:
    /// `view`: the graph's view, not repainted until the build ends, whose scene keeps its
    /// rectangle until then and grows with its items again after (its window and canvas hold
    /// the fields left as the build starts); null for none.
    explicit GraphBuild(QWidget* view);
    ~GraphBuild();
    GraphBuild(const GraphBuild&) = delete;
    GraphBuild& operator=(const GraphBuild&) = delete;

    /// Whether a build is under way.
    static bool active();
    /// Throws BuildUnderWay when a build is under way.
    static void refuseWhileActive();
    /// Runs `call` now when no build is under way; else from the event loop once the last build
    /// has ended, in the order asked, unless `context` (when given) is gone by then.
    static void whenDone(QObject* context, std::function<void()> call);
    /// Runs `call` on a later turn of the event loop, as a zero-time QTimer::singleShot does, but
    /// never in the middle of a build: a turn that comes while one runs waits for its end
    /// (`whenDone`). Dropped when `context` (when given) is gone first.
    static void soon(QObject* context, std::function<void()> call);
    /// The shortest time between two answers: each one costs the build some of Qt's bookkeeping
    /// of the scene, and desktops wait seconds for an answer.
    static constexpr int kAnswerEveryMs = 200;

    /// Runs the window system's events as described above; does nothing without a build, within
    /// `kAnswerEveryMs` of the last answer, or when called again from within those events.
    static void answerWindowSystem();

private:
    QPointer<QWidget> m_frozen;
};

} // namespace nodegraph
