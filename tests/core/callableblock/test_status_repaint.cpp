// What a status change repaints on the canvas: the regions the view's viewport is asked to paint
// while a node in view turns stale, valid or stale again.

#include "tests/core/callableblock/callable_fixture.hpp"

#include "core/badge_icons/badge_icons.hpp"

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QApplication>
#include <QGraphicsSvgItem>
#include <QPaintEvent>
#include <QTest>

namespace callable_test {
namespace {

/// Collects the regions painted on a widget.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

class StatusRepaint : public CallableTest {
protected:
    /// Lets every queued paint happen, as the event loop does between two user actions.
    void settle(int rounds = 5)
    {
        py::gil_scoped_release release;
        for (int i = 0; i < rounds; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
};

TEST_F(StatusRepaint, OnlyTheBadgeIsRepaintedAndOnlyWhenTheShownStatusChanges)
{
    nodegraph::NodeViewer* viewer = graph->viewer();
    ASSERT_NE(viewer, nullptr);
    viewer->resize(800, 600);
    viewer->show();
    // A new scene repaints all of itself once the event loop turns; until then Qt drops the
    // changes of items added to it, and an item laid out meanwhile keeps its area marked for a
    // repaint that its next change, however small, brings (a node built in the same turn as its
    // scene would repaint whole at its first status change). The scene takes that turn first.
    settle();
    CallableBlock* node = addFunctionNode(define("def double(x):\n    return 2 * x\n", "double"));
    type(node, "x", "4");
    viewer->centerOn(node->view());
    node->on_run_clicked();
    // The first paints embed the node's widgets; the first status change after them repaints
    // the badge alone, as every later one does.
    settle(20);
    ASSERT_TRUE(node->isResultValid());
    QGraphicsSvgItem* badge = plexora::badges::getStatusVectorIcon(node->view());
    ASSERT_NE(badge, nullptr);
    const QRect badgeOnScreen = viewer->mapFromScene(badge->sceneBoundingRect()).boundingRect();
    const QRect nodeOnScreen = viewer->mapFromScene(node->view()->sceneBoundingRect()).boundingRect();
    ASSERT_TRUE(viewer->viewport()->rect().contains(nodeOnScreen));

    PaintLog log(viewer->viewport());
    // (what to do, the status it leads to)
    struct Step {
        const char* action;
        std::function<void()> act;
        bool statusChanges;
    };
    const std::vector<Step> steps{
        {"valid -> stale", [&] { node->markAsStale(); }, true},
        {"stale -> stale", [&] { node->markAsStale(); }, false},
        {"stale -> valid", [&] { node->on_run_clicked(); }, true},
        {"valid -> valid", [&] { node->on_run_clicked(); }, false},
        // As a node in a running chain: pushed to, then run, before the event loop turns.
        {"valid -> stale -> valid in one turn", [&] { node->markAsStale(); node->on_run_clicked(); }, false},
        {"valid -> stale -> valid -> stale in one turn",
         [&] { node->markAsStale(); node->on_run_clicked(); node->markAsStale(); }, true},
    };
    for (const Step& step : steps) {
        log.painted = QRegion();
        log.paints = 0;
        step.act();
        settle();
        if (!step.statusChanges) {
            EXPECT_EQ(log.paints, 0) << step.action;
            continue;
        }
        EXPECT_GT(log.paints, 0) << step.action;
        // The view widens a changed item's area by a pixel or two for antialiasing.
        const QRect allowed = badgeOnScreen.adjusted(-3, -3, 3, 3);
        EXPECT_TRUE(allowed.contains(log.painted.boundingRect()))
            << step.action << ": painted " << log.painted.boundingRect().width() << "x"
            << log.painted.boundingRect().height() << " of a " << nodeOnScreen.width() << "x" << nodeOnScreen.height()
            << " node, its badge being " << badgeOnScreen.width() << "x" << badgeOnScreen.height();
    }
    EXPECT_FALSE(node->isResultValid());
}

} // namespace
} // namespace callable_test
