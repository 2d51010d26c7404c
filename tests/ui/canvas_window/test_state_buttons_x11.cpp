// A function node's switch and AutoRun buttons show the state the node keeps, whichever way that
// state changes: the window's Python face, the user's clicks (Qt's mouse events, QTest, on an X display),
// undoing a deletion, loading a session.

#include "shown_window_fixture.hpp"

#include "core/callableblock/callable_block.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QAbstractButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>

#include <functional>

namespace window_test {
namespace {

using plexora::callable::CallableBlock;

class StateButtonsTest : public ShownWindowTest {
protected:
    StateButtonsTest()
        : ShownWindowTest(true, kEyeClass)
    {
    }

    void SetUp() override
    {
        ShownWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        eyeType = nodeTypeContaining(QStringLiteral("eye"));
        ASSERT_FALSE(eyeType.isEmpty());
    }

    /// The graph's only eye node, in view at 1:1.
    CallableBlock* shownNode()
    {
        const auto nodes = graph->all_nodes();
        if (nodes.size() != 1)
            return nullptr;
        auto* node = dynamic_cast<CallableBlock*>(nodes.front());
        viewer->resetTransform();
        viewer->centerOn(node->view());
        pump(50);
        return node;
    }

    /// Clicks `button` of the node's embedded `widget` with the mouse, at its place in the view.
    void click(CallableBlock* node, const QString& widget, const QAbstractButton* button)
    {
        const nodegraph::NodeBaseWidget* frame = node->view()->get_widget(widget);
        const QPoint inFrame = button->mapTo(frame->groupBox(), button->rect().center());
        const QPoint at = viewer->mapFromScene(frame->mapToScene(QPointF(inFrame)));
        // As the user's click: Qt runs the button's slots without the Python lock.
        py::gil_scoped_release released;
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
    }

    /// The window as Python sees it.
    py::object face()
    {
        py::module_::import("orvane_ext_plexora.ui.canvas_window");
        return py::cast(window.get(), py::return_value_policy::reference);
    }

    QString eyeType;
};

QPushButton* switchButton(CallableBlock* node)
{
    return qobject_cast<QPushButton*>(node->switchWidget()->get_custom_widget());
}

TEST_F(StateButtonsTest, TheSwitchAndAutoRunButtonsShowTheNodesStateThroughEveryPath)
{
    graph->create_node(eyeType, {}, false, QPointF(0, 0));
    QTemporaryDir dir;
    const QString session = dir.filePath(QStringLiteral("state.json"));
    const auto id = [this] { return shownNode()->id().toStdString(); };

    struct Case {
        const char* path;
        std::function<void()> act;
        bool switchOn;
        bool autorunOn;
    };
    const Case cases[] = {
        {"Python: set_autorun on", [&] { face().attr("set_autorun")(id(), true); }, true, true},
        {"Python: press the switch", [&] { face().attr("press_button")(id(), "Switch"); }, false, true},
        {"Python: press AutoRun", [&] { face().attr("press_button")(id(), "AutoRun"); }, false, false},
        {"Python: set_autorun on again", [&] { face().attr("set_autorun")(id(), true); }, false, true},
        {"mouse: click the switch", [&] { click(shownNode(), "input_switch", switchButton(shownNode())); }, true, true},
        {"mouse: click AutoRun",
         [&] { click(shownNode(), "control_panel", shownNode()->makeControlPanel()->autorunButton()); }, true, false},
        {"mouse: click the switch again", [&] { click(shownNode(), "input_switch", switchButton(shownNode())); },
         false, false},
        {"mouse: click AutoRun again",
         [&] { click(shownNode(), "control_panel", shownNode()->makeControlPanel()->autorunButton()); }, false, true},
        // The deleted node comes back as it was.
        {"undo a deletion", [&] {
             CallableBlock* node = shownNode();
             py::gil_scoped_release released;
             graph->delete_node(node);
             graph->undo_stack()->undo();
         }, false, true},
        // A loaded node starts switched on, with AutoRun off.
        {"load a session", [&] {
             py::gil_scoped_release released;
             graph->save_session(session);
             graph->load_session(session);
         }, true, false},
    };
    for (const Case& c : cases) {
        c.act();
        pump(20);
        CallableBlock* node = shownNode();
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->switchOn(), c.switchOn) << c.path;
        EXPECT_EQ(node->autorunOn(), c.autorunOn) << c.path;
        QPushButton* onSwitch = switchButton(node);
        QPushButton* onAutorun = node->makeControlPanel()->autorunButton();
        ASSERT_TRUE(onSwitch && onAutorun) << c.path;
        EXPECT_EQ(onSwitch->isChecked(), c.switchOn) << c.path;
        EXPECT_EQ(onSwitch->text(), c.switchOn ? QStringLiteral("Switch (on)") : QStringLiteral("Switch (off)")) << c.path;
        EXPECT_EQ(onAutorun->isChecked(), c.autorunOn) << c.path;
        EXPECT_EQ(onAutorun->text(), c.autorunOn ? QStringLiteral("AutoRun (on)") : QStringLiteral("AutoRun (off)"))
            << c.path;
    }
}

} // namespace
} // namespace window_test
