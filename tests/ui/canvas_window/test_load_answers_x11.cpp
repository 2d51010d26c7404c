// A load of a large graph on the X display, under a window manager: the window answers the
// window manager's ping while the load runs, not only after it. The user's click and keys sent
// meanwhile (xdotool) wait and are handled once the load has ended, and so is the window
// manager's close request. A node's field being edited as the load starts takes its edit then,
// not when the window loses the focus in the middle of the load.

#include "shown_window_fixture.hpp"
#include "x11_input.hpp"

#include "nodegraph/progress/graph_work.hpp"
#include "support/prompts.hpp"
#include "tests/support/prompt_recorder.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>

namespace window_test {
namespace {

/// Built-in kinds of node a graph holds: one of each in turn.
const char* const kKinds[] = {"basic.variable.VAR",       "basic.unpack.Unpack",
                              "basic.ifelse.IfElse",      "basic.forloop.ForLoop",
                              "basic.print.Print",        "basic.intslider.IntSlider",
                              "basic.floatslider.FloatSlider", "basic.kwargs.Kwargs",
                              "basic.imagedisplay.ImageDisplay", "basic.workspace.SaveToWorkspace"};
/// Built-in nodes, and slow ones after them: the load lasts seconds whatever the machine, as a
/// large graph's does on a user's.
constexpr int kNodes = 2000;
constexpr int kSlowNodes = 1000;
/// The longest wait for an answer a test accepts before calling the window dead.
constexpr int kPingTimeoutMs = 30000;

/// A node that takes a few milliseconds to build (a node with many widgets does on a busy
/// machine).
class SlowNode : public nodegraph::BaseNode {
public:
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("test.load"), QStringLiteral("Slow"), QStringLiteral("SlowNode")};
    }
    SlowNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_output(QStringLiteral("out"));
        QThread::msleep(3);
    }
};

/// Presses of keys and buttons the window gets, told apart by whether a graph was being built.
class PressesSeen : public QObject {
public:
    PressesSeen() { QApplication::instance()->installEventFilter(this); }
    ~PressesSeen() override { QApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->spontaneous() && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress))
            ++(nodegraph::GraphWork::active() ? duringLoad : afterLoad);
        return false;
    }
    int duringLoad = 0;
    int afterLoad = 0;
};

class LoadAnswersTest : public ShownWindowTest {
protected:
    /// A graph of `nodes` built-in nodes and `slowNodes` slow ones.
    explicit LoadAnswersTest(int nodes = kNodes, int slowNodes = kSlowNodes)
        : m_nodes(nodes)
        , m_slowNodes(slowNodes)
    {
    }

    void SetUp() override
    {
        ShownWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        graph->register_node<SlowNode>();
        for (int i = 0; graph->all_nodes().size() < std::size_t(m_nodes + m_slowNodes); ++i) {
            const QString type = graph->all_nodes().size() < std::size_t(m_nodes)
                ? QString::fromLatin1(kKinds[i % std::size(kKinds)])
                : SlowNode::nodeType().type();
            graph->create_node(type, {}, false, QPointF(i % 40 * 340.0, i / 40 * 220.0));
        }
        path = home->filePath(QStringLiteral("large.json"));
        graph->save_session(path);
    }

    /// Loads the large graph as a menu command does (without the Python lock) while `meanwhile`
    /// runs on a thread of its own, which the load starts; returns once both have ended.
    void loadWhile(const std::function<void(const std::atomic<bool>& loading)>& meanwhile)
    {
        std::atomic<bool> loading = true;
        std::atomic<bool> done = false;
        std::thread helper([&] {
            meanwhile(loading);
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        {
            py::gil_scoped_release released;
            graph->load_session(path);
        }
        loading = false;
        std::cout << "load of " << m_nodes + m_slowNodes << " nodes: " << clock.elapsed() << " ms\n";
        EXPECT_TRUE(window->isVisible()) << "nothing closed the window in the middle of the load";
        const bool ended = waitFor([&] { return done.load(); }, 2 * kPingTimeoutMs);
        helper.join();
        ASSERT_TRUE(ended);
    }

    /// A point of the canvas, on screen, where no node lies.
    QPoint emptyCanvasPoint() const
    {
        for (int y = 40; y < viewer->height() - 80; y += 7)
            for (int x = 40; x < viewer->width() - 40; x += 7)
                if (viewer->items(QPoint(x, y)).isEmpty())
                    return viewer->viewport()->mapToGlobal(QPoint(x, y));
        return {};
    }

    QString path;

private:
    int m_nodes;
    int m_slowNodes;
};

/// Loads that last a second or two, for tests that repeat them.
class ShortLoadTest : public LoadAnswersTest {
protected:
    ShortLoadTest()
        : LoadAnswersTest(100, 600)
    {
    }
};

TEST_F(LoadAnswersTest, ThePingIsAnsweredDuringTheLoadAndTheUsersInputWaitsForItsEnd)
{
    x11::WindowManagerLink desktop(window->winId());
    // A click on the empty canvas (the loaded graph is the one shown now, where it is shown now)
    // and Ctrl+I (Invert Selection): every node selected.
    const QPoint canvas = emptyCanvasPoint();
    ASSERT_FALSE(canvas.isNull());
    const std::string input = "xdotool mousemove " + std::to_string(canvas.x()) + " " + std::to_string(canvas.y())
        + " click 1 key ctrl+i";
    PressesSeen presses;
    x11::PingsAround pings;
    int inputStatus = -1;
    loadWhile([&](const std::atomic<bool>& loading) {
        pings = desktop.pingAround(kPingTimeoutMs, loading, [&] { inputStatus = std::system(input.c_str()); });
    });
    EXPECT_TRUE(x11::answeredDuring(pings, "the load"));
    ASSERT_EQ(inputStatus, 0) << "xdotool failed";
    EXPECT_EQ(presses.duringLoad, 0) << "the user's input was handled in the middle of the load";

    ASSERT_TRUE(waitFor([&] { return presses.afterLoad >= 2; })) << "the user's click and keys were lost";
    ASSERT_TRUE(waitFor([&] { return graph->selected_nodes().size() == graph->all_nodes().size(); }))
        << "Ctrl+I (Invert Selection) was not handled after the load";
    EXPECT_GE(graph->all_nodes().size(), std::size_t(kNodes + kSlowNodes));
}

TEST_F(LoadAnswersTest, AWindowManagersCloseRequestDuringTheLoadIsHandledAfterIt)
{
    x11::WindowManagerLink desktop(window->winId());
    x11::PingsAround pings;
    loadWhile([&](const std::atomic<bool>& loading) {
        pings = desktop.pingAround(kPingTimeoutMs, loading, [&] { desktop.requestClose(); });
    });
    EXPECT_TRUE(x11::answeredDuring(pings, "the load"));
    EXPECT_TRUE(waitFor([&] { return !window->isVisible(); })) << "the close request was lost";
}

TEST_F(LoadAnswersTest, AFieldBeingEditedAsTheLoadStartsTakesItsEditBeforeTheGraphChanges)
{
    nodegraph::BaseNode* variable = graph->all_nodes().front();
    ASSERT_EQ(variable->type_(), QStringLiteral("basic.variable.VAR"));
    viewer->set_zoom(0.0);
    viewer->centerOn(variable->view());
    // The field the user clicks into is the one drawn.
    nodegraph::NodeBaseWidget* input = variable->view()->widgets().begin()->second;
    ASSERT_TRUE(waitFor([input] { return input->isEmbedded(); }));
    auto* field = qobject_cast<QLineEdit*>(input->get_custom_widget());
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(waitFor([field] { return field->isVisible(); }));
    // Another window of the desktop, which the user activates in the middle of the load.
    QWidget elsewhere;
    elsewhere.setGeometry(1450, 50, 120, 120);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QPoint inField = field->mapToGlobal(field->rect().center());
    x11::startXdotool(x11::moveTo(inField) << "click" << "1" << "type" << "42");
    ASSERT_TRUE(waitFor([field] { return x11::xdotoolDone() && field->text().endsWith(QStringLiteral("42")); }));
    ASSERT_TRUE(field->hasFocus());

    // Whether a graph was being built, at each change to the text typed (the loaded graph's node
    // of that id holds the text saved before the edit).
    std::vector<bool> changes;
    const auto listening = graph->property_changed.connect(
        [&changes](nodegraph::BaseNode*, const QString&, const nodegraph::PropertyValue& value) {
            if (value.is_string() && QString::fromStdString(value.get<std::string>()).endsWith(QStringLiteral("42")))
                changes.push_back(nodegraph::GraphWork::active());
        });
    x11::WindowManagerLink desktop(window->winId());
    const std::string activate = "xdotool windowactivate " + std::to_string(elsewhere.winId());
    x11::PingsAround pings;
    loadWhile([&](const std::atomic<bool>& loading) {
        pings = desktop.pingAround(kPingTimeoutMs, loading, [&] { std::system(activate.c_str()); });
    });
    graph->property_changed.disconnect(listening);
    EXPECT_TRUE(x11::answeredDuring(pings, "the load"));
    ASSERT_EQ(changes.size(), 1u) << "the edit was lost";
    EXPECT_FALSE(changes[0]) << "the edit reached the graph in the middle of the load";
}

} // namespace
} // namespace window_test

namespace window_test {
namespace {

TEST_F(ShortLoadTest, EveryCloseRequestDuringALoadAsksAboutTheUnsavedChangesAfterIt)
{
    constexpr int kTries = 20;
    plexora::testing::PromptRecorder prompts;
    const plexora::prompts::ScopedHandler answering(prompts);
    x11::WindowManagerLink desktop(window->winId());
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        focusCanvas();
        // During the load: Ctrl+I (Invert Selection: every node) and Delete, an edit of the
        // loaded graph once they are handled, and the close request behind them. Cancel, the
        // recorder's answer, keeps the window.
        x11::PingsAround pings;
        int inputStatus = -1;
        loadWhile([&](const std::atomic<bool>& loading) {
            pings = desktop.pingAround(kPingTimeoutMs, loading, [&] {
                inputStatus = std::system("xdotool key ctrl+i key Delete");
                desktop.requestClose();
            });
        });
        ASSERT_EQ(inputStatus, 0) << "xdotool failed";
        EXPECT_TRUE(x11::answeredDuring(pings, "the load")) << "the input came after the load";
        ASSERT_TRUE(waitFor([&] { return prompts.saveAsked.size() == std::size_t(attempt + 1); }))
            << "the close request after the load was lost";
        EXPECT_TRUE(graph->all_nodes().empty());
        EXPECT_TRUE(window->isVisible());
    }
}

} // namespace
} // namespace window_test
