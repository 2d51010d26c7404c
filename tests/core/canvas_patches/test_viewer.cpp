// The canvas's mouse and key mapping on a shown viewer, driven with Qt's events (QTest).

#include "canvas_fixture.hpp"

#include "core/canvas_patches/viewer_input.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QMouseEvent>

namespace canvastest {
namespace {

using namespace nodegraph;

// Sends hand-built mouse and key events to the viewer and checks the selection, the pan, the zoom,
// the node positions and the connections that result. A gesture is a press, some moves and a
// release, and the drag state between them is read through the lmbPan and mmbDrag queries.
// Positions start as scene points and are mapped to viewport pixels, so expected distances are
// divided by the current zoom.
class ViewerInput : public GraphTest {
protected:
    // Here button is the one that changed and buttons are those held after the event. A move
    // therefore passes NoButton with the held button, and a release passes the button with
    // NoButton.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = viewer->viewport();
        // The global position is derived from the local one, so the two agree whichever of them a
        // handler reads.
        QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
        // sendEvent returns after the handlers have run, so a test can check the outcome on its
        // next line and the event may live on the stack.
        QApplication::sendEvent(target, &event);
    }
    // Uses the zoom, scroll and node position of the moment, so a result kept from before a pan,
    // zoom or move no longer points at the node.
    QPoint centreOf(BaseNode* node) const
    {
        return viewer->mapFromScene(node->view()->sceneBoundingRect().center());
    }
    // The scene point (-600, -400) lies far from the nodes in these tests, which sit between x = 0
    // and x = 300 on y = 0.
    QPoint emptySpot() const { return viewer->mapFromScene(QPointF(-600, -400)); }
};

TEST_F(ViewerInput, LeftPressOnEmptyCanvasClearsTheSelectionOnceAndPans)
{
    BaseNode* a = make(TwoInNode::nodeType(), QStringLiteral("a"), {0, 0});
    BaseNode* b = make(TwoInNode::nodeType(), QStringLiteral("b"), {250, 0});
    a->view()->set_selected(true);
    b->view()->set_selected(true);
    std::vector<std::pair<QStringList, QStringList>> reports;
    QObject::connect(viewer, &NodeViewer::node_selection_changed,
                     [&](const QStringList& selected, const QStringList& deselected) {
                         reports.emplace_back(selected, deselected);
                     });
    const QPoint start = emptySpot();
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Two nodes lose their selection in one report, not in one report each.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].first.isEmpty());
    EXPECT_EQ(reports[0].second, (QStringList{a->id(), b->id()}));
    EXPECT_TRUE(viewer->selected_nodes().isEmpty());
    EXPECT_TRUE(plexora::canvas::input::lmbPan(*viewer));

    const QPointF before = viewer->mapToScene(viewer->viewport()->rect().center());
    mouse(QEvent::MouseMove, start + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    const QPointF after = viewer->mapToScene(viewer->viewport()->rect().center());
    // Dragging 40 pixels to the right pulls the scene along, so the centre of the view moves left
    // in scene units: by 40 at zoom 1, by 80 at zoom 0.5.
    EXPECT_NEAR(after.x() - before.x(), -40.0 / viewer->transform().m11(), 1.0);
    mouse(QEvent::MouseButtonRelease, start + QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(plexora::canvas::input::lmbPan(*viewer));

    // emptySpot() is worked out again because the pan has moved that scene point to another pixel.
    mouse(QEvent::MouseButtonPress, emptySpot(), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, emptySpot(), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(reports.size(), 1u) << "nothing was selected: no report";
}

TEST_F(ViewerInput, MiddleDragMovesTheNodeUnderTheCursor)
{
    BaseNode* node = make(TwoInNode::nodeType(), QStringLiteral("a"), {0, 0});
    const QPointF start = node->view()->xy_pos();
    // Taken once, before the node moves. The later positions are offsets from this fixed pixel.
    const QPoint at = centreOf(node);
    mouse(QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_TRUE(plexora::canvas::input::mmbDrag(*viewer));
    // Checked before first() is called, which needs an entry to return.
    ASSERT_FALSE(viewer->nodePositions.isEmpty());
    EXPECT_EQ(viewer->nodePositions.first().first, node->view());
    mouse(QEvent::MouseMove, at + QPoint(30, 0), Qt::NoButton, Qt::MiddleButton);
    mouse(QEvent::MouseMove, at + QPoint(60, 20), Qt::NoButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, at + QPoint(60, 20), Qt::MiddleButton, Qt::NoButton);
    const QPointF moved = node->view()->xy_pos() - start;
    // The offsets (30, 0) and (60, 20) count from the press, so the node ends 60 pixels along, not
    // 90. Dividing by m11 turns pixels into scene units, for y as well because the zoom is taken
    // to be the same on both axes.
    EXPECT_NEAR(moved.x(), 60.0 / viewer->transform().m11(), 1.0);
    EXPECT_NEAR(moved.y(), 20.0 / viewer->transform().m11(), 1.0);
    EXPECT_FALSE(plexora::canvas::input::mmbDrag(*viewer));
}

TEST_F(ViewerInput, AltMiddleDragZoomsAtTheCursorWithoutPanning)
{
    make(TwoInNode::nodeType(), QStringLiteral("a"), {0, 0});
    const QPoint start = emptySpot();
    mouse(QEvent::MouseButtonPress, start, Qt::MiddleButton, Qt::MiddleButton, Qt::AltModifier);
    // Right zooms in, left (and no horizontal motion) zooms out; the scene point under the cursor
    // stays where it is, so nothing pans.
    const struct {
        QPoint step;
        bool zoomsIn;
    } moves[] = {{{40, 0}, true}, {{40, 10}, true}, {{-30, 0}, false}, {{0, 25}, false}};
    QPoint at = start;
    for (const auto& move : moves) {
        // Steps add up: the cursor goes through (40, 0), (80, 10), (50, 10) and (50, 35) from the
        // start.
        at += move.step;
        // Read before the move is sent but at the new cursor position, since that is the point the
        // zoom has to hold in place.
        const QPointF underCursor = viewer->mapToScene(at);
        const double zoom = viewer->transform().m11();
        mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::MiddleButton, Qt::AltModifier);
        EXPECT_EQ(viewer->transform().m11() > zoom, move.zoomsIn) << move.step.x() << "," << move.step.y();
        // Needed beside the check above, which would also pass for a zoom-out step that left the
        // zoom unchanged.
        EXPECT_NE(viewer->transform().m11(), zoom);
        const QPointF after = viewer->mapToScene(at);
        EXPECT_NEAR(after.x(), underCursor.x(), 1.0);
        EXPECT_NEAR(after.y(), underCursor.y(), 1.0);
    }
    mouse(QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton, Qt::AltModifier);
}

TEST_F(ViewerInput, MiddleShiftOnASelectedNodeDeselectsItWithoutDragging)
{
    BaseNode* node = make(TwoInNode::nodeType(), QStringLiteral("a"), {0, 0});
    node->view()->set_selected(true);
    mouse(QEvent::MouseButtonPress, centreOf(node), Qt::MiddleButton, Qt::MiddleButton, Qt::ShiftModifier);
    EXPECT_FALSE(node->view()->selected());
    // The press is used up by the deselection. With a drag started as well, the next move would
    // shift the node.
    EXPECT_FALSE(plexora::canvas::input::mmbDrag(*viewer));
    mouse(QEvent::MouseButtonRelease, centreOf(node), Qt::MiddleButton, Qt::NoButton, Qt::ShiftModifier);
}

TEST_F(ViewerInput, DraggingFromAPortConnectsAndARightPressDoesNothing)
{
    BaseNode* source = make(TwoInNode::nodeType(), QStringLiteral("source"), {0, 0});
    BaseNode* target = make(TwoInNode::nodeType(), QStringLiteral("target"), {300, 0});
    auto portAt = [&](Port* port) { return viewer->mapFromScene(port->view()->sceneCenter()); };
    // Both ends are mapped before the press, so the gesture runs between fixed pixels.
    const QPoint from = portAt(source->get_output(QStringLiteral("out")));
    const QPoint to = portAt(target->get_input(QStringLiteral("a")));
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(viewer->livePipe()->isVisible());
    // A stop halfway makes the live pipe travel before it reaches the target, as in a real drag.
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(viewer->livePipe()->isVisible());
    const std::vector<Port*> connected = target->get_input(QStringLiteral("a"))->connected_ports();
    // Exactly one connection, which also makes the call to front() below valid.
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected.front(), source->get_output(QStringLiteral("out")));

    // Starts from a known unselected state, so a selection found at the end could come just from
    // the right press.
    source->view()->set_selected(false);
    mouse(QEvent::MouseButtonPress, centreOf(source), Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, centreOf(source), Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(source->view()->selected()) << "a right press does not select";
}

TEST_F(ViewerInput, ModifierKeysShowTheirHint)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool slicing;
        QString hint;
    };
    // Alt with Shift shows nothing when slicing is off; it does not fall back to the hint of
    // either key alone. The cases share one viewer, so the last one also shows that the hint left
    // by Control is taken away.
    const std::vector<Case> cases = {
        {Qt::AltModifier | Qt::ShiftModifier, true, QStringLiteral("\n    ALT + SHIFT:\n    Pipe Slicer Enabled")},
        {Qt::AltModifier | Qt::ShiftModifier, false, QString()},
        {Qt::AltModifier, true, QStringLiteral("\n    ALT + LMB:\n    Select / Move Nodes")},
        {Qt::ShiftModifier, true, QStringLiteral("\n    SHIFT:\n    Toggle/Extend Selection")},
        {Qt::ControlModifier, true, QStringLiteral("\n    CTRL:\n    Deselect Nodes")},
        {Qt::NoModifier, true, QString()},
    };
    for (const Case& c : cases) {
        viewer->pipe_slicing = c.slicing;
        // The key is a plain A carrying the modifiers, so the hint follows the event's modifier
        // state and not which key was pressed.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, c.modifiers);
        QApplication::sendEvent(viewer, &key);
        EXPECT_EQ(viewer->cursorText()->isVisible(), !c.hint.isEmpty()) << c.hint.toStdString();
        // The text is compared just for a visible hint; what a hidden one still holds does not
        // matter.
        if (!c.hint.isEmpty()) {
            EXPECT_EQ(viewer->cursorText()->toPlainText(), c.hint);
        }
    }
}

TEST(ViewerInputHelpers, SyntheticLeftPressDropsAlt)
{
    // Local and global positions differ, (5, 6) against (50, 60), so mixing them up would show in
    // the last check.
    QMouseEvent middle(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(50, 60), Qt::MiddleButton, Qt::MiddleButton,
                       Qt::AltModifier | Qt::ShiftModifier);
    const auto left = plexora::canvas::input::makeLeftPress(&middle);
    EXPECT_EQ(left->button(), Qt::LeftButton);
    // The left button replaces the middle one in the held set and is not added to it.
    EXPECT_EQ(left->buttons(), Qt::LeftButton);
    // Of Alt and Shift just Alt is removed, so Shift keeps its effect on the press.
    EXPECT_EQ(left->modifiers(), Qt::ShiftModifier);
    EXPECT_EQ(left->position(), QPointF(5, 6));
}

} // namespace
} // namespace canvastest
