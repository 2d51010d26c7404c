// When the panel hides itself: pointer polling (driven through the pointer seam), presses,
// Escape, application and focus changes, and the watching that is on only while it is shown.

#include <gtest/gtest.h>

#include "core/block_docs_panel/block_docs_panel.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>

#include <functional>

namespace {

using namespace plexora::docs;

/// An owner that counts the key presses that reach it.
class Owner : public QWidget {
public:
    int keyPresses = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keyPresses; }
};

// Tests steer the pointer by writing `cursor` and `buttons`: the installed source reads both
// fields through `this` on each call. That is why TearDown has to put the real source back before
// the fixture is gone.
struct AutoHide : ::testing::Test {
    QPoint cursor;
    Qt::MouseButtons buttons = Qt::NoButton;
    Owner owner;
    // Created as a child of `owner`, which deletes it with the fixture; a test may delete it
    // earlier, as Qt then takes it off the parent's list.
    BlockDocsPanel* panel = nullptr;
    QRect source;

    void SetUp() override
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // With the screen area at (0, 0) the rectangle spans x 40 to 159 and y 100 to 139, because
        // QRect's right() and bottom() are the last pixel inside. Its center is (99, 119).
        source = QRect(area.left() + 40, area.top() + 100, 120, 40);
        cursor = source.center();
        plexora::docs::testing::setPointerSource({[this] { return std::optional<QPoint>(cursor); },
                                   [this] { return std::optional<Qt::MouseButtons>(buttons); }});
        owner.setGeometry(area.left() + 10, area.top() + 10, 300, 300);
        panel = new BlockDocsPanel(&owner);
        panel->setInfo(NodeInfo{QStringLiteral("Blur"), QString(), std::nullopt, std::nullopt});
    }
    void TearDown() override { plexora::docs::testing::resetPointerSource(); }

    /// Lets the 30 ms polling timer run about twice.
    void tick()
    {
        QElapsedTimer clock;
        clock.start();
        // Loops on the clock because processEvents returns as soon as nothing is pending, which
        // can be long before the timer's next shot.
        while (clock.elapsed() < 70)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void moveTo(QPoint to)
    {
        cursor = to;
        tick();
    }
    bool sendKey(QObject* target, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // An event filter sees the key before the target does, so true may mean that the panel
        // took it or that Owner did. Only `keyPresses` tells the two apart.
        return QCoreApplication::sendEvent(target, &event) && event.isAccepted();
    }
};

TEST_F(AutoHide, WatchingRunsOnlyWhileShown)
{
    panel->showForRect(source);
    EXPECT_TRUE(panel->hoverTimer()->isActive());
    const QList<QObject*> watched = panel->filteredObjects();
    EXPECT_EQ(watched, (QList<QObject*>{panel, &owner})) << "the parent is its own window";
    panel->hide();
    EXPECT_FALSE(panel->hoverTimer()->isActive());
    EXPECT_TRUE(panel->filteredObjects().isEmpty());
    // A second round of showing must install the filters afresh without doubling them.
    panel->showForRect(source);
    panel->hide();
    panel->showForRect(source);
    EXPECT_EQ(panel->filteredObjects(), watched) << "each object once";
}

TEST_F(AutoHide, EveryHideIsSignalledOnceAndTheDestructorSignalsNothing)
{
    int hidden = 0;
    QObject::connect(panel, &BlockDocsPanel::hidden, [&hidden] { ++hidden; });
    // 466 px to the right of the source, so x 625 when source.right() is 159.
    const QPoint farAway(source.right() + 6 + 400 + 60, source.center().y()); // beyond the panel's zone
    const struct {
        const char* how;
        std::function<void()> hide;
    } cases[] = {
        {"hide()", [&] { panel->hide(); }},
        {"the pointer moved away", [&] { moveTo(farAway); }},
        {"Escape", [&] { sendKey(&owner, Qt::Key_Escape); }},
        {"the application left", [] { Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive); }},
    };
    // The far-away case leaves the cursor outside, so each round puts it back on the source before
    // showing. The count is compared with its value at the start of the round, since `hidden`
    // keeps growing over the cases.
    for (const auto& c : cases) {
        cursor = source.center();
        panel->showForRect(source);
        ASSERT_TRUE(panel->isVisible()) << c.how;
        const int before = hidden;
        c.hide();
        EXPECT_FALSE(panel->isVisible()) << c.how;
        EXPECT_EQ(hidden, before + 1) << c.how;
        panel->hide();
        EXPECT_EQ(hidden, before + 1) << c.how << ", then hidden again";
    }
    // Shown when it is destroyed: it hides as a plain widget by then, and says nothing.
    cursor = source.center();
    panel->showForRect(source);
    const int before = hidden;
    delete panel;
    panel = nullptr;
    EXPECT_EQ(hidden, before);
}

TEST_F(AutoHide, ACursorAtRestNeverHides)
{
    panel->showForRect(source);
    // No events run between these calls, so no poll sees the jump. Hiding and showing again then
    // makes the far position the one the panel starts from.
    cursor = QPoint(source.right() + 6 + 400 + 60, source.center().y()); // beyond the panel's zone
    panel->hide();
    panel->showForRect(source); // the resting place is recorded at show
    tick();
    EXPECT_TRUE(panel->isVisible());
    // One pixel is enough: a changed position is held against the zone, and this one is still far
    // outside it.
    moveTo(cursor + QPoint(1, 0));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(AutoHide, TheBridgeKeepsThePanelOpenOnlyTowardsThePanel)
{
    panel->showForRect(source, source.top());
    ASSERT_GT(panel->x(), source.right());
    moveTo(QPoint(source.right() + 15, source.center().y()));
    EXPECT_TRUE(panel->isVisible()) << "in the gap towards the panel";
    // Only 5 px out, yet on the side away from the panel, where the source has no margin of its
    // own.
    moveTo(QPoint(source.left() - 5, source.center().y()));
    EXPECT_FALSE(panel->isVisible()) << "past the source's far edge";

    // The cursor still lies outside the source here. That does not hide the new showing, because a
    // position counts only once it changes.
    panel->showForRect(source, source.top());
    moveTo(QPoint(source.center().x(), source.top() - 3));
    EXPECT_FALSE(panel->isVisible()) << "straight up out of the source";

    panel->showForRect(source, source.top());
    // 15 px below the panel's lower edge, inside the 20 px margin around it.
    moveTo(panel->geometry().bottomLeft() + QPoint(10, 15));
    EXPECT_TRUE(panel->isVisible()) << "within 20 px of the panel";
}

TEST_F(AutoHide, WithoutATopAlignmentThePanelFollowsTheCursorHeight)
{
    panel->showForRect(source);
    const int before = panel->y();
    moveTo(QPoint(source.center().x(), source.bottom()));
    EXPECT_TRUE(panel->isVisible());
    // The panel centers on the cursor's height. With source.bottom() at 139 and a panel 200 high,
    // y is 139 - 100 = 39. For a tall panel the result can lie above the first position, and then
    // that position is expected to stay.
    EXPECT_EQ(panel->y(), std::max(before, source.bottom() - panel->height() / 2));

    panel->showForRect(source, source.top());
    const QPoint pinned = panel->pos();
    moveTo(QPoint(source.center().x(), source.top()));
    EXPECT_EQ(panel->pos(), pinned);
}

TEST_F(AutoHide, PressesOutsideHideAndPressesOnThePanelHold)
{
    panel->showForRect(source);
    buttons = Qt::LeftButton;
    cursor = QPoint(source.right() + 1000, source.top());
    tick();
    EXPECT_FALSE(panel->isVisible()) << "a press anywhere else, seen by the poll";

    buttons = Qt::LeftButton;
    panel->showForRect(source);
    // A corner of the source is a place that keeps the panel open, so only the held button could
    // hide it here.
    cursor = source.topLeft();
    tick();
    EXPECT_TRUE(panel->isVisible()) << "a button held while showing is no new press";
    // The poll has to see the button up once, or the next press would pass for the same one.
    buttons = Qt::NoButton;
    tick();

    // The press needs a poll of its own while the cursor is on the panel; only then does the
    // following move count as a drag from there.
    cursor = panel->geometry().center();
    buttons = Qt::LeftButton;
    tick();
    moveTo(QPoint(source.right() + 1000, source.top()));
    EXPECT_TRUE(panel->isVisible()) << "a drag that began on the panel";
    buttons = Qt::NoButton;
    tick();
    // With the button up the drag no longer protects the panel, and the small step gives the poll
    // a changed position to judge.
    moveTo(cursor + QPoint(0, 5));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(AutoHide, EscapeHidesAndIsConsumedOnce)
{
    panel->showForRect(source);
    // The watching ends with the hide, so the filter that swallows this key is gone when the
    // second Escape is sent.
    EXPECT_TRUE(sendKey(&owner, Qt::Key_Escape));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(owner.keyPresses, 0);
    sendKey(&owner, Qt::Key_Escape);
    EXPECT_EQ(owner.keyPresses, 1) << "the second Escape reaches the owner";

    panel->showForRect(source);
    sendKey(&owner, Qt::Key_A);
    QWheelEvent wheel(QPointF(5, 5), QPointF(source.center()), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&owner, &wheel);
    EXPECT_TRUE(panel->isVisible()) << "other keys and the wheel never hide";
    // One from the second Escape and one from the A key; the wheel adds none.
    EXPECT_EQ(owner.keyPresses, 2);
}

// The three events go to `owner` with the same local position (5, 5). Only the global position
// differs, and the decision rests on it.
TEST_F(AutoHide, WatchedMousePressesDecideByWhereTheyLand)
{
    panel->showForRect(source);
    QMouseEvent onPanel(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(panel->geometry().center()), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&owner, &onPanel);
    EXPECT_TRUE(panel->isVisible());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(panel->geometry().center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&owner, &release);
    // The source keeps the panel open for a pointer that hovers there, but not for a new press.
    QMouseEvent elsewhere(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(source.topLeft()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&owner, &elsewhere);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(AutoHide, LeavingTheApplicationOrMovingTheFocusAwayHides)
{
    panel->showForRect(source);
    // Emitting the signal by hand spares the test a real change of application, which a test run
    // cannot bring about reliably.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(panel->isVisible());

    // Has no parent, so it stands for a focus target outside the panel, unlike the panel's own
    // browser.
    QWidget other;
    panel->showForRect(source);
    Q_EMIT qApp->focusChanged(nullptr, panel->browser());
    Q_EMIT qApp->focusChanged(panel->browser(), nullptr);
    EXPECT_TRUE(panel->isVisible()) << "into the panel, or to no widget";
    Q_EMIT qApp->focusChanged(nullptr, &other);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(AutoHide, DraggingAWatchedWindowAwayFromTheCursorHides)
{
    panel->showForRect(source, source.top());
    QMoveEvent stillInside(owner.pos() + QPoint(1, 0), owner.pos());
    QCoreApplication::sendEvent(&owner, &stillInside);
    EXPECT_TRUE(panel->isVisible()) << "the cursor is still over the source";
    // Set without running the timer: the move event sent next must make the panel look at the
    // cursor by itself.
    cursor = QPoint(source.left() - 200, source.top());
    QMoveEvent moved(owner.pos() + QPoint(2, 0), owner.pos());
    QCoreApplication::sendEvent(&owner, &moved);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(AutoHide, AGoneAnchorWidgetLeavesOnlyThePanelZone)
{
    auto* anchor = new QWidget(&owner);
    // In the owner's coordinates; the owner starts 10 px into the screen area, so the anchor lands
    // at (40, 100) there, like `source`.
    anchor->setGeometry(30, 90, 100, 50);
    owner.show();
    panel->showFor(anchor);
    ASSERT_TRUE(panel->anchorGlobalRect());
    delete anchor;
    EXPECT_FALSE(panel->anchorGlobalRect());
    // Calls the check directly instead of waiting for a poll, so the result depends on the given
    // point and not on `cursor`.
    panel->checkPointer(panel->geometry().center());
    EXPECT_TRUE(panel->isVisible());
    // 25 px to the left is past the 20 px margin, and with the anchor gone no bridge is left on
    // that side.
    panel->checkPointer(panel->geometry().topLeft() - QPoint(25, 0));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(AutoHide, CheckPointerAppliesTheKeepOpenZone)
{
    panel->showForRect(source);
    // An unknown pointer position leaves the panel as it is.
    panel->checkPointer(std::nullopt);
    panel->checkPointer(panel->geometry().topRight() + QPoint(19, 0));
    EXPECT_TRUE(panel->isVisible());
    // For a panel at x 0 and 400 wide, topRight() is at 399: 418 was still inside the margin, 420
    // is outside.
    panel->checkPointer(panel->geometry().topRight() + QPoint(21, 0));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(AutoHide, WithoutAnySourceOnlyThePanelZoneKeepsItOpen)
{
    panel->showAt(source.topRight());
    // Still inside `source`, but showAt was given only a point, so that rectangle protects
    // nothing.
    moveTo(source.center() + QPoint(0, 1));
    EXPECT_FALSE(panel->isVisible());
}

} // namespace
