// Pipes and selections handled with Qt's mouse events (QTest) on the canvas: a pipe taken by its input end
// (on the pipe, or on the port it ends at) with the left or middle button and dropped on another
// input is connected there instead; dropped on empty canvas it is removed; a click leaves it (and
// selects it when on the pipe); no port stays highlighted after the drag. Shift + left click toggles a node in or out of the selection,
// Ctrl + left click takes one out; the rest of the selection stays.

#include "shown_window_fixture.hpp"

#include "tests/support/prompt_recorder.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QGraphicsScene>
#include <QUndoStack>
#include <QLineF>

#include <set>

namespace window_test {
namespace {

using nodegraph::BaseNode;
using nodegraph::Port;

class PipeGestureTest : public ShownWindowTest {
protected:
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addClasses(*window, {nodeClass("numpy.functions", "add", "Add")});
        var = addNode("basic.variable.VAR", QPointF(0, 0));
        print = addNode("basic.print.Print", QPointF(400, 0));
        adder = addNode("numpy.functions.Add", QPointF(400, 260));
        ASSERT_TRUE(var && print && adder);
        varOut()->connect_to(printIn());
        viewer->resetTransform();
        viewer->centerOn(QPointF(350, 200));
        pump(50);
    }

    Port* varOut() const { return var->output_ports()[0]; }
    Port* printIn() const { return print->input_ports()[0]; }
    Port* adderIn() const { return adder->input_ports()[0]; }
    QPoint centreOf(const Port* port) const { return onViewport(port->view()->sceneCenter()); }

    /// A point on the VAR -> Print pipe, `distance` scene units from Print's input along the pipe.
    QPoint onPipe(double distance) const
    {
        const QList<nodegraph::PipeItem*>& pipes = printIn()->view()->connected_pipes();
        EXPECT_EQ(pipes.size(), 1);
        const QPainterPath path = pipes.value(0)->mapToScene(pipes.value(0)->path());
        const QPointF end = printIn()->view()->sceneCenter();
        for (double t = 1.0; t > 0.0; t -= 0.005) {
            const QPointF point = path.pointAtPercent(t);
            if (QLineF(point, end).length() >= distance)
                return onViewport(point);
        }
        return onViewport(path.pointAtPercent(0.5));
    }

    /// Presses at `from`, moves in steps to `to` and releases there, as a hand does.
    void drag(Qt::MouseButton button, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(viewer->viewport(), button, modifiers, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(viewer->viewport(), from + (to - from) * step / 8);
        QTest::mouseRelease(viewer->viewport(), button, modifiers, to);
        pump(50);
    }

    static std::set<const Port*> peersOf(const Port* port)
    {
        const std::vector<Port*> peers = port->connected_ports();
        return {peers.begin(), peers.end()};
    }

    /// Ports drawn highlighted other than the one under `pointer`.
    QStringList highlighted(QPoint pointer) const
    {
        QStringList names;
        for (const BaseNode* node : {var, print, adder})
            for (const std::vector<Port*>& ports : {node->input_ports(), node->output_ports()})
                for (const Port* port : ports)
                    if (port->view()->hovered() && !port->view()->sceneBoundingRect().contains(viewer->mapToScene(pointer)))
                        names << node->name() + QLatin1Char('.') + port->name();
        return names;
    }

    /// Pipe items on the canvas (the live pipe of a drag is hidden once it ends).
    int pipesShown() const
    {
        int count = 0;
        for (const QGraphicsItem* item : viewer->scene()->items())
            count += item->type() == nodegraph::PipeItem::Type && item->isVisible() ? 1 : 0;
        return count;
    }

    plexora::testing::PromptRecorder prompts;
    plexora::prompts::ScopedHandler promptScope{prompts};
    BaseNode* var = nullptr;
    BaseNode* print = nullptr;
    BaseNode* adder = nullptr;
};

struct RerouteCase {
    const char* name;
    Qt::MouseButton button;
    /// Where the press lands, in scene units from the input port's centre along the pipe: on the
    /// pipe, or within the port's own area.
    double fromPort;
};

TEST_F(PipeGestureTest, APipeTakenByItsInputEndAndDroppedOnAnotherInputIsConnectedThere)
{
    const RerouteCase cases[] = {
        {"left button on the pipe", Qt::LeftButton, 30.0},
        {"left button on the port's area", Qt::LeftButton, 7.0},
        {"middle button on the pipe", Qt::MiddleButton, 30.0},
        {"middle button on the port's area", Qt::MiddleButton, 7.0},
    };
    for (const RerouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(peersOf(printIn()), std::set<const Port*>{varOut()});
        const QPoint target = centreOf(adderIn());
        drag(c.button, onPipe(c.fromPort), target);

        EXPECT_EQ(peersOf(adderIn()), std::set<const Port*>{varOut()});
        EXPECT_TRUE(printIn()->connected_ports().empty());
        EXPECT_EQ(peersOf(varOut()), std::set<const Port*>{adderIn()});
        EXPECT_EQ(pipesShown(), 1);
        EXPECT_EQ(highlighted(target), QStringList());
        EXPECT_FALSE(viewer->livePipe()->isVisible());

        // Back as it was, for the next case.
        adderIn()->disconnect_from(varOut());
        varOut()->connect_to(printIn());
        pump(50);
    }
}

TEST_F(PipeGestureTest, APipeTakenByItsEndAndDroppedOnEmptyCanvasIsRemovedAndShiftKeepsIt)
{
    const QPoint empty = onViewport(QPointF(150, 420));
    ASSERT_TRUE(viewer->itemsNear(viewer->mapToScene(empty), nodegraph::NodeViewer::AnyKind, 40, 40).isEmpty());

    // With Shift the old pipe stays: the drag would add a second one, and dropped on nothing adds none.
    drag(Qt::LeftButton, onPipe(30.0), empty, Qt::ShiftModifier);
    EXPECT_EQ(peersOf(printIn()), std::set<const Port*>{varOut()});
    EXPECT_EQ(pipesShown(), 1);

    drag(Qt::LeftButton, onPipe(30.0), empty);
    EXPECT_TRUE(printIn()->connected_ports().empty());
    EXPECT_TRUE(varOut()->connected_ports().empty());
    EXPECT_EQ(pipesShown(), 0);
    EXPECT_EQ(highlighted(empty), QStringList());
    EXPECT_FALSE(viewer->livePipe()->isVisible());

    // One undo step brings the pipe back.
    graph->undo_stack()->undo();
    pump(50);
    EXPECT_EQ(peersOf(printIn()), std::set<const Port*>{varOut()});
}

TEST_F(PipeGestureTest, AClickOnAPipeOrItsInputLeavesThePipeAndOnThePipeSelectsIt)
{
    struct Click {
        const char* where;
        double fromPort;
        bool selectsThePipe;
    };
    const Click clicks[] = {{"on the input port", 0.0, false}, {"on the pipe", 30.0, true}};
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.where);
        viewer->clear_selection();
        const QPoint at = c.fromPort > 0.0 ? onPipe(c.fromPort) : centreOf(printIn());
        drag(Qt::LeftButton, at, at);
        EXPECT_EQ(peersOf(printIn()), std::set<const Port*>{varOut()});
        EXPECT_EQ(pipesShown(), 1);
        EXPECT_EQ(graph->selected_pipes().size(), c.selectsThePipe ? 1u : 0u);
        EXPECT_EQ(highlighted(at), QStringList());
    }
}

TEST_F(PipeGestureTest, ShiftClicksToggleNodesInTheSelectionAndCtrlClicksTakeThemOut)
{
    const auto selection = [&] {
        std::set<const BaseNode*> selected;
        for (const BaseNode* node : {var, print, adder})
            if (node->view()->isSelected())
                selected.insert(node);
        return selected;
    };
    const auto click = [&](const BaseNode* node, Qt::KeyboardModifiers modifiers) {
        const QPoint at = titleOf(node);
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, modifiers, at);
        pump(50);
    };
    struct Step {
        const char* what;
        BaseNode* node;
        Qt::KeyboardModifiers modifiers;
        std::set<const BaseNode*> selected;
    };
    const Step steps[] = {
        {"a plain click selects the node alone", var, {}, {var}},
        {"Shift adds a second node", print, Qt::ShiftModifier, {var, print}},
        {"Shift adds a third", adder, Qt::ShiftModifier, {var, print, adder}},
        {"Shift on a selected node takes it out", print, Qt::ShiftModifier, {var, adder}},
        {"Ctrl takes a selected node out", var, Qt::ControlModifier, {adder}},
        {"Ctrl on an unselected node leaves the selection", print, Qt::ControlModifier, {adder}},
        {"a plain click selects that node alone again", print, {}, {print}},
    };
    for (const Step& step : steps) {
        click(step.node, step.modifiers);
        EXPECT_EQ(selection(), step.selected) << step.what;
        // What the window knows is what the canvas shows.
        std::set<const BaseNode*> known;
        for (BaseNode* node : graph->selected_nodes())
            known.insert(node);
        EXPECT_EQ(known, step.selected) << step.what;
    }
}

} // namespace
} // namespace window_test
