// View, session and code commands: zoom and direction, the session file commands through the
// graph's dialogs, and exporting, previewing and importing scripts.

#include <pybind11/pybind11.h>

#include "commands_fixture.hpp"

#include "hotkeys/shortcut_actions/code_commands.hpp"
#include "hotkeys/shortcut_actions/session_commands.hpp"
#include "hotkeys/shortcut_actions/view_commands.hpp"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUndoStack>

#include <stdexcept>

namespace hk = plexora::hotkeys;
using commands_test::CommandsTest;
using plexora::prompts::Reply;
using plexora::prompts::SaveChoice;

namespace {

// A file that cannot be opened reads as empty text, so a missing file fails the caller's
// comparison instead of stopping the test. Where absence itself matters, tests ask
// `QFile::exists`, since an empty file looks the same here.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Replaces whatever the file held. The file is closed when the function returns, so a command run
// afterwards reads the full text. A failed assertion leaves this helper only, not the calling
// test, which goes on to its own checks.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class SessionCommandsTest : public CommandsTest {
protected:
    // Only joins the name to the temporary folder; nothing is created. Tests therefore also use it
    // for files that must not exist yet and for folders that are missing on purpose. The folder
    // and its contents go when the fixture is destroyed.
    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QTemporaryDir folder;
};

TEST_F(CommandsTest, ZoomAndDirectionReportWhatTheyAskedFor)
{
    hk::zoom_in(*graph);
    EXPECT_EQ(status(), QStringLiteral("Zoom level: 110%"));
    // The percentages are not a running total: one step in reads 110%, and one step out after it
    // reads 90%, not 100%.
    hk::zoom_out(*graph);
    EXPECT_EQ(status(), QStringLiteral("Zoom level: 90%"));
    // Eight more steps out run into the viewer's lower limit, where the message must show the
    // level that was reached.
    for (int i = 0; i < 8; ++i)
        hk::zoom_out(*graph);
    EXPECT_EQ(status(), QStringLiteral("Zoom level: 5%")) << "the level the viewer holds, not the one asked for";
    hk::reset_zoom(*graph);
    EXPECT_EQ(status(), QStringLiteral("Zoom reset to default"));
    // The graph's own zoom value is 0.0 at the default level, while the messages use percentages,
    // so the two cannot be compared directly.
    EXPECT_DOUBLE_EQ(graph->get_zoom(), 0.0);
    hk::layout_v_mode(*graph);
    // Direction 1 is vertical and 0 is horizontal. Both are tested, as the horizontal command
    // would otherwise have nothing to change.
    EXPECT_EQ(graph->layout_direction(), 1);
    EXPECT_EQ(status(), QStringLiteral("Layout direction set to vertical"));
    hk::layout_h_mode(*graph);
    EXPECT_EQ(graph->layout_direction(), 0);
}

TEST_F(SessionCommandsTest, SaveOpenImportAndClearRoundTrip)
{
    chain(2);
    // No answers have been queued yet, so the command ends as cancelled and the two nodes stay for
    // the save below.
    hk::open_session(*graph);
    EXPECT_EQ(status(), QStringLiteral("Open session cancelled"));

    // Without a current file, save asks for one.
    prompts.paths = {path("graph.json")};
    hk::save_session(*graph);
    EXPECT_EQ(status(), QStringLiteral("Session saved successfully"));
    EXPECT_EQ(graph->current_session(), path("graph.json"));
    EXPECT_TRUE(prompts.shown.empty());
    // With one, it writes there and says so.
    add();
    // No path is queued for this call, so the command has to use the current session file. Unlike
    // the first save, it also shows a message box that names the file.
    hk::save_session(*graph);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("Session Saved"));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Session layout saved:\n") + path("graph.json"));

    // The graph was saved just now, so clearing asks a plain Yes or No question and not what to do
    // with unsaved changes. The two replies serve the two calls in order.
    prompts.replies = {Reply::No, Reply::Yes};
    hk::clear_session(*graph);
    EXPECT_EQ(status(), QStringLiteral("Clear session cancelled"));
    EXPECT_EQ(graph->all_nodes().size(), 3u);
    hk::clear_session(*graph);
    EXPECT_EQ(status(), QStringLiteral("Session cleared"));
    EXPECT_TRUE(graph->all_nodes().empty());

    // One path is for opening and one for importing. Opening puts the three saved nodes into the
    // empty graph; importing the same file adds to what is there, giving 3 + 3 = 6.
    prompts.paths = {path("graph.json"), path("graph.json")};
    hk::open_session(*graph);
    EXPECT_EQ(status(), QStringLiteral("Session loaded successfully"));
    EXPECT_EQ(graph->all_nodes().size(), 3u);
    hk::import_session(*graph);
    EXPECT_EQ(status(), QStringLiteral("Session imported successfully"));
    EXPECT_EQ(graph->all_nodes().size(), 6u);
}

// Open and Clear on a graph with unsaved changes ask Save / Discard / Cancel first. Save asks for a
// file (the graph has none yet) and writes it; a cancelled file dialog or a failed write is a Cancel.
struct SettleCase {
    // Goes into the trace together with the command's title, so a failing check names its row and
    // command.
    const char* name;
    SaveChoice choice;
    const char* saveTo;  ///< the save dialog's answer ("" cancels it); unused unless Save
    bool goesOn;         ///< the open or clear happens
    bool failureShown;   ///< an error box says the save failed
};

TEST_F(SessionCommandsTest, OpenAndClearSettleUnsavedChangesFirst)
{
    // The last three rows all choose Save but end differently: the file is written, the file
    // dialog is cancelled, or the write fails because the folder does not exist. Only the failed
    // write shows an error box.
    const SettleCase cases[] = {
        {"cancel", SaveChoice::Cancel, "", false, false},
        {"discard", SaveChoice::Discard, "", true, false},
        {"save", SaveChoice::Save, "mine.json", true, false},
        {"save dialog cancelled", SaveChoice::Save, "", false, false},
        {"save fails", SaveChoice::Save, "no/such/folder/mine.json", false, true},
    };
    add();
    // This file holds one node while each row starts with two. The node count alone then tells the
    // outcomes apart: 2 for a graph left alone, 1 for an opened file, 0 for a cleared graph.
    graph->save_session(path("other.json")); // one node: what Open loads
    const std::pair<void (*)(nodegraph::NodeGraph&), QString> commands[] = {
        {hk::open_session, QStringLiteral("Open Session")},
        {hk::clear_session, QStringLiteral("Clear Session")},
    };
    for (const auto& [command, title] : commands) {
        for (const SettleCase& row : cases) {
            SCOPED_TRACE(title.toStdString() + ": " + row.name);
            // Calls the graph itself and not the command, so nothing is asked. Each row then
            // starts without a current file, and the new chain supplies the unsaved changes.
            graph->clear_session();
            chain(2);
            ASSERT_FALSE(graph->undo_stack()->isClean());
            // An earlier row may have written this file, which would spoil the check below for
            // whether this row saved.
            QFile::remove(path("mine.json"));
            // Drops both the recorded prompts and any unused answers of the previous row. The
            // clear command, for one, never uses the path queued for opening.
            prompts = {};
            prompts.saveChoices = {row.choice};
            // Paths are used in order, so the answer for the save dialog has to go in ahead of the
            // file to open. A cancelled dialog is a null string; `path("")` would give the
            // temporary folder's path, which is not empty.
            if (row.choice == SaveChoice::Save)
                prompts.paths.push_back(QString::fromLatin1(row.saveTo).isEmpty() ? QString() : path(row.saveTo));
            prompts.paths.push_back(path("other.json"));

            command(*graph);

            ASSERT_EQ(prompts.saveAsked.size(), 1u);
            EXPECT_EQ(prompts.saveAsked[0].title, title);
            EXPECT_TRUE(prompts.saveAsked[0].text.startsWith(QStringLiteral("The graph has changes that are not saved.")));
            EXPECT_TRUE(prompts.asked.empty()) << "no second question";
            // A row that does not go on keeps its 2 nodes. Otherwise opening leaves the 1 node of
            // the other file, and clearing leaves none.
            const std::size_t expectedNodes = !row.goesOn ? 2u : command == hk::open_session ? 1u : 0u;
            EXPECT_EQ(graph->all_nodes().size(), expectedNodes);
            // Choosing Save is not enough: the rows with a cancelled dialog or a failed write must
            // leave no file behind.
            const bool saved = row.choice == SaveChoice::Save && row.goesOn;
            EXPECT_EQ(QFile::exists(path("mine.json")), saved);
            // The key occurs once per node, so two occurrences show that both nodes were written,
            // meaning the save came before the graph was replaced or cleared.
            if (saved) {
                EXPECT_EQ(readText(path("mine.json")).count(QStringLiteral("\"type_\"")), 2);
            }
            EXPECT_EQ(prompts.titles(), row.failureShown ? QStringList{QStringLiteral("Save Failed")} : QStringList());
            if (!row.goesOn) {
                EXPECT_TRUE(status().endsWith(QStringLiteral("cancelled"))) << status().toStdString();
            }
        }
    }
}

TEST_F(SessionCommandsTest, AFailedLoadSaysSoInTheStatusBar)
{
    writeText(path("broken.json"), "{ not a session");
    const std::pair<void (*)(nodegraph::NodeGraph&), QString> cases[] = {
        {hk::open_session, QStringLiteral("Failed to load session: ")},
        {hk::import_session, QStringLiteral("Failed to import session: ")},
    };
    for (const auto& [command, message] : cases) {
        prompts.paths = {path("broken.json")};
        // The error has to leave the command after the status has been set: swallowing it would
        // hide it from the caller, and throwing too early would leave the old message in place.
        EXPECT_ANY_THROW(command(*graph)) << "the dispatcher reports the error";
        EXPECT_EQ(status(), message + path("broken.json"));
    }
}

TEST_F(SessionCommandsTest, ExportWritesTheGeneratedScriptAndAsksBeforeReplacingAFile)
{
    chain(2);
    graph->save_session(path("cells.raw.json"));
    // Just the last suffix is replaced, so "cells.raw.json" becomes "cells.raw_code.py" and the
    // dot inside the name survives. Without a session file a fixed name is used.
    EXPECT_EQ(hk::defaultCodeTarget(graph->current_session()), path("cells.raw_code.py"));
    EXPECT_EQ(hk::defaultCodeTarget({}), QStringLiteral("graph_code.py"));

    // The chosen name has no suffix, so the script goes to "run.py". That added suffix is also why
    // the command needs an overwrite question of its own further down.
    prompts.paths = {path("run")};
    hk::export_graph_to_code(*graph);
    // The suggested target is handed to the file dialog as its starting point, so the user begins
    // next to the session file.
    EXPECT_EQ(prompts.fileRequests.at(0).folder, path("cells.raw_code.py"));
    const QString script = readText(path("run.py"));
    EXPECT_TRUE(script.contains(QStringLiteral("def main(")));
    EXPECT_EQ(status(), QStringLiteral("Graph exported to: ") + path("run.py"));
    EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Export Successful")});
    EXPECT_EQ(graph->current_session(), path("cells.raw.json")) << "exporting keeps the session file";

    // "run" again: run.py exists, and the dialog only asked about "run".
    writeText(path("run.py"), "keep me");
    prompts.paths = {path("run")};
    prompts.replies = {Reply::No};
    hk::export_graph_to_code(*graph);
    EXPECT_EQ(readText(path("run.py")), QStringLiteral("keep me"));
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Overwrite?"));

    // The folder does not exist, so the write fails. The path is new, so no overwrite question
    // comes into play.
    prompts.paths = {path("missing/folder/x.py")};
    hk::export_graph_to_code(*graph);
    EXPECT_EQ(status(), QStringLiteral("Export failed"));
    EXPECT_EQ(prompts.titles().last(), QStringLiteral("Export Failed"));
    EXPECT_EQ(prompts.shown.back().icon, plexora::prompts::Icon::Information) << "the modal information dialog";
    // The recorder still holds the messages of all three exports. One success in total means that
    // neither the declined nor the failed export claimed to have worked.
    EXPECT_EQ(prompts.titles().count(QStringLiteral("Export Successful")), 1);
}

TEST_F(SessionCommandsTest, PreviewShowsTheScriptAndExportsIt)
{
    chain(2);
    hk::CodePreviewDialog* shown = nullptr;
    QString code;
    // The presenter runs in place of showing the dialog, while the dialog is alive, so the text is
    // copied out and the export is triggered in here. It is set outside the test object, so the
    // previous one has to be put back afterwards.
    const auto previous = hk::setPreviewPresenter([&](hk::CodePreviewDialog& dialog) {
        shown = &dialog;
        code = dialog.codeEditor()->toPlainText();
        // The upper-case suffix counts as a Python suffix: the file is later read back under
        // exactly this name, with no ".py" added to it.
        prompts.paths = {path("preview.PY")};
        dialog.exportCode();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    hk::preview_graph_code(*graph);
    hk::setPreviewPresenter(previous);
    // The dialog may be gone once the command has returned, so the pointer is only compared with
    // null and never followed.
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(code.contains(QStringLiteral("def main(")));
    // The exported file has to match what the editor showed, character for character, so the user
    // gets the script that was previewed.
    EXPECT_EQ(readText(path("preview.PY")), code);
    EXPECT_EQ(status(), QStringLiteral("Code preview closed"));
    EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Export Successful")});
}

/// A variable node whose value is no text: the script cannot be made from it.
class NumberVariable : public nodegraph::BaseNode {
public:
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("test.variable"), QStringLiteral("Variable"), QStringLiteral("NumberVariable")};
    }
    // The value is the number 5, not a string, and that is what makes generating the script fail.
    NumberVariable() : BaseNode(nodeType()) { create_property(QStringLiteral("var_value"), 5); }
};

TEST_F(SessionCommandsTest, APreviewThatFailsSaysSoAsAFailedExportOrImportDoes)
{
    graph->register_node<NumberVariable>();
    add(0.0, 0.0, NumberVariable::nodeType().type());
    // This presenter fails the test when it is called, which proves that the error stops the
    // command before any dialog appears.
    const auto previous = hk::setPreviewPresenter([](hk::CodePreviewDialog&) { FAIL() << "no preview to show"; });
    hk::preview_graph_code(*graph);
    hk::setPreviewPresenter(previous);
    ASSERT_EQ(prompts.titles(), QStringList{QStringLiteral("Preview Failed")});
    EXPECT_EQ(prompts.shown.back().icon, plexora::prompts::Icon::Information) << "the modal information dialog";
    EXPECT_TRUE(prompts.shown.back().text.startsWith(QStringLiteral("Failed to generate code preview:")))
        << prompts.shown.back().text.toStdString();
    // The message has to name the property at fault, so the user can find the node that needs
    // changing.
    EXPECT_TRUE(prompts.shown.back().text.contains(QStringLiteral("var_value"))) << prompts.shown.back().text.toStdString();
    EXPECT_EQ(status(), QStringLiteral("Preview failed"));
}

TEST(CodePreview, CountsLinesAsPythonDoes)
{
    // Empty text has no lines, and a line break at the very end starts no further line: "a\nb\n"
    // counts as 2. A second break does count, so "a\n\n" is the line "a" plus an empty one.
    EXPECT_EQ(hk::pythonLineCount(QString()), 0);
    EXPECT_EQ(hk::pythonLineCount(QStringLiteral("x = 1")), 1);
    EXPECT_EQ(hk::pythonLineCount(QStringLiteral("a\nb\n")), 2);
    // "\r\n" is one break, while "\r", "\x0b" and "\x1c" each end a line as well, which makes five
    // lines from a to e. The literal is written in pieces because "d" and "e" are hex digits and
    // would otherwise be read as part of the escape before them.
    EXPECT_EQ(hk::pythonLineCount(QStringLiteral("a\r\nb\rc\x0b" "d\x1c" "e")), 5);
    EXPECT_EQ(hk::pythonLineCount(QStringLiteral("a\n\n")), 2);
}

TEST_F(SessionCommandsTest, ImportPlacesKnownNodesAndReportsTheRest)
{
    // The importer needs a registered type to place the call, but the factory may return the
    // fixture's plain step node, as this test looks at placement and reports and not at the node's
    // ports.
    graph->register_node(nodegraph::NodeType{QStringLiteral("cv2.functions.GaussianBlur"), QStringLiteral("GaussianBlur"),
                                             QStringLiteral("cv2_functions_GaussianBlurNode")},
                         [] { return std::make_unique<commands_test::StepNode>(); });
    writeText(path("script.py"), "import cv2\n\ndef main():\n    img = 5\n    r = cv2.GaussianBlur(img, (5, 5), 0)\n");
    prompts.paths = {path("script.py")};
    hk::import_code_to_graph(*graph);
    EXPECT_EQ(graph->all_nodes().size(), 1u) << "the blur is placed; the variable type is not loaded here";
    EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Import Incomplete")});
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("1 node(s) could not be placed")));
    EXPECT_TRUE(prompts.shown[0].text.endsWith(QStringLiteral("line 5: connection from img to cv2.GaussianBlur\n"
                                                              "line 5: arguments of cv2.GaussianBlur: (5, 5), 0")))
        << prompts.shown[0].text.toStdString();
    EXPECT_EQ(status(), QStringLiteral("Code imported from: %1 (1 node(s) not placed, 2 item(s) not carried over)")
                            .arg(path("script.py")));
    EXPECT_TRUE(prompts.asked.empty()) << "an empty graph is imported into without a question";
}

TEST_F(SessionCommandsTest, ImportSaysWhatItDidNotCarryOverOrThatItCarriedEverything)
{
    graph->register_node(nodegraph::NodeType{QStringLiteral("cv2.functions.GaussianBlur"), QStringLiteral("GaussianBlur"),
                                             QStringLiteral("cv2_functions_GaussianBlurNode")},
                         [] { return std::make_unique<commands_test::StepNode>(); });
    // A null `lastLine` marks the script that is carried over completely; its message is then
    // compared in full and not just by its ending.
    struct Case {
        const char* script;
        const char* title;
        const char* lastLine;
    };
    const Case cases[] = {
        {"def main():\n    r = cv2.GaussianBlur()\n    cv2.imshow('r', r)\n", "Import Incomplete",
         "line 3: unknown call cv2.imshow('r', r)"},
        {"def main():\n    r = cv2.GaussianBlur(ksize=3)\n", "Import Incomplete",
         "line 2: arguments of cv2.GaussianBlur: ksize=3"},
        {"def main():\n    r = cv2.GaussianBlur()\n", "Import Successful", nullptr},
    };
    for (const Case& c : cases) {
        // An empty graph is imported into without a question, and clearing the recorded messages
        // lets the title list be compared as a whole for each script.
        graph->clear_session();
        prompts.shown.clear();
        writeText(path("script.py"), c.script);
        prompts.paths = {path("script.py")};
        hk::import_code_to_graph(*graph);
        ASSERT_EQ(prompts.titles(), QStringList{QString::fromLatin1(c.title)}) << c.script;
        if (c.lastLine)
            EXPECT_TRUE(prompts.shown[0].text.endsWith(QString::fromLatin1(c.lastLine))) << prompts.shown[0].text.toStdString();
        else
            EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Code imported from:\n") + path("script.py"));
    }
}

TEST_F(SessionCommandsTest, AFailedImportLeavesTheGraphAsItWas)
{
    chain(2);
    // A snapshot of the whole session, compared at the end, catches a change to any saved part of
    // the graph and not just to the number of nodes.
    const auto before = graph->serialize_session();
    writeText(path("broken.py"), "def main(:\n");
    prompts.paths = {path("broken.py")};
    hk::import_code_to_graph(*graph);
    EXPECT_EQ(status(), QStringLiteral("Import failed"));
    EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Import Failed")});
    EXPECT_EQ(prompts.shown[0].icon, plexora::prompts::Icon::Information);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("Failed to import code to graph:\ninvalid syntax")))
        << prompts.shown[0].text.toStdString();
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("\n\nTraceback (most recent call last):\n")));
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("\nSyntaxError: invalid syntax")));
    // The graph is not empty, so an import that got further would ask before clearing it. No
    // question means the syntax error was found first, before the user could be asked to give
    // anything up.
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(graph->serialize_session(), before);
}

// The real box, closed with a click: a syntax error far into a 27,000-character line shows the
// error and its traceback in the information box, cut so that the box fits on the screen.
TEST_F(SessionCommandsTest, ASyntaxErrorInALongLineShowsErrorAndTracebackInABoxThatFitsTheScreen)
{
    // The line grows to 9 + 6700 * 4 = 26,809 characters, and the closing parenthesis added when
    // writing the file has no partner. The error is therefore found at the far end of the line.
    QByteArray line = "    x = 1";
    for (int i = 0; i < 6700; ++i)
        line += " + 1";
    writeText(path("long.py"), "def main():\n" + line + ")\n");
    prompts.paths = {path("long.py")};
    // The recorder answers the file dialog; the message goes on to Qt's own box.
    std::unique_ptr<plexora::prompts::Handler> qtBoxes = plexora::prompts::setHandler(plexora::prompts::setHandler(nullptr));
    // The recorder calls this while it handles a message, and the box opened here blocks until it
    // is closed. The command thus waits for the user just as it does in the program.
    prompts.whileShown = [&](const plexora::testing::PromptRecorder::Shown& box) {
        qtBoxes->show(&window, {box.icon, box.title, box.text, box.format});
    };
    // What is to be checked is copied into these locals while the box is open, because the box no
    // longer exists when the command returns.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
    QString title;
    QString text;
    int height = 0;
    QTimer closer;
    // The box runs an event loop of its own, and the test's next line is not reached until it
    // closes. A timer still fires inside that loop, so this is where the box can be examined and
    // clicked.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not be up yet at this tick; the timer keeps running and looks again.
        if (!box || !box->isVisible())
            return;
        closer.stop();
        icon = box->icon();
        modal = box->isModal();
        title = box->windowTitle();
        text = box->text();
        // The frame is included, so the title bar counts towards the height that must fit on the
        // screen.
        height = box->frameGeometry().height();
        QAbstractButton* ok = box->buttons().value(0);
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    closer.start(10);
    {
        // The test thread gives up Python's lock, so the command has to take it for itself. The
        // enclosing braces end the release before the checks, when this thread holds the lock
        // again.
        pybind11::gil_scoped_release release; // as a menu command runs
        hk::import_code_to_graph(*graph);
    }
    EXPECT_EQ(title, QStringLiteral("Import Failed"));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_TRUE(modal);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The first four lines are indexed below: heading, error message, blank line and traceback
    // title.
    ASSERT_GE(lines.size(), 4) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Failed to import code to graph:"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("unmatched ')'"))) << "the error's message: " << lines[1].toStdString();
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("Traceback (most recent call last):"));
    EXPECT_TRUE(text.contains(QStringLiteral("\nSyntaxError: unmatched ')'"))) << text.right(400).toStdString();
    // A traceback normally quotes the source line, here nearly 27,000 characters long. The limits
    // of 30 lines and 160 characters per line check that the text was shortened in both
    // directions, while the checks above make sure that the error itself survived.
    EXPECT_LE(lines.size(), 30);
    for (const QString& shown : lines)
        EXPECT_LE(shown.size(), 160) << shown.left(80).toStdString();
    // The height stays 0 if the timer never saw a box, and 0 would also pass the screen check on
    // the next line, so this has to be ruled out first.
    EXPECT_GT(height, 0);
    EXPECT_LE(height, window.screen()->availableGeometry().height());
    EXPECT_EQ(status(), QStringLiteral("Import failed"));
}

} // namespace

namespace {

/// A variable node whose class refuses the stored value "refused", as a class refuses state it
/// cannot hold: importing it fails after the graph was cleared.
class PickyVariable : public nodegraph::BaseNode {
public:
    // Registered under the ids that imported variables use, so the assignment in the script below
    // creates a node of this class.
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("basic.variable"), QStringLiteral("VAR"), QStringLiteral("VAR")};
    }
    PickyVariable() : BaseNode(nodeType())
    {
        add_output(QStringLiteral("out"));
        create_property(QStringLiteral("var_value"), "");
    }
    // The default value is an empty string and passes, so a plain node can be created. Just the
    // value from the script is refused, and the exception reaches the import while it is building
    // the graph.
    void checkRestoredState() const override
    {
        if (get_property(QStringLiteral("var_value")) == nodegraph::PropertyValue("refused"))
            throw std::invalid_argument("this value is refused");
    }
};

TEST_F(SessionCommandsTest, AnImportThatFailsAfterClearingLeavesNodesHistoryAndFileAsTheyWere)
{
    graph->register_node<PickyVariable>();
    std::vector<nodegraph::BaseNode*> nodes = chain(2);
    // Saving sets the current file and marks the history clean. The node added next makes it
    // unclean again, so the state to be restored includes a file, a history and an unsaved change.
    graph->save_session(path("graph.json"));
    nodes.push_back(add(400.0, 0.0)); // an edit since the save
    QUndoStack* history = graph->undo_stack();
    // Count and index are kept separately: the count is the number of steps, the index is how many
    // of them are applied. Restoring one without the other would make the next undo start at the
    // wrong place.
    const int count = history->count();
    const int index = history->index();
    QStringList steps;
    for (int i = 0; i < count; ++i)
        steps << history->text(i);
    // The unclean state is a precondition: without it, the matching check at the end would not
    // show that the mark was restored.
    ASSERT_FALSE(history->isClean());

    writeText(path("refusing.py"), "def main():\n    x = 'refused'\n");
    prompts.paths = {path("refusing.py")};
    // The graph has nodes, so the import asks before clearing them. Yes lets it go on to the point
    // where the variable is refused.
    prompts.replies = {Reply::Yes};
    hk::import_code_to_graph(*graph);
    EXPECT_EQ(status(), QStringLiteral("Import failed"));
    ASSERT_EQ(prompts.asked.size(), 1u) << "the clearing was asked for and done";
    EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Import Failed")});
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("this value is refused"))) << prompts.shown[0].text.toStdString();

    // The very nodes are back (their state with them), with their pipe.
    EXPECT_EQ(graph->all_nodes(), nodes);
    // Pointers are compared, so the pipe must join the original ports; nodes rebuilt from saved
    // data would fail even with equal content.
    EXPECT_EQ(nodes[1]->input_ports()[0]->connected_ports(), std::vector<nodegraph::Port*>{nodes[0]->output_ports()[0]});
    EXPECT_EQ(history->count(), count);
    EXPECT_EQ(history->index(), index);
    QStringList after;
    for (int i = 0; i < history->count(); ++i)
        after << history->text(i);
    EXPECT_EQ(after, steps);
    EXPECT_FALSE(history->isClean());
    EXPECT_EQ(graph->current_session(), path("graph.json"));
    // The last step added the third node, so undoing it goes from 3 to 2. This shows that the
    // restored history still acts on the restored nodes and is not just a list with the right
    // texts.
    history->undo();
    EXPECT_EQ(graph->all_nodes().size(), 2u) << "undo goes on from where it was";
}

} // namespace

namespace {

TEST_F(SessionCommandsTest, OpenAndImportNameTheTypesThatAreNotAvailableInsteadOfPlainSuccess)
{
    // Node "a" has a registered type. "b" and "c" share one missing type and "d" has another, so
    // the message counts 3 nodes but 2 types, naming each type once.
    writeText(path("partial.json"), R"({"nodes": {
        "a": {"type_": "test.steps.StepNode", "name": "kept"},
        "b": {"type_": "gone.pkg.Blur", "name": "blur 1"},
        "c": {"type_": "gone.pkg.Blur", "name": "blur 2"},
        "d": {"type_": "other.Read", "name": "read"}},
      "connections": [{"out": ["a", "out"], "in": ["b", "in"]}]})");
    prompts.paths = {path("partial.json")};
    hk::open_session(*graph);
    EXPECT_EQ(status(), QStringLiteral("Session loaded: 3 nodes of 2 types not available: gone.pkg.Blur, other.Read"));
    // Nodes of missing types are kept in the graph and not dropped, so all four are there after
    // loading.
    EXPECT_EQ(graph->all_nodes().size(), 4u);

    // An import counts only what it brought.
    writeText(path("one.json"), R"({"nodes": {"x": {"type_": "other.Read", "name": "read"}}})");
    prompts.paths = {path("one.json")};
    hk::import_session(*graph);
    // The graph already holds three such nodes from the opened file, yet the message counts just
    // the new one. It also checks the singular wording for one node and one type.
    EXPECT_EQ(status(), QStringLiteral("Session imported: 1 node of 1 type not available: other.Read"));
    prompts.paths = {path("one.json")};
    // The same file now holds a node of a known type. Plain success is reported although four
    // unavailable nodes are still in the graph, since none of them came from this import.
    writeText(path("one.json"), R"({"nodes": {"y": {"type_": "test.steps.StepNode", "name": "fine"}}})");
    hk::import_session(*graph);
    EXPECT_EQ(status(), QStringLiteral("Session imported successfully"));
}

} // namespace
