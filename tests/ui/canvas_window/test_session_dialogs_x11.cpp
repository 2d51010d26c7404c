// Saving and opening a session through the real file dialogs and questions, answered with the
// keyboard and the mouse as a user answers them: a name typed without its ending is saved with the
// ending of the dialog's type, so the Open dialog lists it; each answer to each question does what
// its button says.

#include "dialog_answers.hpp"
#include "shown_window_fixture.hpp"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace window_test {
namespace {

class SessionDialogTest : public ShownWindowTest {
protected:
    QString inHome(const QString& name) const { return QDir(home->path()).filePath(name); }
    /// The names the file dialog's list offers (others of the folder show greyed, if at all).
    static QStringList listedNames(QDialog& dialog)
    {
        QStringList names;
        for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
            if (!view->isVisible() || !view->model())
                continue;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                const QModelIndex entry = view->model()->index(row, 0, root);
                if (entry.flags().testFlag(Qt::ItemIsEnabled))
                    names << entry.data().toString();
            }
        }
        return names;
    }
    QStringList nodeNames() const
    {
        QStringList names;
        for (const nodegraph::BaseNode* node : graph->all_nodes())
            names << node->name();
        names.sort();
        return names;
    }
};

struct TypedName {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    const char* typed;
    const char* written; ///< the file in the folder afterwards
};

TEST_F(SessionDialogTest, ANameTypedWithoutItsEndingGetsTheEndingOfTheDialogsType)
{
    addNode("basic.print.Print", QPointF(0, 0), QStringLiteral("first"));
    const TypedName cases[] = {
        {"Save As, a bare name", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S, "s1", "s1.json"},
        {"Save As, the ending typed", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S, "s2.json", "s2.json"},
        {"Save As, another ending is the user's", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S, "s3.graph",
         "s3.graph"},
        {"Export Code, a bare name", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_E, "run", "run.py"},
    };
    for (const TypedName& row : cases) {
        SCOPED_TRACE(row.name);
        focusCanvas();
        DialogAnswers answers;
        answers.expect("QFileDialog", DialogAnswers::type(QString::fromLatin1(row.typed)));
        if (row.key == Qt::Key_E)
            answers.expect("QMessageBox", DialogAnswers::key(Qt::Key_Return)); // "Export Successful"
        press(row.key, row.modifiers);
        pump(50);
        EXPECT_TRUE(answers.done());
        EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(", ").toStdString();
        EXPECT_TRUE(QFileInfo::exists(inHome(QString::fromLatin1(row.written))));
        if (QString::fromLatin1(row.written) != QString::fromLatin1(row.typed)) {
            EXPECT_FALSE(QFileInfo::exists(inHome(QString::fromLatin1(row.typed))));
        }
    }
    EXPECT_EQ(QFileInfo(graph->current_session()).fileName(), QStringLiteral("s3.graph"));

    // The session saved under the bare name is listed by Open and opens.
    graph->clear_session();
    addNode("basic.print.Print", QPointF(0, 0), QStringLiteral("second"));
    graph->save_session(inHome(QStringLiteral("s3.graph"))); // nothing unsaved: Open asks nothing first
    QStringList listed;
    DialogAnswers answers;
    answers.expect("QFileDialog", [&](QDialog& dialog) {
        // The dialog reads its folder in the background.
        if (QTest::qWaitFor([&] { return listedNames(dialog).contains(QStringLiteral("s1.json")); }, 5000))
            listed = listedNames(dialog);
        DialogAnswers::type(QStringLiteral("s1.json"))(dialog);
    });
    focusCanvas();
    press(Qt::Key_O, Qt::ControlModifier);
    pump(50);
    EXPECT_TRUE(answers.done());
    EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(", ").toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("s1.json"))) << listed.join(", ").toStdString();
    EXPECT_EQ(status(), QStringLiteral("Session loaded successfully"));
    EXPECT_EQ(nodeNames(), QStringList{QStringLiteral("first")});
}

// One gesture, the answers given in its dialogs, and what the user then has.
struct AnswerCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    bool changedFirst; ///< a node added first, so that Open asks about unsaved changes
    std::vector<std::pair<const char*, DialogAnswers::Answer>> answers;
    const char* status;
    const char* nodes; ///< the node names afterwards (numbers dropped), sorted, joined with ","
    const char* files; ///< the session files in the folder afterwards, joined with ","
};

TEST_F(SessionDialogTest, EachAnswerInTheSessionDialogsDoesWhatItSays)
{
    using A = DialogAnswers;
    addNode("basic.print.Print", QPointF(0, 0), QStringLiteral("kept"));
    graph->save_session(inHome(QStringLiteral("kept.json")));
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const AnswerCase cases[] = {
        {"Save As, Escape in the file dialog", ctrlShift, Qt::Key_S, false, {{"QFileDialog", A::key(Qt::Key_Escape)}},
         "Save session cancelled", "kept", "kept.json"},
        {"Save As, the Cancel button", ctrlShift, Qt::Key_S, false, {{"QFileDialog", A::click("Cancel")}},
         "Save session cancelled", "kept", "kept.json"},
        {"Save As, a new name", ctrlShift, Qt::Key_S, false, {{"QFileDialog", A::type("copy")}},
         "Session saved successfully", "kept", "copy.json,kept.json"},
        {"Save As over an existing file, No, then Escape", ctrlShift, Qt::Key_S, false,
         {{"QFileDialog", A::type("kept")}, {"QMessageBox", A::click("No")}, {"QFileDialog", A::key(Qt::Key_Escape)}},
         "Save session cancelled", "kept", "copy.json,kept.json"},
        {"Save to the current file, its message closed with Return", Qt::ControlModifier, Qt::Key_S, false,
         {{"QMessageBox", A::key(Qt::Key_Return)}}, "Session saved successfully", "kept", "copy.json,kept.json"},
        {"Open, Escape in the file dialog", Qt::ControlModifier, Qt::Key_O, false,
         {{"QFileDialog", A::key(Qt::Key_Escape)}}, "Open session cancelled", "kept", "copy.json,kept.json"},
        {"Open with changes, Cancel", Qt::ControlModifier, Qt::Key_O, true, {{"QMessageBox", A::click("Cancel")}},
         "Open session cancelled", "added,kept", "copy.json,kept.json"},
        {"Open with changes, Escape", Qt::ControlModifier, Qt::Key_O, true, {{"QMessageBox", A::key(Qt::Key_Escape)}},
         "Open session cancelled", "added,added,kept", "copy.json,kept.json"},
        {"Open with changes, Discard, then a file", Qt::ControlModifier, Qt::Key_O, true,
         {{"QMessageBox", A::click("Discard")}, {"QFileDialog", A::type("kept.json")}},
         "Session loaded successfully", "kept", "copy.json,kept.json"},
        // The session is kept.json by now: Save writes the added node there before the file opens.
        {"Open with changes, Save, then a file", Qt::ControlModifier, Qt::Key_O, true,
         {{"QMessageBox", A::click("Save")}, {"QFileDialog", A::type("kept.json")}},
         "Session loaded successfully", "added,kept", "copy.json,kept.json"},
        {"Open with changes, Save, then Escape in the file dialog", Qt::ControlModifier, Qt::Key_O, true,
         {{"QMessageBox", A::click("Save")}, {"QFileDialog", A::key(Qt::Key_Escape)}},
         "Open session cancelled", "added,added,kept", "copy.json,kept.json"},
    };
    for (const AnswerCase& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.changedFirst)
            addNode("basic.print.Print", QPointF(300, 0), QStringLiteral("added"));
        focusCanvas();
        DialogAnswers answers;
        for (const auto& [kind, answer] : row.answers)
            answers.expect(kind, answer);
        press(row.key, row.modifiers);
        pump(50);
        EXPECT_TRUE(answers.done()) << "answered: " << answers.answered.join(", ").toStdString();
        EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(", ").toStdString();
        EXPECT_EQ(status(), QString::fromLatin1(row.status));
        QStringList names;
        for (const nodegraph::BaseNode* node : graph->all_nodes())
            names << node->name().section(u' ', 0, 0);
        names.sort();
        EXPECT_EQ(names.join(u','), QString::fromLatin1(row.nodes));
        EXPECT_EQ(QDir(home->path()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name).join(u','),
                  QString::fromLatin1(row.files));
    }
}

} // namespace
} // namespace window_test
