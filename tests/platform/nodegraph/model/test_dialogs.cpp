// Modal dialogs go through a provider that tests can answer.

#include "model_fixture.hpp"

#include "nodegraph/dialogs.hpp"

namespace nodegraph::testing {
namespace {

// Answers the graph's dialogs from a script in place of a user. Questions and messages are noted
// as "title: text", while the file and folder calls derive their result from the start folder and
// are not noted. The test installs this provider, calls the graph's dialog methods, compares
// answers and notes, and then puts the former provider and view factory back.
class ScriptedDialogs : public DialogProvider {
public:
    bool question(QWidget*, const QString& text, const QString& title) override
    {
        asked.append(title + ": " + text);
        return answer;
    }
    void message(QWidget*, const QString& text, const QString& title) override { asked.append(title + ": " + text); }
    QString openFile(QWidget*, const QString&, const QString& start, const QString&) override { return start + "/in.json"; }
    // An empty path is also what Qt's own file dialogs return when the user cancels.
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFolder(QWidget*, const QString&, const QString& start) override { return start + "/folder"; }

    QStringList asked;
    bool answer = true;
};

TEST(Dialogs, GraphDialogsAskTheInstalledProvider)
{
    ViewFactory* views = setViewFactory(nullptr);
    auto scripted = std::make_unique<ScriptedDialogs>();
    // Kept because ownership moves to the provider slot on the next line. The pointer is good only
    // until the former provider is put back.
    ScriptedDialogs* dialogs = scripted.get();
    auto previous = setDialogProvider(std::move(scripted));
    {
        // Lives in a scope of its own so that the graph is gone before the provider and the view
        // factory are switched back.
        NodeGraph graph;
        EXPECT_TRUE(graph.question_dialog(QStringLiteral("Clear?"), QStringLiteral("Session")));
        dialogs->answer = false;
        EXPECT_FALSE(graph.question_dialog(QStringLiteral("Really?"), QStringLiteral("Session")));
        graph.message_dialog(QStringLiteral("Saved"), QStringLiteral("Info"));
        EXPECT_EQ(graph.load_dialog(QStringLiteral("/tmp")), QStringLiteral("/tmp/in.json"));
        EXPECT_EQ(graph.save_dialog(QStringLiteral("/tmp")), QString());
        EXPECT_EQ(nodegraph::dialogs().openFolder(nullptr, QStringLiteral("Pick"), QStringLiteral("/tmp")),
                  QStringLiteral("/tmp/folder"));
        EXPECT_EQ(dialogs->asked, (QStringList{"Session: Clear?", "Session: Really?", "Info: Saved"}));
    }
    setDialogProvider(std::move(previous));
    setViewFactory(views);
}

} // namespace
} // namespace nodegraph::testing
