// Long operations on a large graph on the X display, under a window manager, each run as its
// menu command runs and each under the one hold for long work (GraphWork): a paste, its undo and
// redo, a deletion and its undo. The window answers the window manager's ping during each; a key
// sent meanwhile through the X server (xdotool; the canvas has the focus from a Qt click made
// before) waits and is handled after it, and so is the window manager's close request (the
// question about unsaved changes comes then); a call of ours posted in the middle of the
// operation (GraphWork::soon) runs after it and meets its whole result, and the window's Python
// face refuses meanwhile.

#include "shown_window_fixture.hpp"
#include "x11_input.hpp"

#include "nodegraph/progress/graph_work.hpp"
#include "support/prompts.hpp"
#include "tests/support/prompt_recorder.hpp"

#include <QApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <utility>
#include <thread>

namespace window_test {
namespace {

/// A chain of this many nodes: every operation below is over at least as many.
constexpr int kChainNodes = 1000;
/// The longest wait for an answer a test accepts before calling the window dead.
constexpr int kAnswerTimeoutMs = 30000;

/// Key presses the window gets from the X server, told apart by whether long work was under way.
class KeysSeen : public QObject {
public:
    KeysSeen() { QApplication::instance()->installEventFilter(this); }
    ~KeysSeen() override { QApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->spontaneous() && event->type() == QEvent::KeyPress)
            ++(nodegraph::GraphWork::active() ? duringWork : afterWork);
        return false;
    }
    int duringWork = 0;
    int afterWork = 0;
};

/// What met the graph in the middle of an operation, and after it.
struct MidWork {
    bool reached = false;        ///< the operation changed a pipe while the hold was taken
    bool faceRefused = false;    ///< the window's face refused a call that reaches the graph
    bool laterRan = false;       ///< the call posted then ran
    bool laterRanDuring = false; ///< ... in the middle of the operation
    std::size_t laterSaw = 0;    ///< the nodes it met
};

class LongOperationsTest : public ShownWindowTest {
protected:
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The window's Python face, as scripts reach it.
        py::module_::import("orvane_ext_plexora.ui.canvas_window");
        ns["window"] = py::cast(window.get(), py::return_value_policy::reference);
        // Each pipe made or removed, and each change of selection, costs a moment (a node with many widgets relaid on a busy
        // machine): an operation over the chain lasts seconds whatever the machine. The first one
        // during long work notes what meets the graph then.
        const auto slowly = [this] {
            if (!slow)
                return;
            QThread::msleep(2);
            if (!nodegraph::GraphWork::active() || mid.reached)
                return;
            mid.reached = true;
            {
                py::gil_scoped_acquire gil;
                try {
                    eval("window.add_node('basic.unpack.Unpack', 0.0, 0.0)");
                } catch (const py::error_already_set& error) {
                    mid.faceRefused = error.matches(PyExc_RuntimeError);
                }
            }
            nodegraph::GraphWork::soon(window.get(), [this] {
                mid.laterRan = true;
                mid.laterRanDuring = nodegraph::GraphWork::active();
                mid.laterSaw = graph->all_nodes().size();
            });
        };
        graph->port_connected.connect(&listener, [slowly](nodegraph::Port*, nodegraph::Port*) { slowly(); });
        graph->port_disconnected.connect(&listener, [slowly](nodegraph::Port*, nodegraph::Port*) { slowly(); });
        // A selected node leaving (the undo of a paste) reports its selection.
        graph->node_selection_changed.connect(
            &listener, [slowly](const std::vector<nodegraph::BaseNode*>&, const std::vector<nodegraph::BaseNode*>&) {
                slowly();
            });
    }
    void TearDown() override
    {
        slow = false;
        ShownWindowTest::TearDown();
    }

    /// A fresh chain of kChainNodes Unpack nodes.
    void buildChain()
    {
        const bool wasSlow = std::exchange(slow, false);
        graph->clear_session();
        nodegraph::BaseNode* previous = nullptr;
        for (int i = 0; i < kChainNodes; ++i) {
            nodegraph::BaseNode* node = graph->create_node(QStringLiteral("basic.unpack.Unpack"), {}, false,
                                                           QPointF(i % 40 * 340.0, i / 40 * 220.0));
            if (previous)
                previous->get_output(QStringLiteral("out_0"))->connect_to(node->get_input(QStringLiteral("in")));
            previous = node;
        }
        slow = wasSlow;
    }

    /// Runs the editor's command `name` as its menu entry does (without the Python lock) while
    /// `meanwhile` runs on a thread of its own, then `atEnd` as soon as the command returns;
    /// returns once both have ended.
    void runWhile(const QString& name, const std::function<void(const std::atomic<bool>& working)>& meanwhile,
                  const std::function<void()>& atEnd = {})
    {
        mid = {};
        std::atomic<bool> working = true;
        std::atomic<bool> done = false;
        std::thread helper([&] {
            meanwhile(working);
            done = true;
        });
        {
            py::gil_scoped_release released;
            window->runHotkeyFunction(name);
        }
        working = false;
        if (atEnd)
            atEnd();
        const bool ended = waitFor([&] { return done.load(); }, 2 * kAnswerTimeoutMs);
        helper.join();
        ASSERT_TRUE(ended);
    }
    void command(const QString& name)
    {
        py::gil_scoped_release released;
        window->runHotkeyFunction(name);
    }

    QObject listener;
    bool slow = true;
    MidWork mid;
};

TEST_F(LongOperationsTest, EachLongOperationAnswersThePingWhileTheKeysAndOurCallsWaitForItsEnd)
{
    struct Case {
        const char* what;
        std::vector<const char*> before; ///< commands that make the graph the case starts from
        const char* operation;
        std::size_t nodesAfter;
    };
    const std::vector<Case> cases{
        {"paste", {"select_all_nodes", "copy_nodes"}, "paste_nodes", 2 * kChainNodes},
        {"undo of a paste", {"select_all_nodes", "copy_nodes", "paste_nodes"}, "undo", kChainNodes},
        {"redo of a paste", {"select_all_nodes", "copy_nodes", "paste_nodes", "undo"}, "redo", 2 * kChainNodes},
        {"deletion", {"select_all_nodes"}, "delete_nodes_and_pipes", 0},
        {"undo of a deletion", {"select_all_nodes", "delete_nodes_and_pipes"}, "undo", kChainNodes},
    };
    x11::WindowManagerLink desktop(window->winId());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        buildChain();
        // The keys go to the canvas (a click on its empty corner, which selects nothing).
        focusCanvas();
        for (const char* name : c.before)
            command(QString::fromLatin1(name));
        KeysSeen keys;
        x11::PingsAround pings;
        int inputStatus = -1;
        // Ctrl+Shift+A (Clear Selection) during the operation: nothing is selected once it is
        // handled, after the operation (a paste selects what it adds).
        runWhile(QString::fromLatin1(c.operation), [&](const std::atomic<bool>& working) {
            pings = desktop.pingAround(kAnswerTimeoutMs, working,
                                       [&] { inputStatus = std::system("xdotool key ctrl+shift+a"); });
        });
        EXPECT_TRUE(x11::answeredDuring(pings, "the operation"));
        ASSERT_EQ(inputStatus, 0) << "xdotool failed";
        EXPECT_EQ(graph->all_nodes().size(), c.nodesAfter);
        EXPECT_TRUE(mid.reached) << "the operation changed no pipe under the hold";
        EXPECT_TRUE(mid.faceRefused) << "the window's face took a call in the middle of the operation";
        EXPECT_EQ(keys.duringWork, 0) << "the key was handled in the middle of the operation";
        ASSERT_TRUE(waitFor([&] { return keys.afterWork >= 1 && mid.laterRan; }))
            << "the key or the call posted during the operation was lost";
        EXPECT_FALSE(mid.laterRanDuring);
        EXPECT_EQ(mid.laterSaw, c.nodesAfter) << "the call posted during the operation met it half done";
        EXPECT_TRUE(waitFor([&] { return graph->selected_nodes().empty(); }))
            << "Ctrl+Shift+A (Clear Selection) was not handled after the operation";
    }
}

TEST_F(LongOperationsTest, AWindowManagersCloseRequestDuringAPasteAsksAboutTheUnsavedChangesAfterIt)
{
    plexora::testing::PromptRecorder prompts;
    const plexora::prompts::ScopedHandler answering(prompts);
    x11::WindowManagerLink desktop(window->winId());
    buildChain();
    command(QStringLiteral("select_all_nodes"));
    command(QStringLiteral("copy_nodes"));
    x11::PingsAround pings;
    std::size_t askedDuringPaste = 0;
    runWhile(
        QStringLiteral("paste_nodes"),
        [&](const std::atomic<bool>& working) {
            pings = desktop.pingAround(kAnswerTimeoutMs, working, [&] { desktop.requestClose(); });
        },
        [&] { askedDuringPaste = prompts.saveAsked.size(); });
    EXPECT_TRUE(x11::answeredDuring(pings, "the paste")) << "the close request came after the paste";
    EXPECT_EQ(askedDuringPaste, 0u) << "the close request was handled in the middle of the paste";
    // Cancel, the recorder's answer, keeps the window and the pasted nodes.
    ASSERT_TRUE(waitFor([&] { return prompts.saveAsked.size() == 1; })) << "the close request was lost";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(graph->all_nodes().size(), std::size_t(2 * kChainNodes));
}

} // namespace
} // namespace window_test
