// The path pickers: Browse through the dialog provider, the start folder, pushes of changed
// paths only, and failures.

#include "stdblocks_fixture.hpp"

#include "core/stdblocks/dialog_nodes.hpp"

#include "nodegraph/dialogs.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using namespace stdblocks_test;
using plexora::stdblocks::PathDialogNode;

namespace {

/// Answers the file dialogs with a set path and records how they were asked.
class ScriptedDialogs : public nodegraph::DialogProvider {
public:
    // Questions are answered yes and messages dropped without opening a window, so a test never
    // waits for a user.
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    void message(QWidget*, const QString&, const QString&) override {}
    QString openFile(QWidget*, const QString& title, const QString& start, const QString& filter) override
    {
        return answer("openFile", title, start, filter);
    }
    QString saveFile(QWidget*, const QString& title, const QString& start, const QString& filter) override
    {
        return answer("saveFile", title, start, filter);
    }
    QString openFolder(QWidget*, const QString& title, const QString& start) override
    {
        return answer("openFolder", title, start, {});
    }

    // The request is noted before the failure is thrown, so a failing dialog still appears in
    // asked. The four parts are joined with bars, and a folder request has no filter: it reads
    // "openFolder|Select Folder||" when the start is empty too.
    QString answer(const char* kind, const QString& title, const QString& start, const QString& filter)
    {
        asked << QString::fromLatin1(kind) + "|" + title + "|" + start + "|" + filter;
        if (fail)
            throw std::runtime_error("no display");
        return chosen;
    }

    QStringList asked;
    // An empty path stands for a cancelled dialog.
    QString chosen;
    bool fail = false;
};

class DialogNodes : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        auto scripted = std::make_unique<ScriptedDialogs>();
        // The plain pointer has to be taken before the move, which leaves the local variable
        // empty. It lets the tests steer the provider after ownership has passed on.
        dialogs = scripted.get();
        previous = nodegraph::setDialogProvider(std::move(scripted));
    }
    void TearDown() override
    {
        // Puts back the provider that was in place before the test, so that the scripted one does
        // not answer dialogs in later tests. The dialogs pointer must not be used from here on.
        nodegraph::setDialogProvider(std::move(previous));
        BuiltinTest::TearDown();
    }
    PathDialogNode* picker(const char* className)
    {
        return add<PathDialogNode>(QStringLiteral("dialog.") + QString::fromLatin1(className));
    }
    // The cast throws if a value is not a string, so a push of None or another type fails the test
    // instead of being skipped.
    std::vector<std::string> pushed(const Receiver* receiver) const
    {
        std::vector<std::string> values;
        for (std::size_t i = 0; i < receiver->count(); ++i)
            values.push_back(receiver->value(i).cast<std::string>());
        return values;
    }

    // Not owned: the installed provider owns the object, and SetUp sets this pointer anew for each
    // test.
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<nodegraph::DialogProvider> previous;
};

TEST_F(DialogNodes, EachPickerHasItsLinesButtonsAndOutput)
{
    EXPECT_EQ(picker("OpenFileDialog")->widgets(), (QStringList{"filter", "selected_path", "button_row"}));
    EXPECT_EQ(picker("OpenFolderDialog")->widgets(), (QStringList{"selected_path", "button_row"}));
    EXPECT_EQ(picker("SaveFileDialog")->widgets(), (QStringList{"default_name", "filter", "selected_path", "button_row"}));
    PathDialogNode* node = picker("SaveFolderDialog");
    EXPECT_EQ(outputNames(node), (std::vector<QString>{"path"}));
    EXPECT_TRUE(inputNames(node).empty());
    EXPECT_EQ(text(picker("SaveFileDialog"), "filter"), QStringLiteral("All Files (*)"));
    // A new picker has published nothing, not even an empty path.
    EXPECT_EQ(py::len(node->outputValues()), 0u);
}

TEST_F(DialogNodes, BrowsePushesTheChosenPathOnceAndCancelChangesNothing)
{
    PathDialogNode* node = picker("OpenFileDialog");
    Receiver* receiver = addReceiver();
    connect(node, "path", receiver, "in");
    type(node, "filter", "Images (*.png)");
    dialogs->chosen = "/data/a.png";
    node->onBrowseClicked();
    // The third part, the start path, is empty because nothing has been selected yet; the filter
    // is the text typed above.
    EXPECT_EQ(dialogs->asked, QStringList{"openFile|Open File||Images (*.png)"});
    EXPECT_EQ(text(node, "selected_path"), QStringLiteral("/data/a.png"));
    EXPECT_EQ(pushed(receiver), std::vector<std::string>{"/data/a.png"});
    EXPECT_EQ(node->get_property("selected_path"), nodegraph::PropertyValue("/data/a.png"));

    // With no path chosen, Browse acts as if cancelled: the selected path stays and the receiver
    // still holds one value.
    dialogs->chosen.clear();
    node->onBrowseClicked();
    EXPECT_EQ(text(node, "selected_path"), QStringLiteral("/data/a.png"));
    EXPECT_EQ(pushed(receiver).size(), 1u);

    // An emptied filter line falls back to the pattern for all files. The dialog still answers
    // with a cancel, so only the request is of interest here.
    type(node, "filter", "");
    node->onBrowseClicked();
    EXPECT_TRUE(dialogs->asked.last().endsWith("|All Files (*)"));
}

TEST_F(DialogNodes, FolderPickersUseTheFolderDialog)
{
    PathDialogNode* node = picker("OpenFolderDialog");
    dialogs->chosen = "/data/set";
    node->onBrowseClicked();
    EXPECT_EQ(dialogs->asked, QStringList{"openFolder|Select Folder||"});
    // The path is recorded on the node even though no receiver is connected to its output.
    EXPECT_EQ(recorded(node, "path").cast<std::string>(), "/data/set");
}

TEST_F(DialogNodes, OnlyAChangedPathIsPushed)
{
    PathDialogNode* node = picker("SaveFolderDialog");
    Receiver* receiver = addReceiver();
    connect(node, "path", receiver, "in");
    // Nothing has been published before the first refresh, so even the empty path counts as a
    // change and is pushed. The second refresh finds the same path and pushes nothing.
    node->onRefreshClicked();
    node->onRefreshClicked();
    EXPECT_EQ(pushed(receiver), std::vector<std::string>{""});
    // Typing a new path pushes it without a refresh. Typing it again, or asking for an update,
    // adds nothing, so the receiver ends with two values: the empty path and /tmp/out.
    type(node, "selected_path", "/tmp/out");
    type(node, "selected_path", "/tmp/out");
    node->updateOutputValue();
    EXPECT_EQ(pushed(receiver), (std::vector<std::string>{"", "/tmp/out"}));
}

TEST_F(DialogNodes, TheDialogStartsBesideWhatIsSelected)
{
    QTemporaryDir dir;
    // The file is really created on disk, so that the selected path names an existing file when
    // the start folder is worked out.
    QFile file(dir.filePath("image.tif"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    PathDialogNode* node = picker("SaveFileDialog");
    EXPECT_EQ(node->browseStartPath(), QString());
    // With no path selected, the default name is the start, without the spaces around it.
    type(node, "default_name", "  result.png ");
    EXPECT_EQ(node->browseStartPath(), QStringLiteral("result.png"));
    // From here on the selected path decides, although the default name is still filled in. An
    // existing file gives its folder, and an existing folder gives itself.
    type(node, "selected_path", file.fileName());
    EXPECT_EQ(node->browseStartPath(), dir.path());
    type(node, "selected_path", dir.path());
    EXPECT_EQ(node->browseStartPath(), dir.path());
    // A bare name has no folder part to start in, so it comes back as it is.
    type(node, "selected_path", "bare.txt");
    EXPECT_EQ(node->browseStartPath(), QStringLiteral("bare.txt"));
    EXPECT_EQ(picker("OpenFolderDialog")->browseStartPath(), QString());
}

TEST_F(DialogNodes, AFailingDialogIsLoggedWithTheNodeName)
{
    PathDialogNode* node = picker("OpenFileDialog");
    // The provider's exception has to be caught inside onBrowseClicked, since it would otherwise
    // leave the test body. The log line joins the node's name with the exception's text, and no
    // path is published.
    dialogs->fail = true;
    node->onBrowseClicked();
    EXPECT_TRUE(logged("ERROR", "Open File Dialog error: no display"));
    EXPECT_EQ(py::len(node->outputValues()), 0u);
}

} // namespace
