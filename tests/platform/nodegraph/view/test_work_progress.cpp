// Progress of long work on the GUI thread: the bar shows after half a second with the count, the
// window is repainted every 150 ms without running events (a load answers the window system at
// each repaint, and holds what could reach its graph), work that outlives its window ends quietly,
// and a load asked for while such work runs is refused.

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>

#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/progress_report.hpp"
#include "nodegraph/progress/work_progress.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

/// Counts the paint events any widget gets.
class PaintCounter : public QObject {
public:
    PaintCounter() { QApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

/// Processes events until `condition` holds, at most `ms` milliseconds; whether it holds.
bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    return condition();
}

QFrame* progressFrame(QWidget* window)
{
    return window->findChild<QFrame*>(QStringLiteral("workProgress"));
}

TEST_F(ViewTest, LongWorkShowsItsCountAndRepaintsWithoutRunningEvents)
{
    PaintCounter paints;
    bool timerRan = false;
    QTimer::singleShot(0, viewer, [&timerRan] { timerRan = true; });
    {
        WorkProgress work(viewer, QStringLiteral("Loading session"), 1200);
        EXPECT_TRUE(WorkProgress::running());
        work.advance();
        EXPECT_FALSE(work.shown()) << "short work shows nothing";
        EXPECT_EQ(paints.count, 0);

        QThread::msleep(WorkProgress::kShowAfterMs + 20);
        work.advance(349);
        ASSERT_TRUE(work.shown());
        QFrame* frame = progressFrame(viewer->window());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->findChild<QLabel*>()->text(), QStringLiteral("Loading session: 350 of 1,200 nodes"));
        EXPECT_EQ(frame->findChild<QProgressBar*>()->value(), 350);
        EXPECT_TRUE(viewer->rect().contains(viewer->mapFrom(viewer->window(), frame->geometry().center())))
            << "the bar sits over the widget the work is about";
        const int painted = paints.count;
        EXPECT_GT(painted, 0) << "the window was repainted at once";

        work.advance();
        EXPECT_EQ(paints.count, painted) << "no repaint before its time";
        QThread::msleep(WorkProgress::kRepaintEveryMs + 10);
        work.advance();
        EXPECT_GT(paints.count, painted) << "a repaint each time one is due";
        EXPECT_EQ(frame->findChild<QLabel*>()->text(), QStringLiteral("Loading session: 352 of 1,200 nodes"));
        EXPECT_FALSE(timerRan) << "no event runs in the middle of the work";
    }
    EXPECT_FALSE(WorkProgress::running());
    EXPECT_EQ(progressFrame(viewer->window()), nullptr) << "the bar goes with the work";
    QApplication::processEvents();
    EXPECT_TRUE(timerRan) << "what waited runs afterwards";
}

TEST_F(ViewTest, WorkWhoseCountIsNotKnownYetShowsItsNameAndABusyBar)
{
    WorkProgress work(viewer, QStringLiteral("Loading session"), 0);
    QThread::msleep(WorkProgress::kShowAfterMs + 20);
    WorkProgress::keepAlive();
    ASSERT_TRUE(work.shown());
    QFrame* frame = progressFrame(viewer->window());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->findChild<QLabel*>()->text(), QStringLiteral("Loading session"));
    EXPECT_EQ(frame->findChild<QProgressBar*>()->maximum(), 0) << "busy";
    QThread::msleep(WorkProgress::kRepaintEveryMs + 10);
    work.setTotal(40);
    auto* label = frame->findChild<QLabel*>();
    EXPECT_EQ(label->text(), QStringLiteral("Loading session: 0 of 40 nodes"));
    EXPECT_GE(label->width(), label->sizeHint().width()) << "the longer text is laid out at once, not cut";
    EXPECT_EQ(frame->findChild<QProgressBar*>()->maximum(), 40);
    const QRect placed = frame->geometry();
    QThread::msleep(WorkProgress::kRepaintEveryMs + 10);
    work.advance(39);
    EXPECT_EQ(label->text(), QStringLiteral("Loading session: 39 of 40 nodes"));
    EXPECT_EQ(frame->geometry(), placed) << "the bar stays put as the count grows";
    EXPECT_GE(label->width(), label->sizeHint().width());
}

TEST_F(ViewTest, WorkInsideOtherWorkCountsWithoutABarOfItsOwn)
{
    WorkProgress outer(viewer, QStringLiteral("Run All"), 3, QStringLiteral("runs"));
    QThread::msleep(WorkProgress::kShowAfterMs + 20);
    {
        WorkProgress inner(viewer, QStringLiteral("Loading session"), 10);
        inner.advance(5);
        EXPECT_FALSE(inner.shown());
        WorkProgress::keepAlive();
        EXPECT_TRUE(outer.shown()) << "the outer work's bar is kept painted by code it calls";
    }
    EXPECT_EQ(viewer->window()->findChildren<QFrame*>(QStringLiteral("workProgress")).size(), 1);
}

TEST_F(ViewTest, WorkThatOutlivesItsWindowShowsNothingMoreAndEndsQuietly)
{
    auto* window = new QWidget;
    auto* over = new QWidget(window);
    window->resize(600, 400);
    over->resize(600, 400);
    window->show();
    {
        WorkProgress work(over, QStringLiteral("Run All"), 10, QStringLiteral("items"));
        QThread::msleep(WorkProgress::kShowAfterMs + 20);
        work.advance();
        ASSERT_TRUE(work.shown());
        // Run All runs events between its items: the window can be closed and deleted meanwhile.
        delete window;
        EXPECT_FALSE(work.shown());
        QThread::msleep(WorkProgress::kRepaintEveryMs + 10);
        work.advance();
        progress::report();
        EXPECT_FALSE(work.shown());
    }
    EXPECT_FALSE(WorkProgress::running());
    progress::report(); // no work: nobody hears it
}

/// A node that takes a few milliseconds to go (a node with many widgets does on a busy machine)
/// and notes whether the window was painted while any such node was going.
class SlowToDeleteNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.view"), QStringLiteral("Slow"), QStringLiteral("SlowToDeleteNode")}; }
    SlowToDeleteNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_output(QStringLiteral("out"));
    }
    ~SlowToDeleteNode() override
    {
        deleting = true;
        QThread::msleep(3);
        deleting = false;
        ++deleted;
    }
    static inline bool deleting = false;
    static inline int deleted = 0;
};

/// Counts paints that come while a SlowToDeleteNode is being deleted or after one was.
class DeletionPaints : public QObject {
public:
    DeletionPaints() { QApplication::instance()->installEventFilter(this); }
    ~DeletionPaints() override { QApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && SlowToDeleteNode::deleted > 0
            && SlowToDeleteNode::deleted < kNodes)
            ++betweenDeletions;
        return false;
    }
    static constexpr int kNodes = 300;
    int betweenDeletions = 0;
};

/// What ran while the load was under way, and what it met.
struct SeenDuringLoad {
    bool ran = false;
    bool duringBuild = false;
    std::size_t nodes = 0;
};

TEST_F(ViewTest, ALoadReplacingALargeGraphRepaintsWhileTheOldNodesGoAndHoldsWhatCouldReachTheGraph)
{
    graph->register_node<SlowToDeleteNode>();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.json"));
    make(SourceNode::nodeType(), QStringLiteral("new"), {0, 0});
    graph->save_session(path);
    graph->clear_session();
    BaseNode* previous = nullptr;
    for (int i = 0; i < DeletionPaints::kNodes; ++i) {
        BaseNode* node = make(SlowToDeleteNode::nodeType(), QString(), {i * 10.0, 0});
        if (previous)
            previous->get_output(QStringLiteral("out"))->connect_to(node->get_input(QStringLiteral("in")));
        previous = node;
    }
    SlowToDeleteNode::deleted = 0;
    DeletionPaints paints;
    const auto note = [this](SeenDuringLoad& seen) {
        seen.ran = true;
        seen.duringBuild = GraphWork::active();
        seen.nodes = graph->all_nodes().size();
    };
    // Asked before the load: a timer (as AutoRun's debounce and the fit after a load are) and a
    // zero-time call of ours (as an AutoRun wave's next turn, a pipe's arrow or a node's switch
    // to its low-detail look are queued).
    SeenDuringLoad timer;
    QTimer::singleShot(1, viewer, [&] { note(timer); });
    SeenDuringLoad ours;
    GraphWork::soon(viewer, [&] { note(ours); });
    // A zero-time call of other code: Qt delivers posted events whenever events are processed, and
    // the load processes the window system's at each repaint, so it may run in the middle of the
    // load. What it asks of the graph is refused there: a second load (as any work with
    // progress refuses one).
    SeenDuringLoad other;
    bool secondLoadRefused = false;
    QTimer::singleShot(0, viewer, [&] {
        note(other);
        try {
            graph->load_session(path);
        } catch (const SessionError&) {
            secondLoadRefused = true;
        }
    });
    // The old nodes take about a second to go: the bar shows and the window is repainted
    // between them.
    graph->load_session(path);
    EXPECT_EQ(SlowToDeleteNode::deleted, DeletionPaints::kNodes);
    EXPECT_GT(paints.betweenDeletions, 0) << "the window was repainted while the old graph went";
    ASSERT_EQ(graph->all_nodes().size(), 1u);
    EXPECT_EQ(graph->all_nodes()[0]->name(), QStringLiteral("new"));
    EXPECT_EQ(progressFrame(viewer->window()), nullptr);
    EXPECT_TRUE(other.ran && other.duringBuild) << "the load answered the window system's events meanwhile";
    EXPECT_TRUE(secondLoadRefused);
    EXPECT_FALSE(timer.ran) << "no timer runs during the load";
    EXPECT_FALSE(ours.ran) << "our zero-time calls wait for the end of the load";

    ASSERT_TRUE(waitFor([&] { return timer.ran && ours.ran; }));
    for (const SeenDuringLoad* seen : {&timer, &ours}) {
        EXPECT_FALSE(seen->duringBuild);
        EXPECT_EQ(seen->nodes, 1u) << "what waited meets the whole new graph";
    }
}

TEST_F(ViewTest, ALoadAskedForWhileOtherWorkRunsIsRefusedAndChangesNothing)
{
    make(SourceNode::nodeType(), QStringLiteral("kept"), {0, 0});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.json"));
    make(SinkNode::nodeType(), QStringLiteral("sink"), {300, 0});
    graph->save_session(path);
    graph->delete_node(graph->get_node_by_name(QStringLiteral("sink")));
    {
        WorkProgress work(nullptr, QStringLiteral("Run All"), 1, QStringLiteral("runs"));
        EXPECT_THROW(graph->load_session(path), SessionError);
        EXPECT_EQ(graph->all_nodes().size(), 1u);
    }
    graph->load_session(path);
    EXPECT_EQ(graph->all_nodes().size(), 2u);
}

} // namespace
} // namespace nodegraph::viewtest
