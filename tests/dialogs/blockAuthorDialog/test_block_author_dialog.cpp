// The create-node dialog driven through its widgets: construction in both modes, Test, Create,
// Create & Add and Open Python File against a fake editor window, with every box answered by a
// prompt recorder and every file written into a temporary extension root.

#include "blockAuthorDialog/block_author_dialog.hpp"
#include "blockAuthorDialog/python_source.hpp"
#include "code_editor/code_view_editor.hpp"
#include "tests/support/prompt_recorder.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <stdexcept>

using namespace plexora::authoring;
using plexora::prompts::Icon;
using plexora::prompts::Reply;
using plexora::prompts::ScopedHandler;
using plexora::testing::PromptRecorder;

namespace {

/// The editor window as the dialog sees it: a temporary extension root, a reload that records its
/// calls (or fails), and a canvas that places a node or not.
class FakeWindow : public QWidget, public CustomNodeHost {
public:
    QString root;
    int reloads = 0;
    // When not empty, the reload throws this text. The call is counted first, so a failed reload
    // still raises the counter.
    QString reloadFailure;
    bool placeNodes = true;
    QList<QPair<QString, QString>> placements;

    QString extensionRoot() const override { return root; }
    QStringList reloadCustomNodes() override
    {
        ++reloads;
        if (!reloadFailure.isEmpty())
            throw std::runtime_error(reloadFailure.toStdString());
        return {QStringLiteral("custom.nodes.x.CustomNode_x_None_x")};
    }
    bool addCustomNodeToCanvas(const QString& moduleStem, const QString& functionName) override
    {
        // Recorded before answering, so a refused placement can be checked for its arguments just
        // like a successful one.
        placements.append({moduleStem, functionName});
        return placeNodes;
    }
};

// Returns the raw bytes, so line endings are compared as written. A file that cannot be opened
// gives the same empty result as an empty file; tests that need the difference ask
// QFileInfo::exists.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first. The file closes when the function returns, so the bytes are on
// disk before a dialog reads them. A failed ASSERT here ends only this helper, not the calling
// test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class BlockAuthorDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        window.root = temp.filePath(QStringLiteral("ext"));
        // Only the root is created. The customNodes folder below it is left out on purpose,
        // because several tests check that an action that saves nothing does not create it.
        QDir().mkpath(window.root);
    }

    QString customNodes() const { return window.root + QStringLiteral("/customNodes"); }

    QTemporaryDir temp;
    FakeWindow window;
    PromptRecorder prompts;
    // Must stay below the recorder: members are built in order and destroyed in reverse, so the
    // recorder outlives the handler made from it.
    ScopedHandler scope{prompts};
};

// Two functions, so the tests can tell that the first one, blur_edges, names the file and the
// placed node while both are counted.
const QString kTwoFunctions = QStringLiteral(
    "import numpy as np\n\ndef blur_edges(image, size=3):\n    return image\n\n"
    "def add_border(image):\n    return image\n");

} // namespace

TEST_F(BlockAuthorDialogTest, CreateModeShowsTheTemplateAndARightAlignedButtonRow)
{
    BlockAuthorDialog dialog(&window);
    EXPECT_EQ(dialog.windowTitle(), "Create Custom Node");
    EXPECT_EQ(dialog.minimumSize(), QSize(720, 560));
    EXPECT_EQ(dialog.editor()->toPlainText(), DEFAULT_CUSTOM_NODE_TEMPLATE);
    // The two lengths pin the template and the instructions: an edit that changes either length
    // fails here until the number is updated.
    EXPECT_EQ(DEFAULT_CUSTOM_NODE_TEMPLATE.size(), 214);
    EXPECT_EQ(INSTRUCTIONS_HTML.size(), 489);
    EXPECT_EQ(dialog.headerLabel()->text(),
              "Edit the Python function below. It will be saved to <code>" + customNodes() + "</code>.");
    EXPECT_TRUE(dialog.statusLabel()->text().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(customNodes())) << "opening the dialog creates no folder";

    auto* row = qobject_cast<QHBoxLayout*>(dialog.openButton()->parentWidget()->layout());
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr) << "a stretch pushes the buttons right";
    QStringList labels;
    // Item 0 is the stretch, so the buttons start at index 1.
    for (int i = 1; i < row->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(row->itemAt(i)->widget());
        ASSERT_NE(button, nullptr);
        labels << button->text();
        // Qt makes push buttons in a dialog auto-default, which lets Enter click one of them. Both
        // flags must be off so that Enter triggers no save.
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        EXPECT_GE(button->minimumHeight(), 28);
    }
    // The doubled ampersand is Qt's escape for a literal one. text() returns it still escaped,
    // while the screen shows "Create & Add".
    EXPECT_EQ(labels, QStringList({"Open Python File", "Test", "Create", "Create && Add", "Cancel"}));
    EXPECT_EQ(dialog.createButton()->toolTip(), "Save to customNodes/ and refresh the Custom Nodes list only.");
    EXPECT_EQ(dialog.createAndAddButton()->toolTip(),
              "Save, refresh Custom Nodes, and place the first new node on the canvas.");
}

TEST_F(BlockAuthorDialogTest, EditModeLoadsTheFileOrKeepsTheTemplateWhenItCannotBeRead)
{
    const QString good = temp.filePath(QStringLiteral("good.py"));
    // Windows line endings on disk; the editor is expected to show plain \n further down.
    writeBytes(good, "def good(x):\r\n    return x\r\n");
    const QString latin1 = temp.filePath(QStringLiteral("latin.py"));
    // The byte E9 followed by "(" is not valid UTF-8, so this file exists and opens but cannot be
    // decoded.
    writeBytes(latin1, "def caf\xe9():\n    pass\n");
    {
        BlockAuthorDialog dialog(&window, good);
        EXPECT_EQ(dialog.windowTitle(), "Edit Custom Node");
        EXPECT_EQ(dialog.createButton()->text(), "Save");
        EXPECT_EQ(dialog.createAndAddButton()->text(), "Save && Add");
        EXPECT_EQ(dialog.editor()->toPlainText(), "def good(x):\n    return x\n");
        EXPECT_EQ(dialog.statusLabel()->text(), "Editing: good.py");
        EXPECT_EQ(dialog.openedBasename(), "good.py");
    }
    EXPECT_TRUE(prompts.shown.empty());

    // Two different failures, a missing file and an undecodable one, must end the same way: one
    // warning, the template in the editor and no opened name. The edit title and the requested
    // source path are kept all the same.
    for (const QString& path : {temp.filePath(QStringLiteral("missing.py")), latin1}) {
        prompts.shown.clear();
        BlockAuthorDialog dialog(&window, path);
        ASSERT_EQ(prompts.shown.size(), 1u) << path.toStdString();
        EXPECT_EQ(prompts.shown[0].icon, Icon::Warning);
        EXPECT_EQ(prompts.shown[0].title, "Open File");
        EXPECT_TRUE(prompts.shown[0].text.startsWith("Failed to open file:\n"));
        // Only checks that some reason follows the fixed first line, since its wording differs
        // between the two failures.
        EXPECT_GT(prompts.shown[0].text.size(), QString("Failed to open file:\n").size());
        EXPECT_EQ(dialog.windowTitle(), "Edit Custom Node");
        EXPECT_EQ(dialog.editor()->toPlainText(), DEFAULT_CUSTOM_NODE_TEMPLATE);
        EXPECT_TRUE(dialog.statusLabel()->text().isEmpty());
        EXPECT_TRUE(dialog.openedBasename().isEmpty());
        EXPECT_EQ(dialog.sourcePath(), path);
    }
}

TEST_F(BlockAuthorDialogTest, WithoutAWindowTheFolderIsTheOneBesideTheModule)
{
    QWidget plainParent; // a parent that is no editor window counts as none
    // Each dialog is deleted inside the loop while plainParent is still alive. Deleting a child
    // takes it off its parent's list, so the parent does not delete it a second time.
    for (BlockAuthorDialog* dialog : {new BlockAuthorDialog(), new BlockAuthorDialog(&plainParent)}) {
        // Only the end of the path is compared, because the part before it depends on where the
        // module is installed.
        EXPECT_TRUE(dialog->customNodesDir().endsWith("/orvane_ext_plexora/customNodes"))
            << dialog->customNodesDir().toStdString();
        EXPECT_TRUE(dialog->headerLabel()->text().contains(dialog->customNodesDir()));
        delete dialog;
    }
}

TEST_F(BlockAuthorDialogTest, TestReportsEmptyTextSyntaxErrorsAndTheFunctionsFound)
{
    struct Case {
        QString code;
        Icon icon;
        QString title;
        // A prefix is enough: after a syntax error the box goes on with the position and a
        // traceback.
        QString textStart;
        QString status;
    };
    const QString noFunction = "No top-level function or `@staticmethod` in a class found.\n"
                               "Define at least one `def myfunc(...):` or a `@staticmethod` inside a class.";
    // The cases run from blank text through a syntax error and a class with only an instance
    // method to texts with usable functions. The last one calls os.remove on a path that does not
    // exist; running it would raise, so its success shows that Test compiles the text without
    // executing it.
    const std::vector<Case> cases = {
        {" \n\n  \t", Icon::Information, "Test", "Editor is empty.", ""},
        {"x = 1\ny = 2\ndef f(:\n", Icon::Critical, "Syntax Error", "Code contains errors:\ninvalid syntax",
         "Test failed: syntax error"},
        {"class OnlyMethods:\n    def run(self):\n        pass\n", Icon::Information, "Test", noFunction,
         "Test succeeded: no function found"},
        {kTwoFunctions, Icon::Information, "Test",
         "Test succeeded. Found 2 function(s)/staticmethod(s).\nFirst: blur_edges", "Test succeeded"},
        {"import os\nos.remove('/nonexistent-plexora-marker')\ndef f():\n    pass\n", Icon::Information, "Test",
         "Test succeeded. Found 1 function(s)/staticmethod(s).\nFirst: f", "Test succeeded"},
    };
    for (const Case& c : cases) {
        // The recorder belongs to the fixture and keeps collecting, so it is emptied for each
        // case; the new dialog gives each case an empty status line.
        prompts.shown.clear();
        BlockAuthorDialog dialog(&window);
        dialog.editor()->setPlainText(c.code);
        dialog.testButton()->click();
        ASSERT_EQ(prompts.shown.size(), 1u) << c.code.toStdString();
        EXPECT_EQ(prompts.shown[0].icon, c.icon) << c.code.toStdString();
        EXPECT_EQ(prompts.shown[0].title, c.title);
        EXPECT_TRUE(prompts.shown[0].text.startsWith(c.textStart)) << prompts.shown[0].text.toStdString();
        EXPECT_EQ(dialog.statusLabel()->text(), c.status);
        if (c.icon == Icon::Critical) {
            EXPECT_TRUE(prompts.shown[0].text.contains("\n\nTraceback:\n"));
        }
        EXPECT_FALSE(QFileInfo::exists(customNodes())) << "Test writes nothing";
        EXPECT_EQ(window.reloads, 0);
    }
    // The syntax error's message names the source and the line.
    BlockAuthorDialog dialog(&window);
    dialog.editor()->setPlainText("x = 1\ny = 2\ndef f(:\n");
    prompts.shown.clear();
    dialog.testButton()->click();
    const QString text = prompts.shown.at(0).text;
    EXPECT_TRUE(text.startsWith("Code contains errors:\ninvalid syntax (<string>, line 3)\n\nTraceback:\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("SyntaxError: invalid syntax\n")) << "the interpreter's formatted error closes the text";
}

TEST_F(BlockAuthorDialogTest, CreateWritesTheTemplateAndASecondDialogAsksBeforeOverwriting)
{
    // The file is named after the first function in the text; the template defines customNode.
    const QString target = customNodes() + "/customNode.py";
    {
        BlockAuthorDialog dialog(&window);
        dialog.createButton()->click();
        EXPECT_EQ(readBytes(target), DEFAULT_CUSTOM_NODE_TEMPLATE.toUtf8());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(window.reloads, 1);
        EXPECT_EQ(prompts.titles(), QStringList({"Created"}));
        EXPECT_EQ(prompts.shown[0].text, "Saved to:\n" + target + "\n\nCustom Nodes list refreshed.");
        EXPECT_EQ(dialog.statusLabel()->text(), "Saved and refreshed Custom Nodes: customNode.py");
        ASSERT_TRUE(dialog.lastSave());
        EXPECT_EQ(dialog.lastSave()->path, target);
        EXPECT_EQ(dialog.lastSave()->moduleStem, "customNode");
        EXPECT_EQ(dialog.lastSave()->functions, QStringList({"customNode"}));
    }
    prompts.shown.clear();
    BlockAuthorDialog second(&window);
    second.editor()->setPlainText("def customNode(x):\n    return x * 2\n");
    // Puts "Test succeeded" in the status line as a marker. The refused overwrite below must leave
    // it standing, which an empty status could not show.
    second.testButton()->click();
    prompts.shown.clear();
    // A No must change nothing: the old bytes stay, no box follows, no save is recorded and the
    // dialog is not accepted. The same dialog can then try again with Yes.
    prompts.replies = {Reply::No};
    second.createButton()->click();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Overwrite?");
    EXPECT_EQ(prompts.asked[0].text, "File already exists:\n" + target + "\nOverwrite?");
    EXPECT_EQ(readBytes(target), DEFAULT_CUSTOM_NODE_TEMPLATE.toUtf8());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(second.statusLabel()->text(), "Test succeeded");
    EXPECT_NE(second.result(), QDialog::Accepted);
    EXPECT_FALSE(second.lastSave());

    prompts.replies = {Reply::Yes};
    second.createButton()->click();
    EXPECT_EQ(readBytes(target), QByteArray("def customNode(x):\n    return x * 2\n"));
    EXPECT_EQ(second.result(), QDialog::Accepted);
}

TEST_F(BlockAuthorDialogTest, CreateAndAddPlacesTheFirstFunctionOrSaysToDragIt)
{
    for (const bool placed : {true, false}) {
        // Without this the second pass would find blur_edges.py from the first one and stop at the
        // overwrite question.
        QDir(customNodes()).removeRecursively();
        prompts.shown.clear();
        window.placements.clear();
        window.placeNodes = placed;
        BlockAuthorDialog dialog(&window);
        dialog.editor()->setPlainText(kTwoFunctions);
        dialog.createAndAddButton()->click();

        const QString target = customNodes() + "/blur_edges.py";
        EXPECT_EQ(readBytes(target), kTwoFunctions.toUtf8());
        ASSERT_EQ(window.placements.size(), 1);
        // The module stem and the function name are equal here because the file took its name from
        // the first function.
        EXPECT_EQ(window.placements[0], qMakePair(QString("blur_edges"), QString("blur_edges")));
        ASSERT_EQ(prompts.shown.size(), 1u);
        if (placed) {
            EXPECT_EQ(prompts.shown[0].title, "Created & Added");
            EXPECT_EQ(prompts.shown[0].text,
                      "Saved to:\n" + target + "\n\nNode \u201cblur_edges\u201d added to the canvas.");
            EXPECT_EQ(dialog.statusLabel()->text(), "Created and added to canvas: blur_edges");
        } else {
            EXPECT_EQ(prompts.shown[0].icon, Icon::Warning);
            EXPECT_EQ(prompts.shown[0].title, "Created");
            EXPECT_TRUE(prompts.shown[0].text.endsWith("Drag it from the node explorer instead."));
            EXPECT_EQ(dialog.statusLabel()->text(), "Created, but could not add node to canvas automatically.");
        }
        // Accepted in both passes: a node that could not be placed is only a warning, since the
        // file is saved and the list refreshed.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(BlockAuthorDialogTest, SaveStopsWithItsOwnMessages)
{
    struct Case {
        QString code;
        QString title;
        QString textStart;
    };
    // Each text stops at a different gate: nothing to save, text that does not compile, and text
    // that compiles but offers no function to wrap. All three gates come before the folder is
    // created and before the reload.
    const std::vector<Case> cases = {
        {"\n\n", "Create Node", "Editor is empty."},
        {"def f(:\n", "Syntax Error", "Cannot save: code has syntax errors:\n"},
        {"class A:\n    def m(self):\n        pass\n", "Create Node",
         "No top-level function or `@staticmethod` found to wrap as a node."},
    };
    for (const Case& c : cases) {
        prompts.shown.clear();
        BlockAuthorDialog dialog(&window);
        dialog.editor()->setPlainText(c.code);
        dialog.createButton()->click();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].title, c.title);
        EXPECT_TRUE(prompts.shown[0].text.startsWith(c.textStart)) << prompts.shown[0].text.toStdString();
        EXPECT_TRUE(dialog.statusLabel()->text().isEmpty()) << "a stopped save leaves the status line";
        EXPECT_FALSE(QFileInfo::exists(customNodes()));
        EXPECT_EQ(window.reloads, 0);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(BlockAuthorDialogTest, EditModeWritesBackInPlaceOrCopiesIntoTheFolder)
{
    const QString inside = customNodes() + "/mine.py";
    writeBytes(inside, "def mine():\n    return 1\n");
    {
        // cleanPath folds the detour away, so the dialog gets the same path as `inside`. The
        // target is then the edited file itself, which is why an existing file raises no overwrite
        // question.
        BlockAuthorDialog dialog(&window, QDir::cleanPath(customNodes() + "/../customNodes/mine.py"));
        dialog.editor()->setPlainText("def mine():\n    return 2\n");
        dialog.createButton()->click();
        EXPECT_TRUE(prompts.asked.empty()) << "the edited file is saved without asking";
        EXPECT_EQ(readBytes(inside), QByteArray("def mine():\n    return 2\n"));
    }
    const QString outside = temp.filePath("elsewhere/tool.py");
    writeBytes(outside, "def renamed_later():\n    return 1\n");
    BlockAuthorDialog dialog(&window, outside);
    // The function gets a name that matches neither the file nor the old function, so the target
    // shows which name wins: tool.py from the opened path, not other_name.py. The file outside the
    // folder is only the source and keeps its old text.
    dialog.editor()->setPlainText("def other_name():\n    return 3\n");
    dialog.createButton()->click();
    EXPECT_EQ(readBytes(customNodes() + "/tool.py"), QByteArray("def other_name():\n    return 3\n"))
        << "the opened file's name is kept even after the function was renamed";
    EXPECT_EQ(readBytes(outside), QByteArray("def renamed_later():\n    return 1\n"));
}

TEST_F(BlockAuthorDialogTest, OpenPythonFileLoadsAnyTextFileAndNamesTheNextSave)
{
    const QString notes = temp.filePath("notes.txt");
    writeBytes(notes, "def from_notes():\n    return 0\n");
    const QString broken = temp.filePath("broken.py");
    // FF cannot begin a UTF-8 sequence, so loading this file fails in decoding, not in opening.
    writeBytes(broken, "\xff\xfe\x00");

    BlockAuthorDialog dialog(&window);
    // The recorder hands out a queued path for a file request. This one is used up by the first
    // click, so the second click, with nothing queued, acts as a cancel.
    prompts.paths = {broken};
    dialog.openButton()->click();
    EXPECT_EQ(prompts.titles(), QStringList({"Open File"}));
    EXPECT_EQ(dialog.editor()->toPlainText(), DEFAULT_CUSTOM_NODE_TEMPLATE);
    EXPECT_TRUE(dialog.statusLabel()->text().isEmpty());
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(prompts.fileRequests[0].caption, "Open Python File");
    EXPECT_EQ(prompts.fileRequests[0].filter, "Python Files (*.py);;All Files (*)");

    dialog.openButton()->click(); // cancelled: nothing changes
    EXPECT_EQ(dialog.editor()->toPlainText(), DEFAULT_CUSTOM_NODE_TEMPLATE);

    prompts.shown.clear();
    prompts.paths = {notes};
    dialog.openButton()->click();
    EXPECT_EQ(dialog.statusLabel()->text(), "Loaded: notes.txt");
    EXPECT_EQ(dialog.windowTitle(), "Create Custom Node") << "opening a file never switches to edit mode";
    // The opened file's whole name is kept, extension included: the save goes to notes.txt, not
    // from_notes.py. The save itself succeeds, and the box adds that such a name is not loaded.
    dialog.createButton()->click();
    EXPECT_EQ(readBytes(customNodes() + "/notes.txt"), QByteArray("def from_notes():\n    return 0\n"));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Created");
    EXPECT_TRUE(prompts.shown[0].text.contains("will not be loaded as a custom node source"))
        << "the user learns that this name gives no node";
}

TEST_F(BlockAuthorDialogTest, ARefreshFailureKeepsTheFileAndTheDialogOpen)
{
    // The fake throws this from the reload, which comes after the file is written; the file
    // therefore exists although the run failed.
    window.reloadFailure = "loader exploded";
    BlockAuthorDialog dialog(&window);
    dialog.createButton()->click();
    const QString target = customNodes() + "/customNode.py";
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(dialog.statusLabel()->text(), "Saved, but failed to refresh nodes: loader exploded");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Refresh");
    EXPECT_EQ(prompts.shown[0].text,
              "Saved to:\n" + target + "\n\nBut refreshing the Custom Nodes list failed:\nloader exploded");
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    prompts.shown.clear();
    dialog.createAndAddButton()->click(); // edit of the same name: asks, the default No stops
    // With Yes queued the second click passes the overwrite question and reaches the failing
    // reload, so just one box is shown for the two clicks.
    prompts.replies = {Reply::Yes};
    dialog.createAndAddButton()->click();
    EXPECT_EQ(prompts.titles(), QStringList({"Refresh"}));
    EXPECT_EQ(dialog.statusLabel()->text(), "Saved, but failed to refresh nodes: loader exploded")
        << "Create & Add reports a refresh failure only in its box";
    // Placement comes after a successful reload, so the canvas is not asked when the reload fails.
    EXPECT_TRUE(window.placements.isEmpty());
}

TEST_F(BlockAuthorDialogTest, AWriteFailureIsReportedAndNothingIsRecorded)
{
    QDir().mkpath(customNodes() + "/customNode.py"); // a folder where the file should go
    BlockAuthorDialog dialog(&window);
    // The folder already exists under the target's name, so the overwrite question comes first.
    // Yes is needed to get as far as the failing write.
    prompts.replies = {Reply::Yes};
    dialog.createButton()->click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].icon, Icon::Critical);
    EXPECT_EQ(prompts.shown[0].title, "Save Error");
    EXPECT_TRUE(prompts.shown[0].text.startsWith("Failed to write file:\n"));
    EXPECT_FALSE(dialog.lastSave());
    EXPECT_EQ(window.reloads, 0);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(BlockAuthorDialogTest, ANameOfAModuleShippedInTheFolderIsRefused)
{
    // A module in two forms: a Python file and a compiled file with the same stem.
    writeBytes(customNodes() + "/rodMaskTools.py", "def shipped():\n    pass\n");
    writeBytes(customNodes() + "/rodMaskTools.cpython-311-x86_64-linux-gnu.so", "binary");
    // The second name, __init__, is refused although the folder holds no such file.
    for (const QString& code : {QStringLiteral("def rodMaskTools(x):\n    return x\n"),
                                QStringLiteral("def __init__():\n    pass\n")}) {
        prompts.shown.clear();
        BlockAuthorDialog dialog(&window);
        dialog.editor()->setPlainText(code);
        dialog.createButton()->click();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].title, "Create Node");
        EXPECT_TRUE(prompts.shown[0].text.contains("ships in the custom node folder"));
        // The refusal comes before the overwrite question, so the user has no way to answer Yes
        // and replace the module.
        EXPECT_TRUE(prompts.asked.empty());
        EXPECT_EQ(window.reloads, 0);
    }
    EXPECT_EQ(readBytes(customNodes() + "/rodMaskTools.py"), QByteArray("def shipped():\n    pass\n"));
    EXPECT_FALSE(QFileInfo::exists(customNodes() + "/__init__.py"));
}

TEST(PythonSource, ExtractsTopLevelFunctionsAndStaticMethodsInSourceOrder)
{
    // Six functions of different kinds. Plain, async and static ones count, the dotted form of the
    // decorator included; delta is a class method and epsilon an instance method, so both are left
    // out.
    const QString sample = "def alpha(x):\n    return x\n\nasync def beta(x):\n    return x\n\n"
                           "class Tools:\n    @staticmethod\n    def gamma(x):\n        return x\n"
                           "    @classmethod\n    def delta(cls, x):\n        return x\n"
                           "    def epsilon(self, x):\n        return x\n"
                           "    @builtins.staticmethod\n    def zeta(x):\n        return x\n";
    EXPECT_EQ(extractFunctionNames(sample), QStringList({"alpha", "beta", "gamma", "zeta"}));
    EXPECT_EQ(extractFunctionNames(DEFAULT_CUSTOM_NODE_TEMPLATE), QStringList({"customNode"}));
    // A text that does not parse gives an empty list instead of an exception. compileCheck works
    // the other way round: an empty result means that the text compiles.
    EXPECT_TRUE(extractFunctionNames("def broken(:").isEmpty());
    EXPECT_FALSE(compileCheck(sample));

    // Python rejects NUL bytes with SyntaxError or ValueError depending on its patch level: the
    // compile check reports either, so Test and Save never pass such a text on.
    const auto nul = compileCheck(QStringLiteral("def f():\n    return '\0'\n"));
    ASSERT_TRUE(nul);
    EXPECT_FALSE(nul->message.isEmpty());
    // "Error: " is the shared ending of both exception names, so the check holds for SyntaxError
    // and ValueError alike.
    EXPECT_TRUE(nul->traceback.contains("Error: " + nul->message)) << nul->traceback.toStdString();
}
