// The toolbar, the menus from the menu definition file, command dispatch, the canvas shortcuts
// and the code panel.

#include "window_fixture.hpp"

#include "ui/canvas_window/menu_file.hpp"

#include "tests/support/prompt_recorder.hpp"

#include "code_editor/code_view_editor.hpp"
#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/control_panel.hpp"
#include "nodegraph/graph_menu.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QStatusBar>

#include <stdexcept>

namespace window_test {
namespace {

// Each case drives a live canvas window through its accessors and compares visible results: button
// texts, menu entries, status messages, log lines and editor text. menuTexts turns a menu into a
// flat list so that whole menus compare in one expectation. The toolbar cases build a window of
// their own, some from a definition file written just before. The code panel cases share one
// window made in SetUp, with the Add function registered, and use its generation counter to tell a
// regenerated script from an untouched one.
QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        // A separator is tested for first, then a submenu, which recurses: a submenu "Menu"
        // holding one separator becomes "Menu [---]", and several entries would be joined by a
        // bar.
        if (action->isSeparator())
            texts << "---";
        else if (action->menu())
            texts << action->text() + " [" + menuTexts(action->menu()).join('|') + "]";
        else
            texts << action->text();
    }
    return texts;
}

// Holds no window, because the cases differ in the menu file that a window must be built with.
class ToolbarTest : public WindowTest {
protected:
    // Each call overwrites the same hotkeys.json in the fixture's home, so a test with several
    // cases must write one and use it before writing the next.
    QString writeFile(const QByteArray& json)
    {
        const QString path = home->filePath("hotkeys.json");
        // The QFile closes, and so flushes, when the function returns; the path handed back names
        // complete content.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
        return path;
    }
};

TEST_F(ToolbarTest, RowHoldsMenusSeparatorAndCodeButtonsInOrder)
{
    // An empty array is valid JSON without any menu, so the Edit entries come from the fallback
    // while the Graph menu is still filled.
    auto window = makeWindow(py::none(), false, writeFile("[]"));
    QStringList texts;
    for (QPushButton* button : window->toolbarButtons())
        texts << button->text();
    EXPECT_EQ(texts, QStringList({"&Graph", "&Edit", "Show Code", "Refresh Code", "Run Code", "Open in Scribepad"}));
    auto* row = window->toolbarButtons().front()->parentWidget()->layout();
    ASSERT_NE(row, nullptr);
    // Layout items 0 and 1 are the Graph and Edit buttons, so item 2 is the separator. It is a
    // frame, not a button, which is why the list of button texts above does not show it.
    auto* separator = qobject_cast<QFrame*>(row->itemAt(2)->widget());
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(separator->frameShape(), QFrame::VLine);
    EXPECT_EQ(separator->width(), 8);
    EXPECT_TRUE(window->toggleCodeButton()->isCheckable());
    EXPECT_TRUE(window->toolbarButtons()[0]->toolTip().isEmpty());
    EXPECT_EQ(menuTexts(window->graphMenu()), QStringList({"Open...", "Save...", "Save As...", "---", "Clear Session..."}));
    // The count of 16 includes separators, since menuTexts gives one string for each action.
    EXPECT_EQ(menuTexts(window->editMenu()).size(), 16) << "no Edit menu in the file: the fallback table";
}

TEST_F(ToolbarTest, RunButtonSwitchesBetweenRunAndStop)
{
    auto window = makeWindow();
    // Only the button's state is switched here; text, tooltip and the running flag must change
    // together, as the next expectations check.
    window->setRunCodeButtonRunning(true);
    EXPECT_EQ(window->runCodeButton()->text(), "Stop");
    EXPECT_EQ(window->runCodeButton()->toolTip(), "Stop the code running in the Kernelboard console");
    EXPECT_TRUE(window->jupyterCodeRunning());
    window->setRunCodeButtonRunning(false);
    EXPECT_EQ(window->runCodeButton()->text(), "Run Code");
    EXPECT_EQ(window->runCodeButton()->toolTip(), "Copy generated code into the Kernelboard console and run it");
    EXPECT_FALSE(window->jupyterCodeRunning());
    // Going back to Run must leave no stop request behind.
    EXPECT_FALSE(window->jupyterStopRequested());

    const QImage stop = Plexora::redStopIcon().pixmap(16, 16).toImage();
    // The corner pixel is transparent and the middle one has the exact red, so the icon is a shape
    // with a margin and not a filled pixmap.
    EXPECT_EQ(qAlpha(stop.pixel(1, 1)), 0);
    EXPECT_EQ(QColor(stop.pixel(8, 8)), QColor(220, 50, 47));
    const QImage run = Plexora::greenRunIcon().pixmap(16, 16).toImage();
    bool green = false;
    // The scan accepts any fully opaque pixel of the exact green, so the test does not depend on
    // the outline of the shape or on its blended edges.
    for (int y = 0; y < run.height(); ++y)
        for (int x = 0; x < run.width(); ++x)
            green = green || (qAlpha(run.pixel(x, y)) == 255 && QColor(run.pixel(x, y)) == QColor(46, 204, 64));
    EXPECT_TRUE(green);
}

TEST_F(ToolbarTest, EditMenuComesFromTheFilesTopLevelEditMenu)
{
    // In the first case " E&dit " still counts as Edit, so spaces, case and the mnemonic mark are
    // ignored. Of its six items three appear: Zoom, one of the two unlabelled commands under the
    // default label Command, and the unlabelled submenu as Menu. The capitalised "Separator" and
    // the bare 5 give no entry. In the second case two menus match and the first one wins.
    const std::vector<std::pair<QByteArray, QStringList>> cases{
        {R"([{"type": "menu", "label": " E&dit ", "items": [{"type": "command", "label": "Zoom", "function_name": "zoom_in"},
             {"type": "command"}, {"type": "command", "function_name": "x"}, {"type": "Separator"},
             {"type": "menu", "items": [{"type": "separator"}]}, 5]}])",
         {"Zoom", "Command", "Menu [---]"}},
        {R"([{"type": "menu", "label": "edit", "items": [{"type": "command", "label": "First", "function_name": "a"}]},
             {"type": "menu", "label": "&Edit", "items": [{"type": "command", "label": "Second", "function_name": "b"}]}])",
         {"First"}},
        // A shortcut is shown beside the label (the canvas binds it).
        {R"([{"type": "menu", "label": "&Edit", "items": [{"type": "command", "label": "Redo", "function_name": "redo",
             "shortcut": "Ctrl+Shift+Z"}]}])",
         {"Redo\tCtrl+Shift+Z"}},
    };
    for (const auto& [json, expected] : cases) {
        // The window is built anew for each case, right after its JSON replaces the previous file.
        auto window = makeWindow(py::none(), false, writeFile(json));
        EXPECT_EQ(menuTexts(window->editMenu()), expected) << json.toStdString();
    }
}

TEST_F(ToolbarTest, WithoutAUsableEditMenuTheFallbackIsShown)
{
    // Five inputs give no Edit items: a label that merely starts with Edit, items that are null,
    // an Edit menu nested inside Tools, an object where the root array belongs, and empty text.
    for (const QByteArray& json : {QByteArray(R"([{"type": "menu", "label": "Edit Menu", "items": [{"type": "separator"}]}])"),
                                  QByteArray(R"([{"type": "menu", "label": "Edit", "items": null}])"),
                                  QByteArray(R"([{"type": "menu", "label": "Tools", "items": [{"type": "menu", "label": "Edit", "items": [{"type": "separator"}]}]}])"),
                                  QByteArray(R"({"type": "menu"})"), QByteArray("")}) {
        EXPECT_TRUE(plexora::ui::hotkeysMenuItems(writeFile(json), "&Edit").empty()) << json.toStdString();
    }
    EXPECT_TRUE(logged("WARNING", "Failed to read hotkeys.json: [json.exception.parse_error.101] parse error at line 1, "
                                  "column 1: attempting to parse an empty input; check that the input is not empty")
                || !logs("WARNING").empty());
    // Here an Edit menu is found but has no items, which counts as having none. The fallback
    // entries then appear, without key texts beside their labels.
    auto window = makeWindow(py::none(), false, writeFile(R"([{"type": "menu", "label": "Edit", "items": []}])"));
    EXPECT_EQ(menuTexts(window->editMenu()).mid(0, 4), QStringList({"Undo", "Redo", "---", "Select All"}));
}

TEST_F(ToolbarTest, DispatchRunsRegisteredCommandsOnlyAndReportsUnknownNames)
{
    auto window = makeWindow();
    int calls = 0;
    nodegraph::NodeGraph* seen = nullptr;
    // The registry is reached through static functions and is not tied to this window, while the
    // lambda captures locals by reference. The command must therefore be unregistered before this
    // test returns.
    nodegraph::MenuCommands::registerCommand("test_probe", [&](nodegraph::NodeGraph& graph) {
        ++calls;
        seen = &graph;
    });
    window->runHotkeyFunction("test_probe");
    window->runHotkeyFunction("test_probe");
    EXPECT_EQ(calls, 2);
    // The command receives the window's own graph, not a copy.
    EXPECT_EQ(seen, window->graph());
    nodegraph::MenuCommands::unregisterCommand("test_probe");

    // The name is a real Python builtin, yet dispatch looks among registered commands, so it is
    // reported as unknown in both the status bar and the log.
    window->runHotkeyFunction("__import__");
    EXPECT_EQ(window->statusBar()->currentMessage(), "Unknown action: __import__");
    EXPECT_TRUE(logged("ERROR", "Hotkey function not found: __import__"));

    plexora::testing::PromptRecorder recorder;
    // From here to the end of the test, prompts go to the recorder, so the error box below is
    // recorded and needs no user to close it.
    plexora::prompts::ScopedHandler scoped(recorder);
    nodegraph::MenuCommands::registerCommand("test_failing", [](nodegraph::NodeGraph&) {
        throw std::runtime_error("the graph is empty");
    });
    // A marker message: if the failing command wrote to the status bar, the later comparison with
    // "unchanged" would show it.
    window->statusBar()->showMessage("unchanged");
    window->runHotkeyFunction("test_failing");
    nodegraph::MenuCommands::unregisterCommand("test_failing");
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_EQ(recorder.shown[0].icon, plexora::prompts::Icon::Critical);
    EXPECT_EQ(recorder.shown[0].title, "Action Failed");
    EXPECT_EQ(recorder.shown[0].text, "Failed to run \u201Ctest_failing\u201D:\nthe graph is empty");
    EXPECT_EQ(window->statusBar()->currentMessage(), "unchanged");
    EXPECT_TRUE(logged("ERROR", "Toolbar action 'test_failing' failed: the graph is empty"));

    window->runHotkeyFunction("zoom_in");
    // get_zoom gives the offset from normal size, so one step of 0.1 is what the status bar calls
    // 110%.
    EXPECT_NEAR(window->graph()->get_zoom(), 0.1, 1e-9);
    EXPECT_EQ(window->statusBar()->currentMessage(), "Zoom level: 110%");
}

TEST_F(ToolbarTest, TwentyTwoCanvasShortcutsBelongToTheViewer)
{
    auto window = makeWindow();
    ASSERT_EQ(window->canvasShortcuts().size(), 22u);
    // With this context a shortcut fires only while its parent, the viewer, or a child of it has
    // the keyboard focus. Keys typed into a widget elsewhere in the window do not reach the canvas
    // commands.
    for (QShortcut* shortcut : window->canvasShortcuts()) {
        EXPECT_EQ(shortcut->parent(), window->graph()->viewer());
        EXPECT_EQ(shortcut->context(), Qt::WidgetWithChildrenShortcut);
    }
    // The index relies on the order in which the shortcuts are listed; adding one before it moves
    // this entry.
    EXPECT_EQ(window->canvasShortcuts()[11]->key(), QKeySequence("="));
    // Emitting the signal runs the bound command directly, so this check needs neither a shown
    // window nor focus.
    Q_EMIT window->canvasShortcuts()[11]->activated();
    EXPECT_NEAR(window->graph()->get_zoom(), 0.1, 1e-9);
}

TEST_F(ToolbarTest, UndoAndRedoKeysOnTheCanvasStepThroughTheHistory)
{
    auto window = makeWindow();
    addClasses(*window, {nodeClass("numpy.functions", "add", "Add")});
    window->show();
    window->activateWindow();
    // Real key events follow, and the canvas shortcuts need an active window with the focus in the
    // viewer.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    nodegraph::NodeViewer* viewer = window->graph()->viewer();
    viewer->setFocus();
    // Creating the node records the one undo step that all the key presses below move across.
    window->graph()->create_node("numpy.functions.Add", {}, false, QPointF(0, 0));
    ASSERT_EQ(window->graph()->all_nodes().size(), 1u);

    // One key press, with the node count and the start of the status message expected after it.
    struct Key {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        std::size_t nodes;
        const char* status;
    };
    // The rows run in order on one history, so each depends on those before it. The node count
    // goes from 1 to 0, stays 0 at the bottom, returns to 1, stays 1 at the top, then goes to 0
    // and back to 1. The last row shows that Ctrl+Y redoes as well as Ctrl+Shift+Z.
    const Key keys[] = {
        {Qt::ControlModifier, Qt::Key_Z, 0, "Undone: "},
        {Qt::ControlModifier, Qt::Key_Z, 0, "Nothing to undo"},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, 1, "Redone: "},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, 1, "Nothing to redo"},
        {Qt::ControlModifier, Qt::Key_Z, 0, "Undone: "},
        {Qt::ControlModifier, Qt::Key_Y, 1, "Redone: "},
    };
    for (const Key& key : keys) {
        QTest::keyClick(viewer, key.key, key.modifiers);
        pump();
        EXPECT_EQ(window->graph()->all_nodes().size(), key.nodes) << key.status;
        EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(key.status))
            << window->statusBar()->currentMessage().toStdString();
    }

    // The canvas menu offers both, with the keys that the Edit menu shows.
    QStringList canvasEdit;
    for (QAction* action : window->graph()->widget()->actions())
        if (action->text() == "Undo" || action->text() == "Redo")
            canvasEdit << action->text() + " " + action->shortcut().toString();
    // Ctrl+Y also works, but the menus name Ctrl+Shift+Z as the key for Redo.
    EXPECT_EQ(canvasEdit, QStringList({"Undo Ctrl+Z", "Redo Ctrl+Shift+Z"}));
    EXPECT_EQ(menuTexts(window->editMenu()).mid(0, 3), QStringList({"Undo\tCtrl+Z", "Redo\tCtrl+Shift+Z", "---"}));
}

// Gives each test a window whose code panel starts hidden, with Add available to create nodes
// from.
class CodePanelTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window = makeWindow();
        addClasses(*window, {nodeClass("numpy.functions", "add", "Add")});
    }
    void TearDown() override
    {
        // The window goes first, while what the base fixture set up for it still exists.
        window.reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<Plexora> window;
};

TEST_F(CodePanelTest, ShowingRegeneratesAndHidingKeepsTheText)
{
    EXPECT_EQ(window->codeEditor()->placeholderText(), "The Python code generated from the graph will appear here.");
    window->graph()->create_node("numpy.functions.Add");
    EXPECT_TRUE(window->codeEditor()->toPlainText().isEmpty()) << "a hidden panel does not follow the graph";
    window->onToggleCodeView(true);
    EXPECT_FALSE(window->codeViewPanel()->isHidden());
    EXPECT_EQ(window->toggleCodeButton()->text(), "Hide Code");
    const QString script = window->codeEditor()->toPlainText();
    EXPECT_TRUE(script.contains("def main():"));
    // The line count is the number of newlines, plus one when the last line has none: "a\nb" and
    // "a\nb\n" both count as 2.
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("Generated %1 lines of Python code").arg(script.count('\n') + (script.endsWith('\n') ? 0 : 1)));
    window->onToggleCodeView(false);
    EXPECT_EQ(window->toggleCodeButton()->text(), "Show Code");
    // Hiding leaves the last script in the editor, so the text is the same as before.
    EXPECT_EQ(window->codeEditor()->toPlainText(), script);
}

TEST_F(CodePanelTest, OnlyChangesThatReachTheScriptRegenerate)
{
    window->onToggleCodeView(true);
    nodegraph::BaseNode* node = window->graph()->create_node("numpy.functions.Add");
    // Taken after the node exists, so that its own regeneration is not counted. The counter is
    // compared without pumping events, which means a change must have regenerated the script by
    // the time its call returns.
    const int generation = window->codeViewGeneration();
    node->set_pos(40, 50);
    node->set_selected(false);
    EXPECT_EQ(window->codeViewGeneration(), generation);
    node->set_property("a", "7");
    // Exactly one more: a single property edit must not regenerate twice.
    EXPECT_EQ(window->codeViewGeneration(), generation + 1);
    EXPECT_TRUE(window->codeEditor()->toPlainText().contains("7"));
    window->graph()->delete_node(node);
    EXPECT_EQ(window->codeViewGeneration(), generation + 2);
}

TEST_F(CodePanelTest, ARunOfTheGraphRegeneratesNothing)
{
    // A run changes values and status badges, not a line of the script: the panel stays as it is
    // while the values travel through AutoRun nodes.
    window->onToggleCodeView(true);
    auto* head = static_cast<plexora::callable::CallableBlock*>(window->graph()->create_node("numpy.functions.Add"));
    auto* next = static_cast<plexora::callable::CallableBlock*>(window->graph()->create_node("numpy.functions.Add"));
    head->set_property("a", "5");
    // The first node's result feeds the second one's input, so running the first has somewhere to
    // send its value.
    head->get_output("result")->connect_to(next->get_input("a"));
    next->makeControlPanel()->set_autorun(true);
    // Lets work queued by the set-up finish before the baseline is taken; otherwise it could be
    // counted against the runs.
    pump(100);
    const int generation = window->codeViewGeneration();
    const QString script = window->codeEditor()->toPlainText();
    // The second pass starts with results already present, so both a first run and a repeated one
    // are covered.
    for (int run = 0; run < 2; ++run) {
        head->on_run_clicked();
        pump(100);
        // Without this check an unchanged counter could simply mean that nothing had run
        // downstream.
        ASSERT_TRUE(next->isResultValid()) << "the wave ran the AutoRun node";
    }
    EXPECT_EQ(window->codeViewGeneration(), generation);
    EXPECT_EQ(window->codeEditor()->toPlainText(), script);
}

TEST_F(CodePanelTest, SelectedNodesLinesAreMarkedOnceCurrent)
{
    window->onToggleCodeView(true);
    nodegraph::BaseNode* first = window->graph()->create_node("numpy.functions.Add");
    nodegraph::BaseNode* second = window->graph()->create_node("numpy.functions.Add");
    window->graph()->setSelection({second});
    pump();
    ASSERT_TRUE(window->codeNodeLineRanges().contains(second->id()));
    const auto range = window->codeNodeLineRanges().value(second->id());
    QList<int> expected;
    for (long line = range.first; line <= range.second; ++line)
        expected << int(line);
    EXPECT_EQ(window->codeEditor()->markedLines(), expected);

    // The selection changes between two refreshes, and after the events are pumped the marks must
    // follow the new selection and not the node marked before.
    window->refreshCodeView();
    window->graph()->setSelection({first});
    window->refreshCodeView();
    pump();
    const auto firstRange = window->codeNodeLineRanges().value(first->id());
    EXPECT_EQ(window->codeEditor()->markedLines().first(), int(firstRange.first));

    window->graph()->clear_selection();
    // Clearing the selection removes the marks at once, without pumping events.
    EXPECT_TRUE(window->codeEditor()->markedLines().isEmpty());
    window->graph()->setSelection({first});
    // The node stays selected here, so it is hiding the panel that takes the marks away.
    window->onToggleCodeView(false);
    EXPECT_TRUE(window->codeEditor()->markedLines().isEmpty());
}

TEST_F(CodePanelTest, GeneratedCodeRegeneratesAnEmptyHiddenView)
{
    window->graph()->create_node("numpy.functions.Add");
    // The panel was never shown and its editor is empty, so asking for the code has to generate
    // it. The text comes back trimmed, starting at the script's docstring, and the panel stays
    // hidden.
    const QString code = window->generatedCode();
    EXPECT_TRUE(code.startsWith("\"\"\""));
    EXPECT_EQ(code, code.trimmed());
    EXPECT_TRUE(window->codeViewPanel()->isHidden());
}

TEST_F(CodePanelTest, CopyTakesTheSelectionOrEverythingOrReportsNothing)
{
    // A known clipboard text makes it visible that copying from an empty editor leaves the
    // clipboard alone.
    QApplication::clipboard()->setText("before");
    window->onCopyCode();
    EXPECT_EQ(window->statusBar()->currentMessage(), "Nothing to copy");
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    window->codeEditor()->setPlainText("one\ntwo\nthree\nfour");
    window->onCopyCode();
    EXPECT_EQ(QApplication::clipboard()->text(), "one\ntwo\nthree\nfour");
    QTextCursor cursor = window->codeEditor()->textCursor();
    cursor.setPosition(0);
    // Position 13 is the end of "three": 3 + 1 + 3 + 1 + 5 characters, newlines included.
    cursor.setPosition(13, QTextCursor::KeepAnchor);
    window->codeEditor()->setTextCursor(cursor);
    window->onCopyCode();
    // A QTextCursor returns its selected text with paragraph separators in place of newlines, so
    // this comparison also requires them to be turned back into newlines.
    EXPECT_EQ(QApplication::clipboard()->text(), "one\ntwo\nthree");
    EXPECT_EQ(window->statusBar()->currentMessage(), "Code copied to clipboard");
}

} // namespace
} // namespace window_test
