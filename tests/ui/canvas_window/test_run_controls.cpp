// The switch and the run controls (Run, AutoRun) of a function node made only when it is first
// drawn: they show the state the node took meanwhile and act on it when clicked.

#include "node_fit_fixture.hpp"

#include <pybind11/stl.h>

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/value_protocol.hpp"

#include <QAbstractButton>
#include <QGroupBox>
#include <QImage>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace window_test {
namespace {

/// Clicks `button`, inside a node's embedded `widget`, as a user does: with the mouse at its place
/// in the view.
void clickInView(nodegraph::NodeViewer* viewer, const nodegraph::NodeBaseWidget* widget, const QAbstractButton* button)
{
    const QPoint inFrame = button->mapTo(widget->groupBox(), button->rect().center());
    const QPoint at = viewer->mapFromScene(widget->mapToScene(QPointF(inFrame)));
    ASSERT_TRUE(viewer->viewport()->rect().contains(at));
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(NodeFitTest, ANeverDrawnFunctionNodeMakesItsSwitchAndRunControlsWhenDrawnAndTheyAnswerClicks)
{
    using plexora::callable::CallableBlock;
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    nodegraph::NodeViewer* viewer = graph->viewer();
    const QString linspace = kinds().filter(QStringLiteral("linspace")).value(0);
    ASSERT_FALSE(linspace.isEmpty());
    auto* drawn = dynamic_cast<CallableBlock*>(graph->create_node(linspace, {}, false, QPointF(0, 0)));
    pump();
    // Built far outside the view: nothing draws it.
    auto* unseen = dynamic_cast<CallableBlock*>(graph->create_node(linspace, {}, false, QPointF(50000, 50000)));
    ASSERT_NE(unseen, nullptr);
    pump();
    nodegraph::NodeBaseWidget* switchWidget = unseen->view()->get_widget(QStringLiteral("input_switch"));
    nodegraph::NodeBaseWidget* panelWidget = unseen->view()->get_widget(QStringLiteral("control_panel"));
    ASSERT_NE(switchWidget, nullptr);
    ASSERT_NE(panelWidget, nullptr);
    const auto unmade = [&] { return !switchWidget->isBuilt() && !panelWidget->isBuilt(); };
    EXPECT_TRUE(unmade());
    EXPECT_EQ(switchWidget->size(), drawn->view()->get_widget(QStringLiteral("input_switch"))->size());
    EXPECT_EQ(panelWidget->size(), drawn->view()->get_widget(QStringLiteral("control_panel"))->size());
    const auto result = [](CallableBlock* node) {
        py::gil_scoped_acquire gil;
        const py::object value = plexora::callable::recordedValue(node, QStringLiteral("result"));
        return value.is_none() ? std::vector<double>() : value.cast<std::vector<double>>();
    };

    // Edited, switched off and run by AutoRun while nobody draws it: its buttons are not made.
    unseen->set_property(QStringLiteral("start"), std::string("0"));
    unseen->set_property(QStringLiteral("stop"), std::string("2.5"));
    unseen->setAutorun(true);
    ASSERT_TRUE(waitFor([&] { return unseen->isResultValid(); })) << unseen->lastErrorMessage().value_or("");
    EXPECT_EQ(result(unseen).size(), 50u);
    unseen->setSwitchOn(false);
    EXPECT_FALSE(unseen->isResultValid());
    ASSERT_TRUE(waitFor([&] { return unseen->isResultValid(); }));
    EXPECT_TRUE(result(unseen).empty()) << "switched off: the node sends None";
    EXPECT_TRUE(unmade());

    // Drawn at last, its buttons show the node's state, in place ...
    const QRectF size = unseen->view()->boundingRect();
    viewer->resetTransform();
    viewer->centerOn(unseen->view());
    // The node drawn from the start, now well out of view, gives its widgets back on the turns
    // of the event loop after the frame.
    const auto givenBack = [](CallableBlock* node) {
        return !node->view()->get_widget(QStringLiteral("input_switch"))->isBuilt()
               && !node->view()->get_widget(QStringLiteral("control_panel"))->isBuilt();
    };
    waitFor([&] { return switchWidget->isEmbedded() && panelWidget->isEmbedded() && givenBack(drawn); });
    ASSERT_TRUE(switchWidget->isEmbedded());
    ASSERT_TRUE(panelWidget->isEmbedded());
    ASSERT_TRUE(givenBack(drawn));
    EXPECT_EQ(unseen->view()->boundingRect(), size);
    auto* switchButton = qobject_cast<QPushButton*>(switchWidget->get_custom_widget());
    ASSERT_NE(switchButton, nullptr);
    plexora::callable::BaseFuncControlPanel* panel = unseen->makeControlPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(switchButton->isChecked());
    EXPECT_EQ(switchButton->text(), QStringLiteral("Switch (off)"));
    EXPECT_TRUE(panel->autorunButton()->isChecked());
    EXPECT_EQ(panel->autorunButton()->text(), QStringLiteral("AutoRun (on)"));
    // The node drawn from the start, put in the same state with its buttons, looks the same
    // when shown (each in view in turn: a node well out of view gives its widgets back).
    const QStringList controls{QStringLiteral("input_switch"), QStringLiteral("control_panel")};
    QList<QImage> unseenLooks;
    for (const QString& name : controls)
        unseenLooks.append(unseen->view()->get_widget(name)->groupBox()->grab().toImage());
    auto* drawnSwitch = qobject_cast<QPushButton*>(drawn->view()->get_widget(QStringLiteral("input_switch"))->make());
    ASSERT_NE(drawnSwitch, nullptr);
    drawnSwitch->click();
    drawn->makeControlPanel()->autorunButton()->click();
    EXPECT_FALSE(drawn->switchOn());
    EXPECT_TRUE(drawn->autorunOn());
    const auto shown = [&](CallableBlock* node) {
        viewer->centerOn(node->view());
        return waitFor([&] {
            return std::all_of(controls.begin(), controls.end(),
                               [&](const QString& name) { return node->view()->get_widget(name)->isEmbedded(); });
        });
    };
    ASSERT_TRUE(shown(drawn));
    for (int i = 0; i < controls.size(); ++i)
        EXPECT_EQ(drawn->view()->get_widget(controls[i])->groupBox()->grab().toImage(), unseenLooks[i])
            << controls[i].toStdString();
    ASSERT_TRUE(shown(unseen));
    switchButton = qobject_cast<QPushButton*>(switchWidget->get_custom_widget());
    panel = unseen->makeControlPanel();
    ASSERT_TRUE(switchButton && panel);

    // ... and the user's clicks act on the node: the switch back on (AutoRun runs it), AutoRun
    // off (an edit leaves it stale), Run.
    clickInView(viewer, switchWidget, switchButton);
    EXPECT_TRUE(unseen->switchOn());
    EXPECT_EQ(switchButton->text(), QStringLiteral("Switch (on)"));
    ASSERT_TRUE(waitFor([&] { return unseen->isResultValid() && result(unseen).size() == 50u; }));
    clickInView(viewer, panelWidget, panel->autorunButton());
    EXPECT_FALSE(unseen->autorunOn());
    EXPECT_EQ(panel->autorunButton()->text(), QStringLiteral("AutoRun (off)"));
    unseen->set_property(QStringLiteral("stop"), std::string("5"));
    pump(150);
    EXPECT_FALSE(unseen->isResultValid()) << "AutoRun is off";
    clickInView(viewer, panelWidget, panel->runButton());
    ASSERT_TRUE(waitFor([&] { return unseen->isResultValid(); })) << unseen->lastErrorMessage().value_or("");
    EXPECT_EQ(result(unseen).back(), 5.0);

    EXPECT_EQ(unseen->view()->boundingRect(), drawn->view()->boundingRect());
    const QStringList faults = layoutFaults(*unseen->view());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
}

} // namespace
} // namespace window_test
