// Progress of long work on the GUI thread: the bar shows after half a second with the count, the
// window is repainted every 150 ms without running events, and a load asked for while
// such work runs is refused.

#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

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
