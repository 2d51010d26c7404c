// Handing the graph's script to the host: running it in the host console and stopping it, opening
// it in the script editor, and how the window finds the host's tools.
//
// Runs go through the real host stand-in (its console and in-process kernel) where the behaviour
// depends on the host, and through small Python fakes of the host's objects for the variants a
// real host does not show. OpenCV's window calls are replaced, so the image helper of a generated
// script waits for a key without a display.

#include "window_fixture.hpp"

#include <pybind11/stl.h>

#include "ui/canvas_window/console_handoff.hpp"
#include "ui/canvas_window/host_access.hpp"

#include "support/py_convert.hpp"
#include "tests/support/prompt_recorder.hpp"

#include "host/app_context.hpp"
#include "host/host_python.hpp"
#include "host/host_window.hpp"
#include "host/kernelboard.hpp"
#include "host/python_kernel.hpp"
#include "host/scribepad.hpp"

#include "code_editor/code_view_editor.hpp"
#include "nodegraph/node_graph.hpp"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace window_test {
namespace {

using plexora::pyRepr;
using plexora::prompts::Icon;
using plexora::testing::PromptRecorder;

// Fakes of the host's objects: each offers exactly the members a case needs and records calls.
const char* const kFakeHost = R"(
import sys, time, types
import cv2
NS = types.SimpleNamespace

saved_cv2 = (cv2.imshow, cv2.waitKey, cv2.destroyAllWindows)
shown, closed, key = [], [], [-1]
cv2.imshow = lambda title, image: shown.append(title)
def _wait_key(delay, give_up=time.monotonic() + 60):
    # Escape (27) after a minute: a stop that never arrives fails the test instead of hanging it.
    time.sleep(delay / 1000)
    return key[0] if time.monotonic() < give_up else 27
cv2.waitKey = _wait_key
cv2.destroyAllWindows = lambda: closed.append(True)

def restore_cv2():
    cv2.imshow, cv2.waitKey, cv2.destroyAllWindows = saved_cv2

def recorder(calls, name, effect=None):
    def method(*args, **kwargs):
        calls.append((name,) + args + tuple(sorted(kwargs.items())))
        if effect is not None:
            return effect(*args)
    return staticmethod(method)

def fail(message):
    def effect(*args):
        raise RuntimeError(message)
    return effect

def make(methods, effects=None, **attributes):
    """An object with only `methods` (recorded in .calls) and `attributes`."""
    calls = []
    effects = effects or {}
    kind = type("Fake", (), {name: recorder(calls, name, effects.get(name)) for name in methods})
    obj = kind()
    obj.calls = calls
    for name, value in attributes.items():
        setattr(obj, name, value)
    return obj

class Bus:
    def __init__(self):
        self.emitted = []
    def subscribe(self, name, handler):
        pass
    def emit(self, name, payload=None):
        self.emitted.append((name, payload))

class Host:
    """A host context whose parts a test replaces: components, console holder, bus."""
    def __init__(self):
        self.components = {}
        self.console_widget = NS(jupyterConsoleWidget=None)
        self.event_bus = Bus()
    def get_component(self, name):
        value = self.components.get(name)
        if isinstance(value, Exception):
            raise value
        return value

def make_console(kind, namespace=True):
    """kind: execute, signal, none, interrupt, error; namespace: True, False or "not a dict".
    The console runs `during` in its call."""
    user_ns = {}
    calls = []
    def flag():
        return user_ns.get("_plx_stop_requested", "unset")
    def run(what, *args):
        calls.append((what,) + args + (flag(),))
        console.during()
    members = {}
    if kind in ("execute", "interrupt", "error"):
        def execute(code, hidden=None, interactive=None):
            run("execute", code, hidden, interactive)
            if kind == "interrupt":
                raise KeyboardInterrupt
            if kind == "error":
                raise ValueError("kernel died")
        members["execute"] = staticmethod(execute)
    members["request_interrupt_kernel"] = staticmethod(lambda: calls.append(("interrupt",)))
    console = type("Console", (), members)()
    if kind == "signal":
        console.execute_code = NS(emit=lambda code: run("emit", code))
    if namespace:
        shell = NS(user_ns=user_ns if namespace is True else NS())
        console.kernel_manager = NS(kernel=NS(shell=shell))
    console.calls, console.namespace, console.during = calls, user_ns, lambda: None
    return console
)";

// Shared ground for the hand-over tests. SetUp loads the Python fakes into the test's namespace, a
// test builds a host there and passes it to openWindow(), then clicks the run button and calls
// finishRun(). A click only starts a run, and the script is handed over in a later turn of the
// event loop, so a test can look at or change the state between the two calls.
class HandoffTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        run(kFakeHost);
    }
    void TearDown() override
    {
        // The window goes first, while the fakes it may still call exist. Then OpenCV's functions
        // come back and the trace function is cleared, because both belong to the process: a
        // failed test would otherwise pass its replaced waitKey or its stop hook on to the next
        // one. The base class comes last, since run() still needs its Python namespace.
        window.reset();
        run("restore_cv2()");
        py::module_::import("sys").attr("settrace")(py::none());
        WindowTest::TearDown();
    }

    /// A window on `context` holding Variable -> ImageDisplay: its script waits in the image
    /// helper until a key is pressed or the run is stopped.
    void openWindow(py::object context)
    {
        // Assigning replaces a window left from an earlier call, so table tests can open one
        // window per case. The new window is built before the old one is destroyed.
        window = makeWindow(context);
        nodegraph::NodeGraph* graph = window->graph();
        // Created before the preview, because one test takes the front of all_nodes() to be this
        // variable.
        nodegraph::BaseNode* pixels = graph->create_node(QStringLiteral("basic.variable.VAR"), QStringLiteral("pixels"));
        pixels->set_property(QStringLiteral("var_value"), "[[[0, 255], [255, 0]]]");
        nodegraph::BaseNode* preview = graph->create_node(QStringLiteral("basic.imagedisplay.ImageDisplay"),
                                                          QStringLiteral("Preview"));
        pixels->get_output(QStringLiteral("out"))->connect_to(preview->get_input(QStringLiteral("in")));
        // The preview takes the variable's pixels 100 ms after the pipe appears: before the run.
        pump(200);
    }

    /// Pumps events until the run has ended (a run ends inside one turn of the event loop).
    void finishRun()
    {
        // Pumps at least once, since a run that was just clicked has not reached the console yet.
        // The 20 seconds are checked only between turns, so they cannot cut short a script that
        // blocks inside one; the fake waitKey's own limit does that. A failed assertion leaves
        // only this helper, and the calling test goes on.
        QElapsedTimer timer;
        timer.start();
        do
            pump();
        while (window->jupyterCodeRunning() && timer.elapsed() < 20000);
        ASSERT_FALSE(window->jupyterCodeRunning()) << "the run did not end";
    }

    QString status() const { return window->statusBar()->currentMessage(); }
    QString runButtonText() const { return window->runCodeButton()->text(); }
    // The trace function of the calling thread, None when nothing is traced. After a run it shows
    // whether the stop hook was taken out again.
    py::object currentTrace() { return py::module_::import("sys").attr("gettrace")(); }

    PromptRecorder prompts;
    // Sends the window's message boxes to the recorder instead of the screen, where they would
    // wait for a user. The order of the three members matters: they are destroyed in reverse, so
    // the window goes before the handler and the handler before the recorder it refers to.
    plexora::prompts::ScopedHandler promptScope{prompts};
    std::unique_ptr<Plexora> window;
};

// The real host: its console, kernel, bottom dock and script editor.
class HostHandoffTest : public HandoffTest {
protected:
    void SetUp() override
    {
        HandoffTest::SetUp();
        // The Python side of the host is installed before the host window is built, and the host
        // window before the canvas window that receives its context.
        orvane::installHostPython();
        orvane::installQtShim();
        host = std::make_unique<orvane::HostWindow>(home->path());
        // The reference policy leaves the context owned by the host window. The Python wrapper
        // does not keep it alive, which is why TearDown destroys the canvas window before the
        // host.
        openWindow(py::cast(host->context(), py::return_value_policy::reference));
    }
    void TearDown() override
    {
        // The base class resets the window again, which does nothing on an empty pointer. Leaving
        // it to the base alone would destroy the host first, while the window still holds its
        // context.
        window.reset();
        host.reset();
        HandoffTest::TearDown();
    }
    orvane::PythonKernel* kernel() const { return host->console()->kernel(); }

    std::unique_ptr<orvane::HostWindow> host;
};

// --- running and stopping in the host's console ------------------------------------------------

TEST_F(HostHandoffTest, StopEndsAScriptWaitingForAKeyAndTheNextRunExecutes)
{
    // Another tab and a known clipboard text are set first, so that the checks after the click
    // prove that the run itself raised the console tab and copied the script.
    host->bottomTabs()->setCurrentIndex(0);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QString statusWhileRunning;
    // The click arrives while the script lets Qt process events, as a user's click would.
    QTimer::singleShot(300, window.get(), [&] {
        // Read before the click, since stopping writes a new status.
        statusWhileRunning = status();
        window->runCodeButton()->click();
    });
    window->runCodeButton()->click();
    // The click has returned but the script has not run yet. What is checked up to the tab index
    // is therefore the preparation: button, status, code panel, clipboard and console tab.
    EXPECT_EQ(runButtonText(), "Stop");
    EXPECT_EQ(status(), "Running code in Kernelboard\u2026");
    EXPECT_FALSE(window->codeViewPanel()->isHidden());
    EXPECT_EQ(QApplication::clipboard()->text(), window->generatedCode());
    EXPECT_EQ(host->bottomTabs()->currentIndex(), orvane::HostWindow::kConsoleTab);
    finishRun();

    EXPECT_EQ(statusWhileRunning, "Running code in Kernelboard\u2026");
    EXPECT_EQ(status(), "Code stopped");
    EXPECT_EQ(runButtonText(), "Run Code");
    // The replaced imshow records window titles, and the title is the preview node's name. One
    // entry means that the script got as far as showing its image once before it was stopped.
    EXPECT_EQ(eval("shown").cast<std::vector<std::string>>(), std::vector<std::string>{"Preview"});
    EXPECT_FALSE(eval("closed").cast<py::list>().empty()) << "OpenCV's windows were not closed";
    EXPECT_TRUE(kernel()->userNamespace()["_plx_stop_requested"].cast<bool>());
    EXPECT_TRUE(host->console()->transcript().contains("KeyboardInterrupt"));
    EXPECT_TRUE(currentTrace().is_none());
    EXPECT_TRUE(prompts.shown.empty());

    // The flag left true by the stop does not stop the next run; a key press ends this one.
    run("key[0] = 13");
    // With key[0] at 13 the replaced waitKey reports a key at once, so this run ends without a
    // stop. The execution count of 2 includes the stopped run, and the flag reads false because it
    // is written again before the hand-over.
    window->runCodeButton()->click();
    finishRun();
    EXPECT_EQ(status(), "Code finished in Kernelboard");
    EXPECT_EQ(kernel()->executionCount(), 2);
    EXPECT_FALSE(kernel()->userNamespace()["_plx_stop_requested"].cast<bool>());
    EXPECT_EQ(eval("len(shown)").cast<int>(), 2);
}

TEST_F(HostHandoffTest, StopBeforeTheHandOverCancelsTheRun)
{
    // Both clicks happen without a turn of the event loop between them. The first starts the run,
    // and the second finds it pending and becomes a stop request, so when the loop turns the run
    // is dropped instead of handed over.
    window->runCodeButton()->click();
    window->runCodeButton()->click();
    EXPECT_TRUE(window->jupyterStopRequested());
    EXPECT_EQ(status(), "Stopping code\u2026");
    finishRun();
    EXPECT_EQ(status(), "Code run cancelled");
    EXPECT_EQ(runButtonText(), "Run Code");
    EXPECT_EQ(kernel()->executionCount(), 0) << "nothing reaches the console";
    // The stop writes the flag straight into the kernel's namespace, so it is there although no
    // code was executed.
    EXPECT_TRUE(kernel()->userNamespace()["_plx_stop_requested"].cast<bool>());
    EXPECT_TRUE(currentTrace().is_none());
}

TEST_F(HostHandoffTest, TheScriptRunIsTheCurrentGraphsEvenWhenThePanelShowedAnOlderOne)
{
    run("key[0] = 13");
    window->runCodeButton()->click();
    finishRun();
    // Hiding the panel cuts it off from the graph, so the next change leaves it with the old
    // script. The run must then generate the script anew: the clipboard shows that right after the
    // click, and the transcript shows that the console received the same version.
    window->onToggleCodeView(false);
    nodegraph::BaseNode* pixels = window->graph()->all_nodes().front();
    pixels->set_property(QStringLiteral("var_value"), "[[[7, 7], [7, 7]]]");
    EXPECT_FALSE(window->codeEditor()->toPlainText().contains("[[[7, 7]")) << "a hidden panel does not follow";

    window->runCodeButton()->click();
    EXPECT_TRUE(QApplication::clipboard()->text().contains("[[[7, 7], [7, 7]]]"));
    finishRun();
    EXPECT_TRUE(host->console()->transcript().contains("[[[7, 7], [7, 7]]]"));
}

TEST_F(HostHandoffTest, OpenInScribepadPutsTheScriptIntoANewTab)
{
    window->openScribepadButton()->click();
    EXPECT_EQ(host->scribepad()->currentCode(), window->generatedCode());
    EXPECT_EQ(status(), "Opened generated code in Scribepad");
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(window->codeViewPanel()->isHidden()) << "opening does not show the code panel";
    EXPECT_EQ(runButtonText(), "Run Code");
}

TEST_F(HostHandoffTest, AShownPanelThatFellBehindIsRegeneratedBeforeTheHandOver)
{
    window->onToggleCodeView(true);
    const QString current = window->codeEditor()->toPlainText();
    // Overwriting the text puts the panel out of step with the graph while it stays visible. The
    // hand-over must bring both back: the editor receives the current script without surrounding
    // white space, and the panel shows it again.
    window->codeEditor()->setPlainText(QStringLiteral("print('an older script')"));
    window->openScribepadButton()->click();
    EXPECT_EQ(host->scribepad()->currentCode(), current.trimmed());
    EXPECT_EQ(window->codeEditor()->toPlainText(), current) << "the panel shows what was handed over";
}

// --- the console's variants and failures (fakes) -------------------------------------------------

struct ConsoleCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores, as GoogleTest requires.
    const char* name;
    const char* kind;         // make_console's kind
    // Pasted into Python source as it stands, so the text carries its own quotes where a string is
    // meant: True passes the boolean, 'not a dict' in quotes passes a string. Only True gives the
    // console a namespace dictionary the window can write to.
    const char* namespaceChain; // make_console's namespace argument
    const char* handOver;     // the recorded hand-over call, empty for none
    // A failed run puts no new text here: the error goes to the box and the status keeps saying
    // that the code is running.
    const char* status;       // status after the run
    const char* box;          // critical box text, empty for none
};

class ConsoleVariants : public HandoffTest, public ::testing::WithParamInterface<ConsoleCase> {};

// Drives one run through a fake console and checks what the console received, what the user sees
// and that the button is usable again. The host is built in Python first, because openWindow()
// hands it to the window.
TEST_P(ConsoleVariants, EveryOutcomeEndsTheRunWithTheButtonBack)
{
    const ConsoleCase& param = GetParam();
    run(std::string("host = Host()\nconsole = make_console('") + param.kind + "', " + param.namespaceChain
        + ")\nhost.console_widget.jupyterConsoleWidget = console\n");
    openWindow(eval("host"));
    QString buttonWhileBoxShown;
    // Reads the button at the moment a box is open, which cannot be seen from outside once the run
    // has ended. It stays empty when no box appears.
    prompts.whileShown = [&](const PromptRecorder::Shown&) { buttonWhileBoxShown = runButtonText(); };

    window->runCodeButton()->click();
    finishRun();

    // Leaves out interrupt requests, so that only the hand-over is counted.
    run("handed = [c for c in console.calls if c[0] != 'interrupt']");
    if (*param.handOver) {
        ASSERT_EQ(eval("len(handed)").cast<int>(), 1);
        EXPECT_EQ(eval("handed[0][0]").cast<std::string>(), param.handOver);
        EXPECT_EQ(QString::fromStdString(eval("handed[0][1]").cast<std::string>()), window->generatedCode());
        // The console records the flag last, as it stood when the call arrived. For execute the
        // entry is ('execute', code, hidden, interactive, flag), for the signal ('emit', code,
        // flag), so index 1 is the script and -1 the flag in both. Without a reachable dictionary
        // the flag was never written and reads 'unset'.
        EXPECT_EQ(pyRepr(eval("handed[0][-1]")), std::string(param.namespaceChain) == "True" ? "False" : "'unset'")
            << "the flag is written false first";
    } else {
        EXPECT_EQ(eval("len(handed)").cast<int>(), 0);
    }
    // Only the execute call carries these two arguments; entries 2 and 3 of the signal's record
    // would be the flag and nothing.
    if (std::string(param.handOver) == "execute") {
        EXPECT_EQ(pyRepr(eval("handed[0][2:4]")), "(False, False)") << "hidden, interactive";
    }
    EXPECT_EQ(status(), param.status);
    EXPECT_EQ(runButtonText(), "Run Code");
    EXPECT_FALSE(window->jupyterCodeRunning());
    if (*param.box) {
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].icon, Icon::Critical);
        EXPECT_EQ(prompts.shown[0].title, "Run Code");
        EXPECT_EQ(prompts.shown[0].text, QString("Failed to execute code in Kernelboard:\n") + param.box);
        // On a failure the box comes up while the run still counts as active. A console that has
        // vanished before the hand-over is treated the other way round: there the button is reset
        // first.
        EXPECT_EQ(buttonWhileBoxShown, "Stop") << "the button returns after the box is closed";
        EXPECT_TRUE(logged("ERROR", std::string("Failed to run code in Kernelboard: ") + param.box));
    } else {
        EXPECT_TRUE(prompts.shown.empty());
    }
}

// The cases cover both ways to hand over, consoles whose namespace is out of reach, and three bad
// endings. A KeyboardInterrupt that escapes from the console counts as a stop even though nobody
// clicked, while other exceptions and a console without any execute call end in the critical box.
INSTANTIATE_TEST_SUITE_P(
    Consoles, ConsoleVariants,
    ::testing::Values(
        ConsoleCase{"execute", "execute", "True", "execute", "Code finished in Kernelboard", ""},
        ConsoleCase{"signal_only", "signal", "True", "emit", "Code finished in Kernelboard", ""},
        ConsoleCase{"no_namespace", "execute", "False", "execute", "Code finished in Kernelboard", ""},
        ConsoleCase{"namespace_not_a_dict", "signal", "'not a dict'", "emit", "Code finished in Kernelboard", ""},
        ConsoleCase{"no_execute_api", "none", "True", "", "Running code in Kernelboard\u2026",
                    "Kernelboard console has no execute API"},
        ConsoleCase{"interrupt_escapes", "interrupt", "True", "execute", "Code stopped", ""},
        ConsoleCase{"console_fails", "error", "True", "execute", "Running code in Kernelboard\u2026", "kernel died"}),
    [](const ::testing::TestParamInfo<ConsoleCase>& info) { return std::string(info.param.name); });

TEST_F(HandoffTest, TheStopHookFiresOnlyInTheScriptsOwnCode)
{
    // inner() is compiled into the console's namespace, as a script's function would be, while
    // helper() and outside() live in the test's own. The console calls during() in the middle of
    // its run: it clicks stop, calls outside() and then inner(). The first must finish with 21 * 2
    // = 42, the second must raise before its body appends to reached.
    run("host = Host()\nconsole = make_console('execute')\nhost.console_widget.jupyterConsoleWidget = console\n"
        "exec('def inner():\\n    reached.append(True)\\n', console.namespace)\n"
        "reached, outside_done, stopped_with = [], [], []\n"
        "console.namespace['reached'] = reached\n"
        "def helper(n):\n    return n * 2\n"
        "def outside():\n    outside_done.append(helper(21))\n"
        "def during():\n"
        "    click_stop()\n"
        "    outside()\n"
        "    try:\n"
        "        console.namespace['inner']()\n"
        "    except KeyboardInterrupt as error:\n"
        "        stopped_with.append(str(error))\n"
        "        raise\n"
        "console.during = during\n");
    openWindow(eval("host"));
    // Added after the window exists but before the run. The fakes look the name up when they call
    // it, so it need not be there when during() is defined.
    ns["click_stop"] = py::cpp_function([this] { window->runCodeButton()->click(); });

    window->runCodeButton()->click();
    finishRun();
    EXPECT_EQ(eval("outside_done").cast<std::vector<int>>(), std::vector<int>{42}) << "code outside the script ran";
    EXPECT_EQ(eval("reached").cast<py::list>().size(), 0u) << "the script's function was stopped at its start";
    EXPECT_EQ(eval("stopped_with").cast<std::vector<std::string>>(), std::vector<std::string>{"Stopped from Plexora"});
    // The script was handed over once, and the stop asked the kernel for an interrupt during that
    // call.
    EXPECT_EQ(eval("[c[0] for c in console.calls]").cast<std::vector<std::string>>(),
              (std::vector<std::string>{"execute", "interrupt"}));
    EXPECT_TRUE(eval("console.namespace['_plx_stop_requested']").cast<bool>());
    EXPECT_FALSE(eval("closed").cast<py::list>().empty());
    EXPECT_EQ(status(), "Code stopped");
    EXPECT_TRUE(currentTrace().is_none());
    // Once the run is over the script's functions run untouched.
    run("console.namespace['inner']()");
    // The stop flag is still true at this point, yet inner() runs to its end, because the hook
    // that raised the interrupt has been removed.
    EXPECT_EQ(eval("reached").cast<py::list>().size(), 1u);
}

TEST_F(HandoffTest, ASecondStopRepeatsTheRequestAndTheRunEndsOnce)
{
    // The console is still inside its emit call when both clicks arrive, so the second click meets
    // a run that is already stopping. It must repeat the interrupt and the closing of OpenCV's
    // windows, but must not finish the run a second time.
    run("host = Host()\nconsole = make_console('signal')\nhost.console_widget.jupyterConsoleWidget = console\n"
        "def during():\n    click_stop()\n    click_stop()\n"
        "console.during = during\n");
    openWindow(eval("host"));
    int stops = 0;
    // Counts how often the final text appears, which the status bar's last message alone could not
    // tell: one ending and two endings leave the same text behind.
    QObject::connect(window->statusBar(), &QStatusBar::messageChanged, window.get(), [&](const QString& text) {
        stops += text == "Code stopped";
    });
    ns["click_stop"] = py::cpp_function([this] { window->runCodeButton()->click(); });

    window->runCodeButton()->click();
    finishRun();
    EXPECT_EQ(eval("[c[0] for c in console.calls]").cast<std::vector<std::string>>(),
              (std::vector<std::string>{"emit", "interrupt", "interrupt"}));
    EXPECT_EQ(eval("len(closed)").cast<int>(), 2);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(status(), "Code stopped");
    EXPECT_EQ(runButtonText(), "Run Code");
    EXPECT_TRUE(currentTrace().is_none()) << "the hook of either request is gone";
}

TEST_F(HandoffTest, EndingARunRemovesOnlyTheWindowsOwnTraceFunction)
{
    // The click installs the window's stop hook and the next statement puts foreign in its place,
    // as a debugger might. Ending the run must therefore compare the current trace function with
    // its own before clearing it.
    run("host = Host()\nconsole = make_console('execute')\nhost.console_widget.jupyterConsoleWidget = console\n"
        "def foreign(frame, event, arg):\n    return None\n"
        "def during():\n    click_stop()\n    sys.settrace(foreign)\n"
        "console.during = during\n");
    openWindow(eval("host"));
    ns["click_stop"] = py::cpp_function([this] { window->runCodeButton()->click(); });

    window->runCodeButton()->click();
    finishRun();
    // The answer is stored and the trace function cleared before anything is asserted, so that
    // foreign does not stay active for the rest of the test.
    const bool foreignKept = currentTrace().is(py::object(ns["foreign"]));
    py::module_::import("sys").attr("settrace")(py::none());
    EXPECT_TRUE(foreignKept) << "a trace function that is not the window's stays";
    EXPECT_EQ(status(), "Code stopped");
}

// --- checks before a run -------------------------------------------------------------------------

TEST_F(HandoffTest, RunRefusesWithoutHostContextOrConsole)
{
    struct Case {
        const char* name;
        const char* context; // Python expression
        const char* text;
        bool panelShown;     // the code panel was shown and the script copied
    };
    // The two kinds of refusal come at different points. Without a context the run stops before it
    // touches anything; with a context but no console the panel has already been shown and the
    // script copied, so the user still has the code at hand.
    const Case cases[] = {
        {"no context", "None",
         "Orvane app context is not available.\nOpen Plexora inside Orvane to run code in the Kernelboard console.", false},
        {"no console", "Host()",
         "Could not find the Orvane Kernelboard console in the bottom panel.\n"
         "Make sure the bottom dock (Kernelboard tab) is available, then try again.",
         true},
        {"console holder without console", "NS(console_widget=NS())",
         "Could not find the Orvane Kernelboard console in the bottom panel.\n"
         "Make sure the bottom dock (Kernelboard tab) is available, then try again.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        // Resets the clipboard for this pass. Otherwise the script copied in an earlier case could
        // make the comparison below true without a new copy.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        openWindow(eval(c.context));
        window->runCodeButton()->click();
        // Gives a run that was queued in spite of the refusal the chance to show itself before the
        // checks.
        pump();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].icon, Icon::Warning);
        EXPECT_EQ(prompts.shown[0].title, "Run Code");
        EXPECT_EQ(prompts.shown[0].text, c.text);
        EXPECT_EQ(!window->codeViewPanel()->isHidden(), c.panelShown);
        // Checks both directions: the clipboard must hold the script where the panel was shown,
        // and must not hold it where the run was refused at once.
        EXPECT_EQ(QApplication::clipboard()->text() == window->generatedCode(), c.panelShown);
        EXPECT_EQ(runButtonText(), "Run Code");
        EXPECT_FALSE(window->jupyterCodeRunning());
    }
}

TEST_F(HandoffTest, AConsoleGoneBeforeTheHandOverEndsTheRunThenWarns)
{
    run("host = Host()\nconsole = make_console('execute')\nhost.console_widget.jupyterConsoleWidget = console\n");
    openWindow(eval("host"));
    QString buttonWhileBoxShown;
    prompts.whileShown = [&](const PromptRecorder::Shown&) { buttonWhileBoxShown = runButtonText(); };
    window->runCodeButton()->click();
    // The console was there when the click checked for it and is gone before the event loop turns,
    // so the second lookup at the hand-over fails. That warning is the short one, without the
    // advice about the bottom dock which the check before a run adds.
    run("del host.console_widget.jupyterConsoleWidget");
    finishRun();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Could not find the Orvane Kernelboard console in the bottom panel.");
    EXPECT_EQ(buttonWhileBoxShown, "Run Code") << "the button is reset before the warning";
    EXPECT_EQ(eval("len(console.calls)").cast<int>(), 0);
}

// --- opening in the script editor (fakes) --------------------------------------------------------

TEST_F(HandoffTest, OpenInScribepadUsesTheFirstTextMethodTheEditorOffers)
{
    struct Case {
        const char* name;
        const char* editor;      // Python expression for what the toolbox manager returns
        const char* calls;       // repr of the method names called, in order
        const char* box;         // critical box text after "Failed to open code in Scribepad:\n"
    };
    // The fakes offer just the listed methods, so the cases show the order of preference: new_tab,
    // set_code, insert_code, setPlainText. After the text is in, show and raise_ are called if the
    // editor has them. A call is recorded before its effect runs, which is why a failing show is
    // still listed, while raise_ after it is not reached.
    const Case cases[] = {
        {"new_tab wins", "make(['new_tab', 'set_code', 'show', 'raise_'])", "['new_tab', 'show', 'raise_']", ""},
        {"set_code", "make(['set_code', 'insert_code', 'setPlainText', 'show'])", "['set_code', 'show']", ""},
        {"insert_code", "make(['insert_code', 'setPlainText'])", "['insert_code']", ""},
        {"plain text widget", "make(['setPlainText'])", "['setPlainText']", ""},
        {"no text method", "make(['show', 'raise_'])", "[]", "Scribepad has no set_code / new_tab API"},
        {"show fails", "make(['new_tab', 'show', 'raise_'], {'show': fail('no display')})", "['new_tab', 'show']",
         "no display"},
    };
    // get_instance looks up the name editor when it is called. A case only has to assign a new
    // editor, and one window serves the whole table.
    run("host = Host()\neditor = None\ntool = NS(has_instance=lambda: True, get_instance=lambda: editor)\n"
        "host.components['toolbox_manager'] = NS(get_toolbox_instance=lambda name: tool)\n");
    openWindow(eval("host"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        run(std::string("editor = ") + c.editor);
        window->openScribepadButton()->click();
        EXPECT_EQ(pyRepr(eval("[call[0] for call in editor.calls]")), c.calls);
        // The first recorded call is the one that takes the text, and its first argument is the
        // script. Without a text method there is no call to look into.
        if (std::string(c.calls) != "[]") {
            EXPECT_EQ(QString::fromStdString(eval("editor.calls[0][1]").cast<std::string>()), window->generatedCode());
        }
        if (*c.box) {
            ASSERT_EQ(prompts.shown.size(), 1u);
            EXPECT_EQ(prompts.shown[0].icon, Icon::Critical);
            EXPECT_EQ(prompts.shown[0].title, "Open in Scribepad");
            EXPECT_EQ(prompts.shown[0].text, QString("Failed to open code in Scribepad:\n") + c.box);
            EXPECT_TRUE(logged("ERROR", std::string("Failed to open code in Scribepad: ") + c.box));
            // The window is shared by the cases, so a success message left over from an earlier
            // one would fail here too.
            EXPECT_NE(status(), "Opened generated code in Scribepad");
        } else {
            EXPECT_TRUE(prompts.shown.empty());
            EXPECT_EQ(status(), "Opened generated code in Scribepad");
        }
    }
}

TEST_F(HandoffTest, OpenInScribepadTellsWhyNothingWasOpened)
{
    struct Case {
        const char* name;
        const char* context;
        Icon icon;
        const char* text;
    };
    // A missing context or tool is an expected situation and gives a warning. An exception from
    // the host is critical, and its Python message is added to the text.
    const Case cases[] = {
        {"no context", "None", Icon::Warning,
         "Orvane app context is not available.\nOpen Plexora inside Orvane to use Scribepad."},
        {"no such tool", "Host()", Icon::Warning, "Could not open the Scribepad toolbox."},
        {"toolbox manager fails", "broken_host", Icon::Critical, "Failed to open code in Scribepad:\nmanager gone"},
    };
    // The fake host raises a component that is an exception instead of returning it, so the
    // failure comes from get_component itself.
    run("broken_host = Host()\nbroken_host.components['toolbox_manager'] = RuntimeError('manager gone')\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        // The context is given to a window when it is made, so a case with another context needs a
        // new window.
        openWindow(eval(c.context));
        window->openScribepadButton()->click();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].icon, c.icon);
        EXPECT_EQ(prompts.shown[0].title, "Open in Scribepad");
        EXPECT_EQ(prompts.shown[0].text, c.text);
    }
}

// --- finding the host's tools ---------------------------------------------------------------------

class HostAccessTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        run(kFakeHost);
        // host_with() builds a host with one part changed or left out. Its defaults are bound when
        // the function is defined, so the hosts share the same tabs and dock recorders, and a test
        // can read them by name whichever host it used.
        run("tabs = make(['setCurrentIndex'])\ndock = make(['show'])\n"
            "def host_with(bus='accept', tabs=tabs, docks={'bottom_panel': dock}, dock_manager=True):\n"
            "    h = Host()\n"
            "    if bus == 'none':\n        h.event_bus = None\n"
            "    elif bus == 'no emit':\n        h.event_bus = NS()\n"
            "    elif bus == 'raise':\n        h.event_bus = make(['emit'], {'emit': fail('bus down')})\n"
            "    if tabs is not None:\n        h.bottom_tab_widget = tabs\n"
            "    managers = NS(dock_manager=NS(dock_widgets=docks) if docks is not None else NS())\n"
            "    h.components['ui_manager'] = managers if dock_manager else NS()\n"
            "    return h\n");
    }
    void TearDown() override
    {
        // Loading the fakes replaced OpenCV's functions here as well. They are put back while the
        // namespace that holds the saved ones still exists.
        run("restore_cv2()");
        WindowTest::TearDown();
    }
};

TEST_F(HostAccessTest, RaisingTheConsoleTabAsksTheBusElseSelectsTheTabAndShowsTheDock)
{
    struct Case {
        const char* name;
        const char* host;
        const char* tabCalls;  // repr of tabs.calls
        bool dockShown;
        const char* debugLine; // empty: no debug line of this step
    };
    // The bus is asked first, and when it takes the event nothing else is touched. If it is
    // absent, cannot emit or raises, tab 4 is selected and the bottom dock shown. Without a tab
    // widget the dock stays as it is even though it could be found, and without a dock the tab is
    // still selected. Only a raising bus is logged; missing parts are passed over silently.
    const Case cases[] = {
        {"bus accepts", "host_with()", "[]", false, ""},
        {"no bus", "host_with(bus='none')", "[('setCurrentIndex', 4)]", true, ""},
        {"bus without emit", "host_with(bus='no emit')", "[('setCurrentIndex', 4)]", true, ""},
        {"bus fails", "host_with(bus='raise')", "[('setCurrentIndex', 4)]", true,
         "raise_bottom_dock via event_bus failed: bus down"},
        {"no tab widget", "host_with(bus='raise', tabs=None)", "[]", false,
         "raise_bottom_dock via event_bus failed: bus down"},
        {"no dock manager", "host_with(bus='none', dock_manager=False)", "[('setCurrentIndex', 4)]", false, ""},
        {"no dock widgets", "host_with(bus='none', docks=None)", "[('setCurrentIndex', 4)]", false, ""},
        {"no bottom panel", "host_with(bus='none', docks={})", "[('setCurrentIndex', 4)]", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are emptied in place, because the recording methods hold on to these very
        // lists. Assigning new ones would leave later calls unseen.
        run("tabs.calls.clear()\ndock.calls.clear()\ncapture.records.clear()");
        const py::object host = eval(c.host);
        plexora::ui::raiseBottomJupyterTab(host);
        EXPECT_EQ(pyRepr(eval("tabs.calls")), c.tabCalls);
        EXPECT_EQ(eval("len(dock.calls)").cast<int>(), c.dockShown ? 1 : 0);
        if (std::string(c.name) == "bus accepts") {
            EXPECT_EQ(pyRepr(host.attr("event_bus").attr("emitted")), "[('raise_bottom_dock', {'name': 'jupyter'})]");
        }
        if (*c.debugLine) {
            EXPECT_TRUE(logged("DEBUG", c.debugLine));
        }
        // Compares the number of debug records with the one line expected or none, so a further
        // failure on the way would be noticed.
        EXPECT_TRUE(logs("DEBUG").size() == (*c.debugLine ? 1u : 0u)) << "no other failure is logged";
    }
    // Without a host the call must return quietly; an exception here would fail the test.
    plexora::ui::raiseBottomJupyterTab(py::none());
}

TEST_F(HostAccessTest, AToolWidgetIsFoundThroughTheToolboxManager)
{
    struct Case {
        const char* name;
        const char* setup;    // Python statements that set `host`
        const char* expected; // Python expression the result must be (`is`)
        const char* debugLine;
    };
    // The order of the lookup: get_toolbox_instance, and if that gives nothing, get_toolbox for
    // the tool object. From a tool that has an instance the instance is taken, otherwise one is
    // created. A tool that itself has set_code or jupyterConsoleWidget is returned as the widget,
    // and one with none of these gives None. A failure to open the tool does not end the search, a
    // failure of the lookup does.
    const Case cases[] = {
        {"instance lookup gives nothing: get_toolbox is asked",
         "tool = make(['has_instance', 'get_instance'], {'has_instance': lambda: True, 'get_instance': lambda: 'W'})\n"
         "host.components['toolbox_manager'] = make(['get_toolbox_instance', 'get_toolbox'], "
         "{'get_toolbox': lambda name: tool if name == 'scribePad' else None})",
         "'W'", ""},
        {"no instance yet: create_instance",
         "tool = make(['has_instance', 'get_instance', 'create_instance'], {'has_instance': lambda: True, "
         "'create_instance': lambda: 'C'})\n"
         "host.components['toolbox_manager'] = NS(get_toolbox=lambda name: tool)",
         "'C'", ""},
        {"tool object with set_code is the widget",
         "tool = make(['set_code'])\nhost.components['toolbox_manager'] = NS(get_toolbox=lambda name: tool)", "tool", ""},
        {"tool object with the console is the widget",
         "tool = NS(jupyterConsoleWidget=1)\nhost.components['toolbox_manager'] = NS(get_toolbox=lambda name: tool)",
         "tool", ""},
        {"tool without widget", "host.components['toolbox_manager'] = NS(get_toolbox=lambda name: NS())", "None", ""},
        {"open_toolbox fails, the lookup goes on",
         "menus = make(['open_toolbox'], {'open_toolbox': fail('menu down')})\n"
         "host.components['ui_manager'] = NS(menu_manager=menus)\n"
         "host.components['toolbox_manager'] = NS(get_toolbox_instance=lambda name: NS(create_instance=lambda: 'W'))",
         "'W'", "open_toolbox(scribePad) via menu_manager failed: menu down"},
        {"lookup fails", "host.components['toolbox_manager'] = make(['get_toolbox_instance'], "
                         "{'get_toolbox_instance': fail('lookup down')})",
         "None", "Could not resolve toolbox scribePad: lookup down"},
        {"no toolbox manager", "", "None", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's own statements come after the common ones, so they can replace menus or add
        // components to the host just made.
        run(std::string("capture.records.clear()\nhost = Host()\nmenus = make(['open_toolbox'])\n"
                        "host.components['menu_manager'] = menus\n")
            + c.setup);
        const py::object found = plexora::ui::resolveToolboxWidget(eval("host"), QStringLiteral("scribePad"));
        EXPECT_TRUE(found.equal(eval(c.expected))) << pyRepr(found);
        if (*c.debugLine) {
            EXPECT_TRUE(logged("DEBUG", c.debugLine));
        } else {
            // Holds for the cases without a log line, also where there is no toolbox manager: the
            // tool is asked to open before anything is looked up.
            EXPECT_EQ(pyRepr(eval("menus.calls")), "[('open_toolbox', 'scribePad')]")
                << "the menu manager is asked to open the tool first";
        }
    }
    EXPECT_TRUE(plexora::ui::resolveToolboxWidget(py::none(), QStringLiteral("scribePad")).is_none());
    run("host = Host()\nhost.components['toolbox_manager'] = RuntimeError('manager gone')");
    // Failures inside the manager's lookup are logged and give None, but an exception from
    // fetching the manager itself reaches the caller. The window's Scribepad button relies on that
    // to show the message in its critical box.
    EXPECT_THROW(plexora::ui::resolveToolboxWidget(eval("host"), QStringLiteral("scribePad")), py::error_already_set);
}

TEST_F(HostAccessTest, TheConsoleIsTheHoldersJupyterConsoleWidget)
{
    // Any object will do as the console, so the tabs recorder is used, and the identity check
    // shows that it is passed on as it is. The next three take away one link at a time, the
    // console, its holder and the host, and each must give None without an error in the log.
    EXPECT_TRUE(plexora::ui::bottomJupyterConsole(eval("NS(console_widget=NS(jupyterConsoleWidget=tabs))")).is(eval("tabs")));
    EXPECT_TRUE(plexora::ui::bottomJupyterConsole(eval("NS(console_widget=NS())")).is_none());
    EXPECT_TRUE(plexora::ui::bottomJupyterConsole(eval("NS()")).is_none());
    EXPECT_TRUE(plexora::ui::bottomJupyterConsole(py::none()).is_none());
    EXPECT_TRUE(logs("ERROR").empty());
}

} // namespace
} // namespace window_test
