// The prompt seam: every kind of box reaches the installed handler with what the caller passed,
// a scoped handler puts the previous one back, and the node graph's questions take the same road.

#include "support/graph_prompts.hpp"
#include "support/prompts.hpp"
#include "tests/support/prompt_recorder.hpp"

#include "nodegraph/dialogs.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

using namespace plexora::prompts;
using plexora::testing::PromptRecorder;

// Each call adds one entry to the recorder's list, so an index into it is the call order: 0 is the
// information box and 3 the one built by hand for show().
TEST(Prompts, MessageBoxesReachTheHandlerWithTheirIconTitleAndText)
{
    PromptRecorder recorder;
    // Declared after the recorder, so it is destroyed first: the previous handler is back before
    // the recorder goes. Keep this order in every test here.
    ScopedHandler scope(recorder);
    QWidget parent;
    information(&parent, "Created", "Saved to:\n/x");
    warning(&parent, "Open File", "Failed");
    critical(&parent, "Save Error", "Denied");
    show(&parent, {Icon::None, "Package Info: k", "<h3>k</h3>", Qt::RichText});

    // An ASSERT, because the loop and the checks below index up to 3 and would read past the end
    // of a shorter list.
    ASSERT_EQ(recorder.shown.size(), 4u);
    const Icon icons[] = {Icon::Information, Icon::Warning, Icon::Critical, Icon::None};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(recorder.shown[i].icon, icons[i]) << i;
    EXPECT_EQ(recorder.titles(), QStringList({"Created", "Open File", "Save Error", "Package Info: k"}));
    EXPECT_EQ(recorder.shown[0].text, "Saved to:\n/x");
    // information() is given no format here and must arrive as AutoText; only show() passes one
    // on.
    EXPECT_EQ(recorder.shown[0].format, Qt::AutoText);
    EXPECT_EQ(recorder.shown[3].format, Qt::RichText);
}

TEST(Prompts, QuestionsAnswerInOrderAndFallBackToTheirDefault)
{
    PromptRecorder recorder;
    ScopedHandler scope(recorder);
    // One reply for three questions: the first takes Yes, the other two find the queue empty and
    // get back the default they were asked with, No and then Yes.
    recorder.replies = {Reply::Yes};
    EXPECT_TRUE(askYesNo(nullptr, "Overwrite?", "File already exists"));
    EXPECT_FALSE(askYesNo(nullptr, "Overwrite?", "again"));                      // default No
    EXPECT_TRUE(askYesNo(nullptr, "Close?", "Installing", Reply::Yes));          // default Yes
    ASSERT_EQ(recorder.asked.size(), 3u);
    EXPECT_EQ(recorder.asked[1].defaultReply, Reply::No);
    EXPECT_EQ(recorder.asked[2].defaultReply, Reply::Yes);
}

TEST(Prompts, FileDialogsReturnTheAnswerOrEmptyWhenCancelled)
{
    PromptRecorder recorder;
    ScopedHandler scope(recorder);
    // All three kinds of dialog draw from this one queue, so the paths must stand in the order of
    // the calls below. The fourth call finds it empty and gets an empty string, as a cancelled
    // dialog would give.
    recorder.paths = {"/tmp/a.py", "/tmp/out.json", "/tmp"};
    EXPECT_EQ(openFileName(nullptr, "Open Python File", {}, "Python Files (*.py)"), "/tmp/a.py");
    EXPECT_EQ(saveFileName(nullptr, "Save", "/home"), "/tmp/out.json");
    EXPECT_EQ(existingFolder(nullptr, "Folder"), "/tmp");
    EXPECT_EQ(openFileName(nullptr, "Open again"), QString());
    // The recorder notes a request before it looks for an answer, so the cancelled dialog counts
    // too.
    ASSERT_EQ(recorder.fileRequests.size(), 4u);
    EXPECT_EQ(recorder.fileRequests[0].kind, "open");
    EXPECT_EQ(recorder.fileRequests[0].filter, "Python Files (*.py)");
    EXPECT_EQ(recorder.fileRequests[1].kind, "save");
    EXPECT_EQ(recorder.fileRequests[1].folder, "/home");
    EXPECT_EQ(recorder.fileRequests[2].kind, "folder");
}

TEST(Prompts, AScopedHandlerPutsThePreviousOneBack)
{
    PromptRecorder outer;
    ScopedHandler outerScope(outer);
    {
        PromptRecorder inner;
        ScopedHandler innerScope(inner);
        information(nullptr, "inner", "");
        EXPECT_EQ(inner.shown.size(), 1u);
    }
    // The inner recorder no longer exists here. Had its scope left it installed, this call would
    // reach a destroyed object.
    information(nullptr, "outer", "");
    EXPECT_EQ(outer.titles(), QStringList({"outer"}));
}

TEST(Prompts, TheNodeGraphAsksThroughTheSameHandler)
{
    // Routed before the recorder is installed, so the test also shows that the graph's dialogs
    // reach whichever handler is current when they ask.
    routeGraphDialogs();
    routeGraphDialogs(); // a second call keeps the route
    PromptRecorder recorder;
    ScopedHandler scope(recorder);
    recorder.replies = {Reply::Yes};
    recorder.paths = {"/tmp/session.json"};
    // The graph's dialogs take the text before the title, while askYesNo takes the title first.
    // The checks on asked[0] catch a route that mixes them up.
    EXPECT_TRUE(nodegraph::dialogs().question(nullptr, "Delete all?", "Clear Session"));
    nodegraph::dialogs().message(nullptr, "Nothing selected", "Info");
    EXPECT_EQ(nodegraph::dialogs().openFile(nullptr, "Open Session", "/s", "*.json"), "/tmp/session.json");
    EXPECT_EQ(nodegraph::dialogs().saveFile(nullptr, "Save Session", "/s", "*.json"), QString());

    ASSERT_EQ(recorder.asked.size(), 1u);
    EXPECT_EQ(recorder.asked[0].title, "Clear Session");
    EXPECT_EQ(recorder.asked[0].text, "Delete all?");
    EXPECT_EQ(recorder.asked[0].defaultReply, Reply::No);
    EXPECT_EQ(recorder.titles(), QStringList({"Info"}));
    EXPECT_EQ(recorder.fileRequests.size(), 2u);
    // The scope puts back only the prompt handler; the graph's dialog provider is separate and has
    // to be cleared by hand.
    nodegraph::setDialogProvider(nullptr);
}

// The real box of the default handler: Save, Discard and Cancel clicked, Escape and the box closed.
TEST(Prompts, TheUnsavedChangesBoxAnswersWithTheButtonTheUserPressed)
{
    // Enter expects Save, so Save must be the box's default button. Escape and closing the window
    // must both count as Cancel, never as Discard.
    const struct {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        SaveChoice expected;
    } rows[] = {
        {"Save", [](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::Save), Qt::LeftButton); }, SaveChoice::Save},
        {"Discard", [](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::Discard), Qt::LeftButton); },
         SaveChoice::Discard},
        {"Cancel", [](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::Cancel), Qt::LeftButton); },
         SaveChoice::Cancel},
        {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, SaveChoice::Save},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, SaveChoice::Cancel},
        {"closed", [](QMessageBox& box) { box.close(); }, SaveChoice::Cancel},
    };
    QWidget parent;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString seen;
        // Queued before the question is asked, because askSaveChanges returns only once the box is
        // closed. The timer fires inside the box's own event loop, where the box is the active
        // modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Read before the answer is given, since the answer closes the box.
            seen = box->windowTitle() + "|" + box->text();
            row.answer(*box);
        });
        EXPECT_EQ(askSaveChanges(&parent, QStringLiteral("Quit"), QStringLiteral("Save first?")), row.expected);
        EXPECT_EQ(seen, QStringLiteral("Quit|Save first?"));
    }
}
