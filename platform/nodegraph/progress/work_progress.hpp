#pragma once
// WorkProgress: the progress of long work that the GUI thread does in one go (a session load,
// nodes restored after a palette reload, Run All), so the window never looks dead meanwhile.
//
// The work reports each item it finishes (`advance`). Once it has run for half a second, a bar
// with the count ("Loading session: 350 of 1,000 nodes") shows at the bottom of the widget given,
// and the window is repainted every 150 ms until the work ends. The repaint paints
// synchronously; no user input or timer runs until the work ends, so nothing can interleave with
// it (while long work holds the graph, the window system's events are answered: see GraphWork). The bar
// goes when the object does.
//
// One piece of work shows at a time: a WorkProgress made while another is alive counts quietly
// and shows nothing. `running()` tells entry points that must not start while such work runs
// (a second load, say) to refuse. While the outermost one is alive, it hears the reports of the
// model code the work runs through (progress::report).
//
// The bar is a child of the window: work that outlives its window (one that runs events, as Run
// All does, while the window is closed) shows nothing more and leaves the window's children alone.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QWidget;

namespace nodegraph {

class WorkProgressBar;

class WorkProgress {
public:
    /// Time before the bar shows, and the longest time between two repaints once it does.
    static constexpr int kShowAfterMs = 500;
    static constexpr int kRepaintEveryMs = 150;

    /// `over`: a widget of the window to show the bar on (null: count without showing);
    /// `what`: the work, shown before the count; `unit`: what is counted ("nodes"). A total of
    /// 0 stands for a count not known yet: the bar shows `what` alone and runs busy.
    WorkProgress(QWidget* over, const QString& what, int total, const QString& unit = QStringLiteral("nodes"));
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    /// Notes `count` more items done; shows the bar and repaints when it is time. Cheap between
    /// repaints (a clock read).
    void advance(int count = 1);
    /// Sets the number of items done.
    void setDone(int done);
    /// Changes the number of items the work has in all.
    void setTotal(int total);

    int done() const { return m_done; }
    int total() const { return m_total; }
    /// Whether the bar is showing now.
    bool shown() const;

    /// Whether a WorkProgress is alive (work with progress is under way on the GUI thread).
    static bool running();
    /// Repaints the progress of the work under way, if it is time; for code that the work calls
    /// (a signal's receivers) and that takes long itself. Does nothing when no work runs.
    static void keepAlive();

private:
    void update();

    /// The outermost WorkProgress alive, or null.
    static WorkProgress* s_current;

    QPointer<QWidget> m_over;
    QString m_what;
    QString m_unit;
    int m_total;
    int m_done = 0;
    bool m_quiet;
    QElapsedTimer m_clock;
    qint64 m_nextPaintMs = kShowAfterMs;
    QPointer<WorkProgressBar> m_bar;
};

} // namespace nodegraph
