#pragma once
// GraphWork: the one hold for long work on the graph, done in one go on the GUI thread, during
// which the window keeps answering the window system.
//
// Who takes it: every operation that can last long on a large graph, at its entry point, with a
// WorkProgress for its bar: a session load, nodes restored after a palette reload, a paste (and a
// duplicate), a deletion of many nodes, the undo or redo of a step of many nodes, a save. Holds
// nest; the outermost one decides.
//
// While a GraphWork is alive, WorkProgress runs, at its repaints, the events that keep the
// window alive in the desktop's eyes (`answerWindowSystem`): the window manager's ping,
// exposures, moves and resizes. The graph's view is not repainted meanwhile (drawing the graph
// as it changes would cost the work as much again): it shows what it showed until the work ends.
// What could reach the half-changed graph does not run meanwhile:
// - user input (keys, clicks, the window manager's close request on X11), timers (AutoRun's
//   debounce, the fit after a load) and socket notifiers (a Ctrl+C in the terminal, a process's
//   output) stay queued by Qt until the event loop runs again;
// - a request from the window system to close a window that reaches Qt as an event of its own is
//   held and made again when the work ends, and so are the widgets' requests to paint what
//   changed (WorkProgress repaints the window at its own pace; exposures are painted at once);
// - a field of the graph's window or canvas that takes its edit when it loses the focus (a line
//   edit, a spin box) is left as the work starts, so that the edit is taken then, before the
//   graph changes, and not when the window loses the focus in the middle of the work;
// - calls posted before the work are delivered as it starts, before the graph changes (the work
//   is under way by then); calls posted while it runs, by any code and from any thread (a
//   zero-time QTimer::singleShot, a queued invokeMethod or signal), wait for its end: each answer
//   takes the queued calls waiting in Qt's queue out of it first, and they are posted again, in
//   their order, when the work ends (posted_calls.hpp). `soon` and `whenDone` remain for work
//   that must come after the work's own follow-ups (`soon`: a later turn of the event loop);
// - entry points that scripts reach (the window's Python face) refuse with GraphBusy
//   (`refuseWhileActive`), and a load or other long work asked for meanwhile is refused as while
//   any WorkProgress runs.
// Long work happens on the GUI thread only; `active` may be asked from any thread.

#include "nodegraph/progress/work_progress.hpp"

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <stdexcept>

class QWidget;

namespace nodegraph {

/// Raised by `GraphWork::refuseWhileActive`.
class GraphBusy : public std::runtime_error {
public:
    GraphBusy();
};

class GraphWork {
public:
    /// `view`: the graph's view, not repainted until the work ends (its window and canvas hold
    /// the fields left as the work starts); null for none.
    explicit GraphWork(QWidget* view);
    ~GraphWork();
    GraphWork(const GraphWork&) = delete;
    GraphWork& operator=(const GraphWork&) = delete;

    /// Whether long work on the graph is under way.
    static bool active();
    /// Throws GraphBusy when long work on the graph is under way.
    static void refuseWhileActive();
    /// Runs `call` now when no work is under way; else from the event loop once the last work
    /// has ended, in the order asked, unless `context` (when given) is gone by then.
    static void whenDone(QObject* context, std::function<void()> call);
    /// Runs `call` on a later turn of the event loop, as a zero-time QTimer::singleShot does, but
    /// never in the middle of long work: a turn that comes while it runs waits for its end
    /// (`whenDone`). Dropped when `context` (when given) is gone first.
    static void soon(QObject* context, std::function<void()> call);
    /// Runs `call` as the outermost work ends, before its hold is let go, when no work is under
    /// way now: what the view has left to do after the work (the drawing modes of the nodes it
    /// added, the arrows of the pipes it drew) is part of the work, answered at its progress
    /// reports, instead of a wait after it. Calls asked for meanwhile run too, in the order asked.
    /// Dropped when `context` (when given) is gone by then.
    static void beforeEnd(QObject* context, std::function<void()> call);
    /// The shortest time between two answers: each one costs the work some of Qt's bookkeeping
    /// of the scene, and desktops wait seconds for an answer.
    static constexpr int kAnswerEveryMs = 200;

    /// Runs the window system's events as described above; does nothing without work under way,
    /// within `kAnswerEveryMs` of the last answer, or when called again from within those events.
    static void answerWindowSystem();

    /// An operation over at least this many nodes is long work and takes the hold; one over
    /// fewer ends before an answer would be due, and runs as any edit does.
    static constexpr std::size_t kLongFromNodes = 500;

private:
    QPointer<QWidget> m_frozen;
};

/// Long work on the graph as an entry point takes it: its bar first (WorkProgress: the bar
/// shows once the work has lasted, and each of its repaints answers), then the hold.
struct LongGraphWork {
    /// `view`, `what`, `total` and `unit` as WorkProgress takes them; `view` as GraphWork does.
    LongGraphWork(QWidget* view, const QString& what, int total, const QString& unit = QStringLiteral("nodes"))
        : progress(view, what, total, unit)
        , hold(view)
    {
    }
    WorkProgress progress;
    GraphWork hold;
};

} // namespace nodegraph
