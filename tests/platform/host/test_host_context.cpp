// The application context as an extension sees it from Python: components by name, the event
// bus, the workspace and its view, the console and the script editor reached through the toolbox
// manager, the bottom dock, and the docstring highlighter.

#include "host/app_context.hpp"
#include "host/docstring_highlighter.hpp"
#include "host/host_python.hpp"
#include "host/host_window.hpp"
#include "host/kernelboard.hpp"
#include "host/python_kernel.hpp"
#include "host/scribepad.hpp"
#include "host/theme_manager.hpp"
#include "host/workspace_view.hpp"
#include "host_test_support.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>

namespace py = pybind11;
using orvane::HostWindow;

namespace {

// Each test gets a new window and a new Python scope in which `ctx` is the window's context. eval
// and exec share that scope, so a name bound by one exec block can be read by later calls in the
// same test.
class HostContext : public testing::Test {
protected:
    void SetUp() override
    {
        orvane::installHostPython();
        window = std::make_unique<HostWindow>(QStringLiteral("/opt/orvane-root"));
        scope = py::dict();
        // The reference policy leaves ownership on the C++ side: Python's `ctx` does not keep the
        // context alive.
        scope["ctx"] = py::cast(window->context(), py::return_value_policy::reference);
    }
    void TearDown() override
    {
        // The scope goes first, because its `ctx` and whatever a test fetched through it refer to
        // objects reached through the window, which must still exist when those references are
        // dropped.
        scope = py::dict();
        window.reset();
    }

    py::object eval(const std::string& expression) { return host_test::eval(expression, scope); }
    void exec(const std::string& statements) { host_test::exec(statements, scope); }

    std::unique_ptr<HostWindow> window;
    py::dict scope;
};

// Gives the three columns of the first top-level row whose first column is exactly `name`.
QStringList tableRow(QTreeWidget* table, const QString& name)
{
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = table->topLevelItem(i);
        if (row->text(0) == name)
            return {row->text(0), row->text(1), row->text(2)};
    }
    // A missing row becomes an empty list: it differs from any three expected strings, and
    // value(n) on it yields an empty string, so the expectation fails without an index out of
    // range.
    return {};
}

} // namespace

TEST_F(HostContext, OffersItsComponentsByName)
{
    EXPECT_EQ(eval("ctx.root_path").cast<std::string>(), "/opt/orvane-root");
    EXPECT_TRUE(eval("bool(ctx)").cast<bool>());
    for (const char* name : {"theme_manager", "workspace_manager", "ui_manager", "menu_manager", "toolbox_manager"})
        EXPECT_FALSE(eval(std::string("ctx.get_component('") + name + "')").is_none()) << name;
    // An unknown name must give None; an exception would come out of eval and fail the test.
    EXPECT_TRUE(eval("ctx.get_component('no_such_component')").is_none());
    EXPECT_TRUE(eval("ctx.get_component('ui_manager').menu_manager is not None").cast<bool>());
}

TEST_F(HostContext, ThemeSwitchReachesSubscribers)
{
    // The bound method received.append serves as the callback, so the list records each payload in
    // the order of delivery.
    exec("received = []\n"
         "ctx.event_bus.subscribe('theme_changed', received.append)\n"
         "themes = ctx.get_component('theme_manager')\n"
         "themes.set_theme('light')\n"
         "themes.set_theme('dark')\n");
    // One comparison of the repr covers the number of events, their order and the shape of the
    // payload: two switches, two dicts.
    EXPECT_EQ(py::repr(scope["received"]).cast<std::string>(), "[{'theme': 'light'}, {'theme': 'dark'}]");
    EXPECT_EQ(eval("themes.get_current_theme()").cast<std::string>(), "dark");
    EXPECT_EQ(eval("themes.current_theme").cast<std::string>(), "dark");
    const QString sheet = QString::fromStdString(eval("themes.get_theme_stylesheet()").cast<std::string>());
    EXPECT_FALSE(sheet.isEmpty());
    // The theme is applied to the whole application, not just to the window, so the sheet handed
    // to extensions must equal the application's.
    EXPECT_EQ(qApp->styleSheet(), sheet);
}

TEST_F(HostContext, AFailingSubscriberDoesNotStopTheOthers)
{
    // The failing callback is subscribed ahead of the recording one, so a bus that calls in order
    // of subscription meets the error first. An error passed on by set_theme would also fail the
    // test, since exec would throw.
    exec("seen = []\n"
         "def broken(payload):\n"
         "    raise RuntimeError('subscriber failed')\n"
         "ctx.event_bus.subscribe('theme_changed', broken)\n"
         "ctx.event_bus.subscribe('theme_changed', seen.append)\n"
         "ctx.get_component('theme_manager').set_theme('light')\n");
    EXPECT_EQ(py::len(scope["seen"]), 1u);
}

TEST_F(HostContext, WorkspaceUpdatesShowInTheViewAndTheConsole)
{
    // The mapping is fetched, changed in place and handed back. 'bad name' is not a Python
    // identifier, so the console can reach it only through `workspace`, yet it still gets a row in
    // the view.
    exec("import numpy as np\n"
         "manager = ctx.get_component('workspace_manager')\n"
         "data = manager.get_workspace_data()\n"
         "data['mask'] = np.zeros((4, 5), dtype=np.uint8)\n"
         "data['label'] = 'cells'\n"
         "data['bad name'] = [1, 2, 3]\n"
         "manager.update_workspace_data(data)\n");
    QTreeWidget* table = window->workspaceView()->table();
    EXPECT_EQ(tableRow(table, QStringLiteral("mask")),
              (QStringList{QStringLiteral("mask"), QStringLiteral("ndarray"), QStringLiteral("(4, 5) uint8")}));
    EXPECT_EQ(tableRow(table, QStringLiteral("label")),
              (QStringList{QStringLiteral("label"), QStringLiteral("str"), QStringLiteral("'cells'")}));
    EXPECT_EQ(tableRow(table, QStringLiteral("bad name")).value(2), QStringLiteral("3 items"));

    // Saved names are usable in the console; `workspace` is the workspace itself.
    window->console()->execute(QStringLiteral("mask.shape, workspace['label'], 'bad name' in workspace"));
    EXPECT_TRUE(window->console()->transcript().contains(QStringLiteral("Out[1]: ((4, 5), 'cells', True)")));
    // An assignment made in the console must reach the view with no call to update_workspace_data.
    window->console()->execute(QStringLiteral("workspace['area'] = 12.5"));
    EXPECT_EQ(tableRow(table, QStringLiteral("area")).value(1), QStringLiteral("float"));
    // Identity, not equality: after the update and the console's assignment, the manager still
    // returns the very dict that the extension holds.
    EXPECT_TRUE(eval("manager.get_workspace_data() is data").cast<bool>());
}

TEST_F(HostContext, UpdatingWithANewMappingReplacesTheContent)
{
    // An update replaces and does not merge: after {'a': 1, 'b': 2}, passing {'b': 3} removes 'a'
    // and leaves one row.
    exec("manager = ctx.get_component('workspace_manager')\n"
         "manager.update_workspace_data({'a': 1, 'b': 2})\n"
         "manager.update_workspace_data({'b': 3})\n");
    EXPECT_EQ(py::repr(eval("manager.get_workspace_data()")).cast<std::string>(), "{'b': 3}");
    EXPECT_EQ(window->workspaceView()->table()->topLevelItemCount(), 1);
    // A value that is not a mapping is refused with a Python error before the content is touched,
    // so {'b': 3} is still there afterwards.
    EXPECT_THROW(exec("manager.update_workspace_data(42)"), py::error_already_set);
    EXPECT_EQ(py::repr(eval("manager.get_workspace_data()")).cast<std::string>(), "{'b': 3}");
}

TEST_F(HostContext, ConsoleIsReachedThroughTheContext)
{
    // Code is run in two ways, by calling execute and by emitting execute_code. Both results are
    // read straight after, so both must have finished by then. The flag is written into user_ns
    // from outside to show that this is the namespace the code runs in, not a copy.
    exec("console = ctx.console_widget.jupyterConsoleWidget\n"
         "user_ns = console.kernel_manager.kernel.shell.user_ns\n"
         "user_ns['_plx_stop_requested'] = False\n"
         "console.execute('seen_flag = _plx_stop_requested', hidden=False, interactive=False)\n"
         "console.execute_code.emit('via_signal = 1')\n");
    EXPECT_TRUE(eval("type(user_ns) is dict").cast<bool>());
    // A missing key would raise here, so False means that the assignment really ran.
    EXPECT_FALSE(eval("user_ns['seen_flag']").cast<bool>());
    EXPECT_EQ(eval("user_ns['via_signal']").cast<int>(), 1);
    EXPECT_TRUE(eval("callable(console.request_interrupt_kernel) and callable(console.interrupt_kernel)").cast<bool>());
}

TEST_F(HostContext, RaiseBottomDockBringsTheConsoleForward)
{
    // A child widget counts as visible only while its window is shown, so the checks of the dock
    // below depend on this.
    window->show();
    window->bottomTabs()->setCurrentIndex(0);
    window->bottomDock()->hide();
    exec("ctx.event_bus.emit('raise_bottom_dock', {'name': 'jupyter'})");
    EXPECT_EQ(window->bottomTabs()->currentIndex(), HostWindow::kConsoleTab);
    EXPECT_EQ(window->bottomTabs()->tabText(HostWindow::kConsoleTab), QStringLiteral("Kernelboard"));
    EXPECT_TRUE(window->bottomDock()->isVisible());

    window->bottomTabs()->setCurrentIndex(0);
    window->bottomDock()->hide();
    // The same is done by hand through the exposed widgets. QTabWidget ignores an index out of
    // range, so this also needs at least five tabs.
    exec("ctx.bottom_tab_widget.setCurrentIndex(4)\n"
         "ctx.get_component('ui_manager').dock_manager.dock_widgets['bottom_panel'].show()\n");
    EXPECT_EQ(window->bottomTabs()->currentIndex(), 4);
    EXPECT_TRUE(window->bottomDock()->isVisible());
}

TEST_F(HostContext, ToolboxesAreFoundByNameInAnyCase)
{
    window->show();
    for (const char* name : {"Scribepad", "scribePad", "scribepad"}) {
        scope["name"] = name;
        EXPECT_TRUE(eval("ctx.get_component('toolbox_manager').get_toolbox_instance(name) is not None").cast<bool>())
            << name;
    }
    // An extension may find the tool with or without an instance, so it asks has_instance before
    // choosing between get_instance and create_instance.
    exec("ctx.get_component('menu_manager').open_toolbox('scribePad')\n"
         "tool = ctx.get_component('toolbox_manager').get_toolbox('kernelBoard')\n"
         "panel = tool.get_instance() if tool.has_instance() else tool.create_instance()\n");
    // The pad itself is the tab's page; a wrapper around it would break this comparison.
    EXPECT_EQ(window->bottomTabs()->currentWidget(), static_cast<QWidget*>(window->scribepad()));
    EXPECT_TRUE(eval("hasattr(panel, 'jupyterConsoleWidget')").cast<bool>());
    EXPECT_TRUE(eval("ctx.get_component('toolbox_manager').get_toolbox('nope') is None").cast<bool>());
}

TEST_F(HostContext, ScribepadTakesCode)
{
    exec("pad = ctx.get_component('toolbox_manager').get_toolbox_instance('scribePad')\n"
         "pad.new_tab('a = 1\\n')\n");
    orvane::Scribepad* pad = window->scribepad();
    // Counted after new_tab, so the check below shows that set_code and insert_code work in the
    // current tab and open no other.
    const int tabs = pad->tabCount();
    EXPECT_EQ(pad->currentCode(), QStringLiteral("a = 1\n"));
    exec("pad.set_code('b = 2')\npad.insert_code('  # note')\n");
    EXPECT_EQ(pad->tabCount(), tabs);
    EXPECT_TRUE(pad->currentCode().startsWith(QStringLiteral("b = 2")));
    EXPECT_TRUE(pad->currentCode().contains(QStringLiteral("# note")));
    exec("pad.setPlainText('c = 3')\npad.show()\npad.raise_()\n");
    EXPECT_EQ(pad->currentCode(), QStringLiteral("c = 3"));
}

TEST_F(HostContext, ScribepadRunsItsTextInTheConsole)
{
    window->scribepad()->setCode(QStringLiteral("from_editor = 'ran'"));
    // The signal is emitted by hand in place of a user's action. The namespace is read on the next
    // line, so the run must be complete when the emit returns.
    Q_EMIT window->scribepad()->runRequested(window->scribepad()->currentCode());
    EXPECT_EQ(window->console()->kernel()->userNamespace()["from_editor"].cast<std::string>(), "ran");
    EXPECT_EQ(window->bottomTabs()->currentIndex(), HostWindow::kConsoleTab);
}

TEST_F(HostContext, DocstringHighlighterIsOfferedToExtensions)
{
    py::object highlighterClass = py::module_::import("orvane.utils.kernelboard").attr("DocstringHighlighter");
    py::object capsule = highlighterClass.attr("_cpp_factory");
    auto factory = reinterpret_cast<orvane::DocstringHighlighterFactory>(
        PyCapsule_GetPointer(capsule.ptr(), "orvane.DocstringHighlighterFactory"));
    // PyCapsule_GetPointer returns null when the capsule's name differs from the one asked for, so
    // the test stops before calling through the pointer.
    ASSERT_NE(factory, nullptr);
    QTextDocument document(QStringLiteral("resize(src, dsize)\n\nParameters\n----------\nsrc : ndarray"));
    QObject* highlighter = factory(&document, "light");
    // The document owns the highlighter as its parent, so the caller must not delete it.
    EXPECT_EQ(highlighter->parent(), &document);
    EXPECT_TRUE(highlighter->inherits("orvane::DocstringHighlighter"));
    // Calling by name works only while set_theme stays invokable through Qt's meta-object system
    // with a single QString.
    EXPECT_TRUE(QMetaObject::invokeMethod(highlighter, "set_theme", Q_ARG(QString, QStringLiteral("dark"))));
    EXPECT_EQ(static_cast<orvane::DocstringHighlighter*>(highlighter)->theme(), QStringLiteral("dark"));
    // The heading line is coloured differently from plain text.
    const QTextBlock heading = document.findBlockByNumber(2);
    // Block 0 is the signature, block 1 is blank and block 2 is "Parameters". A syntax highlighter
    // keeps its colours in the block layout's formats, not in the document's own character
    // formats.
    EXPECT_FALSE(heading.layout()->formats().isEmpty());
}
