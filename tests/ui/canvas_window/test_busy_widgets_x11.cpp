// Node widgets that are busy while the canvas moves under them, driven by the X server's own input
// (xdotool) under a window manager. A function node whose function lets events through (as long
// user code does, with QApplication.processEvents()) is run by a click on its Run button; while it
// runs, the user clicks other nodes, pans the canvas far away and back by dragging it and zooms
// with the wheel. A Browse button opens its modal file dialog; while it is open, the window is
// made smaller by the window manager and the view is moved by the program (the dialog holds the
// user's input). Neither the Run button's panel nor the Browse button's row is given back while
// its click is still being handled; the program does not crash, widgets out of view are given
// back all the same, and the buttons answer the next click. The graph cleared during such a run
// (Clear Session, its question answered with Qt's key events): the run returns to a whole node,
// which goes afterwards; its result is dropped, and a new node runs by its Run button.

#include "dialog_answers.hpp"
#include "shown_window_fixture.hpp"
#include "x11_input.hpp"

#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/control_panel.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <utility>

namespace window_test {
namespace {

using plexora::callable::CallableBlock;

/// numpy.eye's node class, and the one of a function that lets events through until it is told
/// to stop (`state["stop"]`), counting its runs.
constexpr const char* kPumpingClasses = R"(
import sys, time, types
pumping = types.ModuleType("pumping_nodes")
exec('''
import time
from PySide6.QtWidgets import QApplication
state = {"runs": 0, "stop": False}
def pump_events(seconds: float = 60.0) -> int:
    end = time.monotonic() + seconds
    while not state["stop"] and time.monotonic() < end:
        QApplication.processEvents()
        time.sleep(0.002)
    state["runs"] += 1
    return state["runs"]
''', pumping.__dict__)
sys.modules["pumping_nodes"] = pumping
from orvane_ext_plexora.core.library_binder import LibraryBinder
function_classes = []
for module, label, patterns in (("numpy", "numpy.functions", ["^eye$"]), ("pumping_nodes", "pumping_nodes.functions", ["^pump_events$"])):
    function_classes += LibraryBinder(module, label, patterns, [], 10, None).get_node_classes()
)";

class BusyWidgetsTest : public ShownWindowTest {
protected:
    BusyWidgetsTest()
        : ShownWindowTest(true, kPumpingClasses)
    {
    }

    /// The screen point of the centre of `inner`, a widget inside the embedded `widget`.
    QPoint onScreen(nodegraph::NodeBaseWidget* widget, const QWidget* inner) const
    {
        const QPoint inFrame = inner->mapTo(widget->groupBox(), inner->rect().center());
        return viewer->viewport()->mapToGlobal(viewer->mapFromScene(widget->mapToScene(QPointF(inFrame))));
    }
    /// xdotool steps that drag the empty canvas from `from` by `by` (screen pixels), as a user pans.
    static QStringList panSteps(QPoint from, QPoint by)
    {
        QStringList steps = x11::moveTo(from) << QStringLiteral("mousedown") << QStringLiteral("1");
        for (int step = 1; step <= 6; ++step)
            steps << x11::moveTo(from + by * step / 6) << QStringLiteral("sleep") << QStringLiteral("0.03");
        return steps << QStringLiteral("mouseup") << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.2");
    }
    /// Screen points at the ends of a line across the canvas, a little inside its edges, that no
    /// item meets (from left to right), or null points.
    std::pair<QPoint, QPoint> emptyLine() const
    {
        const QWidget* port = viewer->viewport();
        for (int y = port->height() - 30; y > 30; y -= 7)
            if (viewer->items(QRect(30, y, port->width() - 60, 1)).isEmpty())
                return {port->mapToGlobal(QPoint(30, y)), port->mapToGlobal(QPoint(port->width() - 30, y))};
        return {};
    }
    /// Runs `check` every few milliseconds from the event loop (also from loops nested in a
    /// click) while the timer returned lives.
    static std::unique_ptr<QTimer> whileRunning(std::function<void()> check)
    {
        auto timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(check));
        timer->start(10);
        return timer;
    }
    bool pumpStopped()
    {
        return eval("pumping.state['stop']").cast<bool>();
    }
    int pumpRuns() { return eval("pumping.state['runs']").cast<int>(); }
};

TEST_F(BusyWidgetsTest, ARunThatLetsEventsThroughKeepsItsButtonWhileTheCanvasIsPannedAndZoomed)
{
    auto* pumping = dynamic_cast<CallableBlock*>(graph->create_node(nodeTypeContaining(QStringLiteral("pump_events")),
                                                                    {}, false, QPointF(0, 0)));
    auto* eye = dynamic_cast<CallableBlock*>(graph->create_node(nodeTypeContaining(QStringLiteral("eye")), {}, false,
                                                                QPointF(380, 0)));
    nodegraph::BaseNode* variable = graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(0, 320));
    ASSERT_TRUE(pumping && eye && variable);
    viewer->resetTransform();
    viewer->centerOn(pumping->view()->sceneBoundingRect().united(eye->view()->sceneBoundingRect()).center());
    ASSERT_TRUE(waitFor([&] { return pumping->get_widget(QStringLiteral("control_panel"))->isEmbedded(); }));
    nodegraph::NodeBaseWidget* panel = pumping->get_widget(QStringLiteral("control_panel"));
    nodegraph::NodeBaseWidget* eyeField = eye->get_widget(QStringLiteral("N"));
    ASSERT_TRUE(eyeField && waitFor([eyeField] { return eyeField->isEmbedded(); }));
    const QPoint runButton = onScreen(panel, pumping->makeControlPanel()->runButton());
    const QPoint eyeTitle = viewer->viewport()->mapToGlobal(titleOf(eye));
    const auto [left, right] = emptyLine();
    ASSERT_FALSE(left.isNull());
    const QPoint leftwards = left - right;

    // The run, and while it runs: a click on another node, three pans that take every node more
    // than two views away (their widgets are given back), wheel turns, and the pans back.
    QStringList gestures = x11::moveTo(runButton) << QStringLiteral("click") << QStringLiteral("1") << QStringLiteral("sleep")
                                                  << QStringLiteral("0.3");
    gestures << x11::moveTo(eyeTitle) << QStringLiteral("click") << QStringLiteral("1") << QStringLiteral("sleep")
             << QStringLiteral("0.2");
    for (int i = 0; i < 3; ++i)
        gestures << panSteps(right, leftwards);
    gestures << x11::moveTo((left + right) / 2) << QStringLiteral("click") << QStringLiteral("--repeat") << QStringLiteral("2")
             << QStringLiteral("4") << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("click")
             << QStringLiteral("--repeat") << QStringLiteral("2") << QStringLiteral("5") << QStringLiteral("sleep")
             << QStringLiteral("0.2");
    for (int i = 0; i < 3; ++i)
        gestures << panSteps(left, -leftwards);

    bool eyeClicked = false;
    const auto selections = graph->node_selected.connect([&eyeClicked, eye](nodegraph::BaseNode* node) {
        eyeClicked = eyeClicked || node == eye;
    });
    bool panelKept = true;
    bool eyeReleasedDuringRun = false;
    bool ran = false;
    x11::startXdotool(gestures);
    const auto checks = whileRunning([&] {
        py::gil_scoped_acquire gil;
        if (ran || !pumping->get_widget(QStringLiteral("control_panel")))
            return;
        // Inside the run: the Run button's panel stays made however far the canvas moves.
        if (eval("pumping.state['runs']").cast<int>() == 0 && !pumpStopped()) {
            panelKept = panelKept && panel->isBuilt();
            eyeReleasedDuringRun = eyeReleasedDuringRun || !eyeField->isBuilt();
        }
        if (x11::xdotoolDone())
            run("pumping.state['stop'] = True");
    });
    ASSERT_TRUE(waitFor([this] { return pumpRuns() == 1; }, 60000)) << "the run did not end";
    ran = true;
    EXPECT_TRUE(panelKept) << "the Run button's panel was given back during its own click";
    EXPECT_TRUE(eyeReleasedDuringRun) << "the pans did not take the other nodes' widgets out of view";
    graph->node_selected.disconnect(selections);
    EXPECT_TRUE(eyeClicked) << "the click on another node during the run was lost";

    // Well away again after the run: now the panel is given back, and made again when back.
    x11::startXdotool(panSteps(right, leftwards) << panSteps(right, leftwards) << panSteps(right, leftwards));
    ASSERT_TRUE(waitFor([] { return x11::xdotoolDone(); }, 20000));
    EXPECT_TRUE(waitFor([panel] { return !panel->isBuilt(); })) << "the panel was not given back after the run";
    viewer->centerOn(pumping->view());
    ASSERT_TRUE(waitFor([panel] { return panel->isEmbedded(); }));
    run("pumping.state['stop'] = True");
    const QPoint again = onScreen(panel, pumping->makeControlPanel()->runButton());
    x11::startXdotool(x11::moveTo(again) << QStringLiteral("click") << QStringLiteral("1"));
    EXPECT_TRUE(waitFor([this] { return pumpRuns() == 2; }, 20000)) << "the Run button made again did not run the node";
    EXPECT_TRUE(waitFor([] { return x11::xdotoolDone(); }));
}

TEST_F(BusyWidgetsTest, TheGraphClearedDuringARunThatLetsEventsThroughDropsItsResult)
{
    const QString pumpType = nodeTypeContaining(QStringLiteral("pump_events"));
    auto* pumping = dynamic_cast<CallableBlock*>(graph->create_node(pumpType, {}, false, QPointF(0, 0)));
    ASSERT_NE(pumping, nullptr);
    viewer->resetTransform();
    viewer->centerOn(pumping->view());
    nodegraph::NodeBaseWidget* panel = pumping->get_widget(QStringLiteral("control_panel"));
    ASSERT_TRUE(waitFor([panel] { return panel->isEmbedded(); }));
    const QPointer<QWidget> runButton = pumping->makeControlPanel()->runButton();

    // Inside the run: Clear Session, as its menu entry runs it; the unsaved-changes question
    // answered Discard. The run is told to stop once the graph is empty.
    DialogAnswers answers;
    answers.expect("QMessageBox", DialogAnswers::click(QStringLiteral("Discard")));
    bool cleared = false;
    bool keptForTheRun = false;
    const auto clearing = whileRunning([&] {
        // The node lives until the graph is cleared.
        if (cleared || !pumping->isExecuting())
            return;
        cleared = true;
        window->runHotkeyFunction(QStringLiteral("clear_session"));
        keptForTheRun = !runButton.isNull();
        py::gil_scoped_acquire gil;
        run("pumping.state['stop'] = True");
    });
    x11::startXdotool(x11::moveTo(onScreen(panel, runButton)) << QStringLiteral("click") << QStringLiteral("1"));
    ASSERT_TRUE(waitFor([this] { return pumpRuns() == 1; }, 60000)) << "the run did not end";
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(answers.done()) << "answered: " << answers.answered.join(", ").toStdString();
    EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(", ").toStdString();
    EXPECT_TRUE(graph->all_nodes().empty());
    EXPECT_TRUE(keptForTheRun) << "the node was destroyed under its own run";
    // The node, its Run button with it, goes once its run and click are over.
    EXPECT_TRUE(waitFor([&runButton] { return runButton.isNull(); })) << "the cleared node was kept";

    // A new node runs by its Run button, and keeps its result.
    auto* next = dynamic_cast<CallableBlock*>(graph->create_node(pumpType, {}, false, QPointF(0, 0)));
    ASSERT_NE(next, nullptr);
    viewer->centerOn(next->view());
    nodegraph::NodeBaseWidget* nextPanel = next->get_widget(QStringLiteral("control_panel"));
    ASSERT_TRUE(waitFor([nextPanel] { return nextPanel->isEmbedded(); }));
    x11::startXdotool(x11::moveTo(onScreen(nextPanel, next->makeControlPanel()->runButton())) << QStringLiteral("click")
                                                                                         << QStringLiteral("1"));
    ASSERT_TRUE(waitFor([this] { return pumpRuns() == 2; }, 20000)) << "the new node's Run button did not run it";
    EXPECT_TRUE(next->isResultValid());
    EXPECT_EQ(next->outputValues()["result"].cast<int>(), 2);
    EXPECT_TRUE(waitFor([] { return x11::xdotoolDone(); }));
}

TEST_F(BusyWidgetsTest, ABrowseDialogOpenWhileTheWindowShrinksAndTheViewMovesKeepsItsButtonRow)
{
    nodegraph::BaseNode* browse = graph->create_node(QStringLiteral("dialog.OpenFileDialog"), {}, false, QPointF(0, 0));
    ASSERT_NE(browse, nullptr);
    nodegraph::BaseNode* variable = graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(0, 360));
    viewer->resetTransform();
    viewer->centerOn(browse->view());
    nodegraph::NodeBaseWidget* row = browse->get_widget(QStringLiteral("button_row"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(waitFor([row] { return row->isEmbedded(); }));
    nodegraph::NodeBaseWidget* field = variable->get_widget(variable->widgets().value(0));
    ASSERT_TRUE(waitFor([field] { return field->isEmbedded(); }));
    const auto browseButton = [row] {
        return row->get_custom_widget()->findChildren<QPushButton*>().value(0);
    };
    ASSERT_NE(browseButton(), nullptr);
    ASSERT_EQ(browseButton()->text(), QStringLiteral("Browse"));
    const QSize shown = window->size();

    // While the dialog is open: the window made smaller by the window manager, the view moved
    // by the program two views away and back, every node out of view meanwhile; then Escape.
    bool rowKept = true;
    bool fieldReleased = false;
    int step = 0;
    auto checks = whileRunning([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || step > 3)
            return;
        rowKept = rowKept && row->isBuilt();
        fieldReleased = fieldReleased || !field->isBuilt();
        if (!x11::xdotoolDone())
            return;
        const QPointF centre = browse->view()->sceneBoundingRect().center();
        switch (step++) {
        case 0:
            // The pointer goes to the dialog, as the user's does to use it.
            x11::startXdotool(x11::moveTo(dialog->mapToGlobal(dialog->rect().center()))
                              << QStringLiteral("windowsize") << QString::number(window->winId()) << QStringLiteral("600")
                              << QStringLiteral("400") << QStringLiteral("sleep") << QStringLiteral("0.3"));
            break;
        case 1:
            viewer->centerOn(centre + QPointF(3 * viewer->viewport()->width(), 0));
            x11::startXdotool({QStringLiteral("sleep"), QStringLiteral("0.3")});
            break;
        case 2:
            viewer->centerOn(centre);
            x11::startXdotool({QStringLiteral("sleep"), QStringLiteral("0.3")});
            break;
        default:
            if (QApplication::activeWindow() != dialog) {
                --step;
                break;
            }
            x11::startXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            break;
        }
    });
    x11::startXdotool(x11::moveTo(onScreen(row, browseButton())) << QStringLiteral("click") << QStringLiteral("1"));
    ASSERT_TRUE(waitFor([&] { return step > 3 && x11::xdotoolDone() && !QApplication::activeModalWidget(); }, 30000))
        << "the dialog did not open and close";
    EXPECT_TRUE(rowKept) << "the Browse button's row was given back while its dialog was open";
    EXPECT_TRUE(fieldReleased) << "moving the view did not take the other node's field out of view";
    EXPECT_NE(window->size(), shown) << "the window manager did not resize the window";

    // The button answers again, clicked once the window is back in front (a busy window manager
    // takes a while to give it back the focus the dialog had).
    viewer->centerOn(browse->view());
    ASSERT_TRUE(waitFor([row] { return row->isEmbedded(); }));
    ASSERT_TRUE(waitFor([this] { return QApplication::activeWindow() == viewer->window(); }))
        << "the window did not come back in front after the dialog";
    bool opened = false;
    checks = whileRunning([&] {
        // Escape reaches the dialog once it is the active window.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog && QApplication::activeWindow() == dialog && !opened) {
            opened = true;
            x11::startXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        }
    });
    x11::startXdotool(x11::moveTo(onScreen(row, browseButton())) << QStringLiteral("click") << QStringLiteral("1"));
    EXPECT_TRUE(waitFor([&] { return opened && !QApplication::activeModalWidget(); }, 20000))
        << "the Browse button did not open its dialog again";
    EXPECT_TRUE(waitFor([] { return x11::xdotoolDone(); }));
}

} // namespace
} // namespace window_test
