// Nothing replaces, clears or closes a graph with unsaved changes without asking Save / Discard /
// Cancel: Ctrl+O and Graph > Open..., Graph > Clear Session..., the window's close, and the host's
// Ctrl+Q, each driven as a user does. A session just opened has nothing unsaved and nothing to
// undo.

#include "window_fixture.hpp"

#include "tests/support/prompt_recorder.hpp"

#include "host/app_context.hpp"
#include "host/host_python.hpp"
#include "host/host_window.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include "ui/canvas_window/session_resync.hpp"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QUndoView>

namespace window_test {
namespace {

using plexora::prompts::SaveChoice;
using plexora::testing::PromptRecorder;

// Each case makes a graph dirty with a real node creation, queues the answers that the prompts
// will get, and then triggers the action by key, menu or close. PromptRecorder stands in for the
// dialogs: it hands out the queued choices and paths and records what was asked, so a test can
// also prove that a question was not asked. Queue the answers before the action, because the
// prompt comes up while the action runs. The key helper waits for deferred load steps, so the
// graph and its undo stack are checked only once they have come to rest.
class UnsavedWorkTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        folder = std::make_unique<QTemporaryDir>();
    }
    void TearDown() override
    {
        // The window was built with the host's context in the quit test, so it must be destroyed
        // before the host, and both before the base fixture is taken down.
        window.reset();
        host.reset();
        WindowTest::TearDown();
    }

    // Shows and activates the window and puts the focus in the viewer, without which the canvas
    // shortcuts would not answer the keys sent later.
    void openWindow(py::object context = py::none())
    {
        window = makeWindow(context);
        window->show();
        window->activateWindow();
        // A failed ASSERT in a helper leaves the helper and not the calling test, which goes on
        // with the failure recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->graph()->viewer()->setFocus();
    }

    QString path(const char* name) const { return folder->filePath(QString::fromLatin1(name)); }
    nodegraph::NodeGraph& graph() const { return *window->graph(); }
    QUndoStack& undo() const { return *window->graph()->undo_stack(); }
    QString status() const { return window->statusBar()->currentMessage(); }
    // Waits after the key as well, because it may have started a load whose later steps could
    // still touch the undo stack.
    void key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, key, modifiers);
        settle();
    }
    /// Waits until the steps a load defers (fitting the view again, hiding optional ports again)
    /// have run: a timer of the longest of their delays, started after them, fires after them.
    void settle()
    {
        // The timer is bound to this object. If the wait gives up, the object dies with the
        // function and the callback can no longer write to the local flag.
        QObject context;
        bool passed = false;
        QTimer::singleShot(plexora::ui::kRehideOptionalPortsDelayMs, &context, [&passed] { passed = true; });
        ASSERT_TRUE(waitFor([&passed] { return passed; }));
    }
    /// A user's edit: a node added as the canvas adds it, with its undo step.
    void edit() { graph().create_node(QStringLiteral("basic.print.Print"), {}, false, QPointF(300, 0)); }
    /// Opens the canvas menu with a right click and clicks `entry` of its submenu `submenu`.
    void chooseFromCanvasMenu(const QString& submenu, const QString& entry)
    {
        QWidget* canvas = graph().viewer()->viewport();
        QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, canvas->rect().center());
        QMenu* menu = nullptr;
        // The menu is found as the application's active popup, so another popup left open would be
        // taken for it.
        ASSERT_TRUE(waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }))
            << "the canvas menu did not open";
        QMenu* sub = nullptr;
        // The mnemonic mark is removed before comparing, so "File" also finds "&File". The entry
        // further down is compared with its exact text, dots included.
        for (QAction* action : menu->actions())
            if (action->menu() && action->text().remove(QLatin1Char('&')) == submenu)
                sub = action->menu();
        ASSERT_NE(sub, nullptr) << submenu.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(sub->menuAction()).center());
        // The submenu has to be visible before an entry's geometry is a place that can be clicked.
        ASSERT_TRUE(waitFor([&] { return sub->isVisible(); })) << submenu.toStdString() << " did not open";
        QAction* chosen = nullptr;
        for (QAction* action : sub->actions())
            if (action->text() == entry)
                chosen = action;
        ASSERT_NE(chosen, nullptr) << entry.toStdString();
        QTest::mouseClick(sub, Qt::LeftButton, Qt::NoModifier, sub->actionGeometry(chosen).center());
    }
    // Looks through the top level of the Graph menu for the exact text and returns null when it is
    // absent, so callers assert on the result before triggering it.
    QAction* graphMenuAction(const QString& text) const
    {
        for (QAction* action : window->graphMenu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    std::unique_ptr<QTemporaryDir> folder;
    PromptRecorder prompts;
    // Declared after the recorder it refers to, so it is destroyed first and the handler never
    // outlives its target.
    plexora::prompts::ScopedHandler promptScope{prompts};
    // Declared before the window, so that even plain member destruction removes the window first.
    std::unique_ptr<orvane::HostWindow> host;
    std::unique_ptr<Plexora> window;
};

TEST_F(UnsavedWorkTest, OpenAsksFirstAndAnOpenedSessionHasNothingUnsavedOrToUndo)
{
    openWindow();
    // A slider re-shows its value when loaded: the step that used to count as an edit.
    graph().create_node(QStringLiteral("basic.floatslider.FloatSlider"), {}, false, QPointF(0, 0));
    // Saving, clearing and then editing leaves a file with one slider and a dirty graph with one
    // print node. The node type alone then tells which of the two is open.
    graph().save_session(path("slider.json"));
    graph().clear_session();
    edit();
    ASSERT_FALSE(undo().isClean());

    prompts.saveChoices = {SaveChoice::Cancel};
    // Cancel must leave this path unused, because no file dialog opens.
    prompts.paths = {path("slider.json")};
    key(graph().viewer(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(prompts.saveAsked.size(), 1u);
    EXPECT_EQ(prompts.saveAsked[0].title, QStringLiteral("Open Session"));
    EXPECT_TRUE(prompts.fileRequests.empty()) << "Cancel opens no file dialog";
    EXPECT_EQ(graph().all_nodes().size(), 1u);
    EXPECT_EQ(graph().all_nodes()[0]->type_(), QStringLiteral("basic.print.Print"));
    EXPECT_EQ(status(), QStringLiteral("Open session cancelled"));

    // The path queued before the cancelled attempt is still waiting and answers the dialog that
    // Discard now lets open.
    prompts.saveChoices = {SaveChoice::Discard};
    key(graph().viewer(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(prompts.saveAsked.size(), 2u);
    ASSERT_EQ(graph().all_nodes().size(), 1u);
    EXPECT_EQ(graph().all_nodes()[0]->type_(), QStringLiteral("basic.floatslider.FloatSlider"));
    EXPECT_TRUE(undo().isClean());
    // A clean stack could still hold steps, so the count is checked too: loading must leave
    // nothing that Ctrl+Z could take back.
    EXPECT_EQ(undo().count(), 0) << undo().text(0).toStdString();
    key(graph().viewer(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(status(), QStringLiteral("Nothing to undo"));

    // Opened and unchanged: Graph > Open... asks nothing before its file dialog.
    prompts.paths = {path("slider.json")};
    QAction* open = graphMenuAction(QStringLiteral("Open..."));
    ASSERT_NE(open, nullptr);
    open->trigger();
    settle();
    // Still two questions, since the session is unchanged, while the file dialog has now opened
    // twice: once after Discard and once here.
    EXPECT_EQ(prompts.saveAsked.size(), 2u);
    EXPECT_EQ(prompts.fileRequests.size(), 2u);
    EXPECT_EQ(status(), QStringLiteral("Session loaded successfully"));
}

TEST_F(UnsavedWorkTest, AnImportIsOneUndoStepAfterTheEarlierHistory)
{
    openWindow();
    // Sliders re-show their values when imported: each once recorded a step of its own. A
    // variable sends its value again into a slider's range, a function node's field and a print.
    addClasses(*window, {nodeClass("numpy.functions", "add", "Add")});
    graph().create_node(QStringLiteral("basic.floatslider.FloatSlider"), {}, false, QPointF(0, 0));
    nodegraph::BaseNode* ints = graph().create_node(QStringLiteral("basic.intslider.IntSlider"), {}, false, QPointF(0, 200));
    nodegraph::BaseNode* variable = graph().create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(-400, 200));
    nodegraph::BaseNode* adder = graph().create_node(QStringLiteral("numpy.functions.Add"), {}, false, QPointF(0, 400));
    nodegraph::BaseNode* print = graph().create_node(QStringLiteral("basic.print.Print"), {}, false, QPointF(400, 400));
    ASSERT_TRUE(ints && variable && adder && print);
    // The value 250 travels to three receivers: the slider's end, the function's first input and
    // the print. Saving this state gives the import values to send again.
    variable->set_property(QStringLiteral("var_value"), "250");
    variable->output_ports()[0]->connect_to(ints->get_input(QStringLiteral("end")));
    variable->output_ports()[0]->connect_to(adder->input_ports()[0]);
    variable->output_ports()[0]->connect_to(print->input_ports()[0]);
    graph().save_session(path("sliders.json"));
    graph().clear_session();
    edit();
    // The session was cleared just before, so the history holds this single edit and nothing from
    // building the five nodes.
    ASSERT_EQ(undo().count(), 1);
    const QString earlier = undo().text(0);

    prompts.paths = {path("sliders.json")};
    chooseFromCanvasMenu(QStringLiteral("File"), QStringLiteral("Import Session..."));
    settle();
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    // Five imported nodes plus the print node that was already there; an import adds to the graph
    // and replaces nothing.
    ASSERT_EQ(graph().all_nodes().size(), 6u);
    EXPECT_EQ(status(), QStringLiteral("Session imported successfully"));

    // The Undo History lists the empty state, the earlier edit and the import, nothing more.
    QAction* showHistory = nullptr;
    for (QAction* action : window->editMenu()->actions())
        if (action->text() == QLatin1String("Show Undo History"))
            showHistory = action;
    ASSERT_NE(showHistory, nullptr);
    showHistory->trigger();
    QUndoView* history = graph().undo_view();
    ASSERT_TRUE(history->isVisible());
    // A QUndoView shows one row for the empty state and one for each step, so two steps make three
    // rows.
    ASSERT_TRUE(waitFor([history] { return history->model()->rowCount() == 3; })) << history->model()->rowCount();
    QStringList rows;
    for (int row = 0; row < history->model()->rowCount(); ++row)
        rows << history->model()->index(row, 0).data().toString();
    EXPECT_EQ(rows, (QStringList{history->emptyLabel(), earlier, QStringLiteral("Import Session")}));
    EXPECT_FALSE(undo().isClean());

    // One undo takes the whole import back, and leaves the earlier edit.
    window->activateWindow();
    // The history view was just shown and may have become the active window, while the keys below
    // need the canvas window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    key(graph().viewer(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(status(), QStringLiteral("Undone: Import Session"));
    ASSERT_EQ(graph().all_nodes().size(), 1u);
    EXPECT_EQ(graph().all_nodes()[0]->type_(), QStringLiteral("basic.print.Print"));
    // The index counts the steps in effect: 1 leaves the earlier edit applied and the import
    // undone, and redo brings it to 2.
    EXPECT_EQ(undo().index(), 1);
    key(graph().viewer(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(graph().all_nodes().size(), 6u) << "redo brings the whole import back";
    EXPECT_EQ(undo().index(), 2);
    history->close();
}

TEST_F(UnsavedWorkTest, ClearSavesToTheSessionFileWhenAskedAndThenClears)
{
    openWindow();
    edit();
    // Saving here ties the graph to mine.json. That is why the Save answer below needs no queued
    // path.
    graph().save_session(path("mine.json"));
    // This second node exists only in memory until the prompt is answered with Save.
    edit();
    QAction* clear = graphMenuAction(QStringLiteral("Clear Session..."));
    ASSERT_NE(clear, nullptr);

    prompts.saveChoices = {SaveChoice::Save};
    clear->trigger();
    pump();
    ASSERT_EQ(prompts.saveAsked.size(), 1u);
    EXPECT_EQ(prompts.saveAsked[0].title, QStringLiteral("Clear Session"));
    EXPECT_TRUE(prompts.asked.empty()) << "no second question after the first";
    EXPECT_TRUE(graph().all_nodes().empty());
    EXPECT_EQ(status(), QStringLiteral("Session cleared"));
    QFile saved(path("mine.json"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Each saved node carries one such key, so a count of 2 shows that the file was rewritten with
    // the second node before the graph was emptied.
    EXPECT_EQ(saved.readAll().count("\"type_\""), 2) << "both nodes were saved before the clear";
}

TEST_F(UnsavedWorkTest, TheCloseButtonAsksAndCancelOrAFailedSaveKeepsTheWindow)
{
    openWindow();
    edit();
    // The rows run against the same window, so Discard has to come last: it is the one answer that
    // closes it.
    const struct {
        SaveChoice choice;
        QString saveTo;
        bool closes;
    } rows[] = {
        {SaveChoice::Cancel, {}, false},
        {SaveChoice::Save, {}, false},                          // the save dialog cancelled
        {SaveChoice::Save, path("none/such/dir/x.json"), false}, // the save fails
        {SaveChoice::Discard, {}, true},
    };
    for (const auto& row : rows) {
        prompts.saveChoices = {row.choice};
        prompts.paths = {row.saveTo};
        // QWidget::close returns false when the close event is refused, so the result and the
        // visibility must agree in every row.
        EXPECT_EQ(window->close(), row.closes);
        EXPECT_EQ(window->isVisible(), !row.closes);
    }
    EXPECT_EQ(prompts.saveAsked.size(), 4u);
    // Of the four attempts, only the one that could not write its file reports an error;
    // cancelling the save dialog is not a failure.
    EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Save Failed")});
    // Neither the refused attempts nor closing with Discard removes the node from the graph.
    EXPECT_EQ(graph().all_nodes().size(), 1u);
}

TEST_F(UnsavedWorkTest, TheHostsQuitKeyAsksAndCancelKeepsEverythingOpen)
{
    // The host's Python side is installed before the host is built and before its context is
    // handed to Python in the cast below.
    orvane::installHostPython();
    orvane::installQtShim();
    host = std::make_unique<orvane::HostWindow>(folder->path());
    host->show();
    // The reference policy leaves ownership with the host: the Python object only points at the
    // context, so the host has to outlive the window.
    openWindow(py::cast(host->context(), py::return_value_policy::reference));
    edit();
    // Opening the canvas window made it the active one, so the host is activated again before its
    // own shortcut is sent.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));

    prompts.saveChoices = {SaveChoice::Cancel};
    key(host.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(prompts.saveAsked.size(), 1u);
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(window->isVisible());

    prompts.saveChoices = {SaveChoice::Save};
    // This graph was never saved and has no file of its own, so Save has to ask for a path.
    prompts.paths = {path("kept.json")};
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    key(host.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(prompts.saveAsked.size(), 2u);
    // One Ctrl+Q closes both windows once the save has succeeded, and the file checked last shows
    // that the graph was written.
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(host->isVisible());
    EXPECT_TRUE(QFile::exists(path("kept.json")));
}

} // namespace
} // namespace window_test
