// The host loads the editor as an extension: it imports the window module, creates Plexora with
// its context, hands it a loading dialog while it loads in the background and shows it; without
// the module it runs on and says so; a failing module is reported.

#include "host/extension_entry.hpp"
#include "host/extension_panel.hpp"
#include "host/host_python.hpp"
#include "host/console_input.hpp"
#include "host/host_window.hpp"
#include "host/kernelboard.hpp"
#include "host/python_kernel.hpp"
#include "host/loading_dialog.hpp"
#include "host_test_support.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QStatusBar>
#include <QTest>

namespace py = pybind11;
using orvane::ExtensionEntry;

namespace {

const char* const kFakeWindowModule = R"PY(
import types, sys
module = types.ModuleType("orvane_ext_plexora.ui.canvas_window")
class Plexora:
    created = []
    def __init__(self, parent=None, app_context=None, hotkey_path=None, enable_auto_wrapper=True,
                 enable_async_loading=True, enable_custom_nodes=True):
        self.parent = parent
        self.app_context = app_context
        self._is_async_loading = True
        self.loading_dialog = None
        self.calls = []
        Plexora.created.append(self)
    def show(self):
        self.calls.append("show")
    def raise_(self):
        self.calls.append("raise_")
    def close(self):
        self.calls.append("close")
module.Plexora = Plexora
sys.modules[module.__name__] = module
)PY";

class ExtensionEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        orvane::installHostPython();
        window = std::make_unique<orvane::HostWindow>(QStringLiteral("/srv/orvane"));
        entry = new ExtensionEntry(window.get());
    }
    void TearDown() override
    {
        py::module_::import("sys").attr("modules").attr("pop")(ExtensionEntry::kModule, py::none());
        entry->unload();
        window.reset();
    }
    std::unique_ptr<orvane::HostWindow> window;
    ExtensionEntry* entry = nullptr;
};

} // namespace

TEST_F(ExtensionEntryTest, CreatesTheWindowWithTheContextAndShowsIt)
{
    py::dict scope;
    host_test::exec(kFakeWindowModule, scope);
    EXPECT_EQ(entry->load(), ExtensionEntry::State::Running);
    py::object created = scope["Plexora"].attr("created")[py::int_(0)];
    EXPECT_TRUE(created.attr("parent").is_none());
    EXPECT_EQ(created.attr("app_context").attr("root_path").cast<std::string>(), "/srv/orvane");
    EXPECT_EQ(py::repr(created.attr("calls")).cast<std::string>(), "['show']");

    // It loads in the background, so it got a loading dialog to report through.
    py::object dialog = created.attr("loading_dialog");
    ASSERT_FALSE(dialog.is_none());
    dialog.attr("update_progress")(2, 4, "Custom Nodes");
    auto* loading = dialog.cast<orvane::LoadingDialog*>();
    EXPECT_EQ(loading->value(), 2);
    EXPECT_EQ(loading->maximum(), 4);
    EXPECT_EQ(loading->message(), QStringLiteral("Custom Nodes"));
    dialog.attr("set_completed")(4);
    EXPECT_EQ(loading->value(), 4);
    dialog.attr("close")();
    EXPECT_FALSE(loading->isVisible());

    entry->showWindow();
    EXPECT_EQ(py::repr(created.attr("calls")).cast<std::string>(), "['show', 'show', 'raise_']");
}

TEST_F(ExtensionEntryTest, TheConsoleKnowsTheRunningEditorAsPlexora)
{
    py::dict scope;
    host_test::exec(kFakeWindowModule, scope);
    orvane::Kernelboard* console = window->console();
    ASSERT_EQ(entry->load(), ExtensionEntry::State::Running);
    // Typed by the user, as in the console of the running host.
    QTest::keyClicks(console->input(), QStringLiteral("plexora.calls"));
    QTest::keyClick(console->input(), Qt::Key_Return);
    EXPECT_TRUE(console->transcript().contains(QStringLiteral("Out[1]: ['show']"))) << console->transcript().toStdString();
    EXPECT_FALSE(console->transcript().contains(QStringLiteral("NameError")));

    // Gone with the editor: the console holds no window past its host.
    entry->unload();
    EXPECT_FALSE(console->kernel()->userNamespace().contains(ExtensionEntry::kConsoleName));
}

TEST_F(ExtensionEntryTest, RunsWithoutTheEditorWhenItIsNotInstalled)
{
    // None in sys.modules makes the import fail as for a missing module.
    py::module_::import("sys").attr("modules")[ExtensionEntry::kModule] = py::none();
    EXPECT_EQ(entry->load(), ExtensionEntry::State::NotInstalled);
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("not installed")));
    EXPECT_TRUE(window->extensionPanel()->stateText().contains(QString::fromLatin1(ExtensionEntry::kModule)));
}

TEST_F(ExtensionEntryTest, ReportsAWindowModuleThatFails)
{
    py::dict scope;
    host_test::exec("import types, sys\n"
                    "module = types.ModuleType('orvane_ext_plexora.ui.canvas_window')\n"
                    "class Plexora:\n"
                    "    def __init__(self, **kwargs):\n"
                    "        raise RuntimeError('no graph today')\n"
                    "module.Plexora = Plexora\n"
                    "sys.modules[module.__name__] = module\n",
                    scope);
    EXPECT_EQ(entry->load(), ExtensionEntry::State::Failed);
    EXPECT_TRUE(entry->stateText().contains(QStringLiteral("no graph today")));
}

// Tools > Plexora (Ctrl+Shift+P) is usable only while the editor is there, and then brings it
// forward.
TEST_F(ExtensionEntryTest, ToolsMenuEntryFollowsTheEditor)
{
    auto* open = window->findChild<QAction*>(QStringLiteral("openPlexoraAction"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    EXPECT_FALSE(open->isEnabled());

    py::module_::import("sys").attr("modules")[ExtensionEntry::kModule] = py::none();
    entry->load();
    EXPECT_FALSE(open->isEnabled());

    py::module_::import("sys").attr("modules").attr("pop")(ExtensionEntry::kModule);
    py::dict scope;
    host_test::exec(kFakeWindowModule, scope);
    entry->load();
    EXPECT_TRUE(open->isEnabled());
    open->trigger();
    py::object created = scope["Plexora"].attr("created")[py::int_(0)];
    EXPECT_EQ(py::repr(created.attr("calls")).cast<std::string>(), "['show', 'show', 'raise_']");
}

TEST_F(ExtensionEntryTest, AMissingModuleErrorWithAnOddNameIsReportedAsAFailure)
{
    // Reading a name that is no text used to throw a C++ error out of the load.
    py::dict scope;
    host_test::exec("import sys\n"
                    "class Refuse:\n"
                    "    def find_spec(self, name, path=None, target=None):\n"
                    "        if name == 'orvane_ext_plexora.ui.canvas_window':\n"
                    "            raise ModuleNotFoundError('odd', name=5)\n"
                    "finder = Refuse()\n"
                    "sys.meta_path.insert(0, finder)\n",
                    scope);
    const ExtensionEntry::State state = entry->load();
    py::module_::import("sys").attr("meta_path").attr("remove")(scope["finder"]);
    EXPECT_EQ(state, ExtensionEntry::State::Failed);
    EXPECT_TRUE(entry->stateText().startsWith(QStringLiteral("Plexora could not be loaded: ")));
}

// The editor starts a background load; the host quits while the first source still runs. The
// quit waits for that source and starts no other.
TEST_F(ExtensionEntryTest, QuittingWithALoadUnderWayEndsTheLoadFirst)
{
    py::dict scope;
    host_test::exec(R"PY(
import sys, threading, time, types
from orvane_ext_plexora.core import background_loader

calls = []
entered = threading.Event()

def slow():
    entered.set()
    time.sleep(0.2)
    calls.append("slow")
    return []

def later():
    calls.append("later")
    return []

module = types.ModuleType("orvane_ext_plexora.ui.canvas_window")
class Plexora:
    def __init__(self, parent=None, app_context=None):
        self.loader = background_loader.BackgroundLoader()
        self.loader.load_nodes_async([slow, later])
module.Plexora = Plexora
sys.modules[module.__name__] = module
)PY",
                    scope);
    ASSERT_EQ(entry->load(), ExtensionEntry::State::Running);
    ASSERT_TRUE(scope["entered"].attr("wait")(5).cast<bool>());
    entry->unload();
    EXPECT_EQ(py::repr(scope["calls"]).cast<std::string>(), "['slow']");
}

TEST(QtShim, FindSpecAnswersForTheStandIn)
{
    orvane::installHostPython();
    if (!orvane::installQtShim())
        GTEST_SKIP() << "a real PySide6 is installed";
    const py::object findSpec = py::module_::import("importlib.util").attr("find_spec");
    const py::object package = findSpec("PySide6");
    ASSERT_FALSE(package.is_none());
    EXPECT_EQ(package.attr("name").cast<std::string>(), "PySide6");
    EXPECT_FALSE(package.attr("submodule_search_locations").is_none());
    EXPECT_EQ(findSpec("PySide6.QtWidgets").attr("name").cast<std::string>(), "PySide6.QtWidgets");
}
