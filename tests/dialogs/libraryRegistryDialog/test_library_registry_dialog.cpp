// The package manager dialog driven through its widgets on a temporary settings file: loading,
// the package list and its actions, the JSON editor and the tab switch, saving, adding a package
// (with the wizard's result given by a test subclass) and the standalone entry.

#include "libraryRegistryDialog/library_registry_dialog.hpp"
#include "tests/support/prompt_recorder.hpp"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace py = pybind11;
using namespace plexora::registry;
using plexora::intake::PackageEntry;
using plexora::prompts::Icon;
using plexora::prompts::Reply;
using plexora::prompts::ScopedHandler;
using plexora::testing::PromptRecorder;

namespace {

// Each member stands for a case. numpy and cv2 are enabled and differ in category and pattern
// count; PIL.Image has no "enabled", a null category and a pattern that looks like markup.
// "_comment", "_version" and "stray" must survive loading and saving without ever becoming
// packages.
const QByteArray kSettings = R"({
  "_comment": "wrapper settings",
  "numpy": {"package_name": "numpy", "identifier_base": "numpy.functions", "enabled": true,
            "include_patterns": [".*"], "exclude_patterns": [".*__.*", ".*test.*", "emath.*", "fft.*"],
            "max_functions": 1000, "category": "Math & Arrays"},
  "cv2": {"package_name": "cv2", "identifier_base": "cv2.functions", "enabled": true,
          "include_patterns": [".*"], "exclude_patterns": [], "max_functions": 500,
          "category": "Image Processing"},
  "PIL.Image": {"package_name": "PIL.Image", "identifier_base": "pil.image",
                "include_patterns": ["<b>.*"], "exclude_patterns": [], "max_functions": 200,
                "category": null},
  "_version": 2,
  "stray": 5
})";

// A file that cannot be opened reads as empty, so the result alone does not tell a missing file
// from an empty one.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. The folder must exist already, which is why tests with their own
// folder create it first.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// json.dumps(json.loads(text), indent=2, ensure_ascii=True): the expected file form.
QString pythonForm(const QByteArray& text)
{
    // Needs a running Python interpreter. Python's dict keeps insertion order, so the result also
    // pins the order of the members.
    const py::module_ json = py::module_::import("json");
    const py::object value = json.attr("loads")(py::bytes(text.toStdString()));
    return QString::fromStdString(
        json.attr("dumps")(value, py::arg("indent") = 2, py::arg("ensure_ascii") = true).cast<std::string>());
}

// Flattens the list into strings that can be compared in one go: a label gives its text, a package
// row the text of its check box, and an item without a widget, such as a spacer, gives "|". Any
// widget that is not a label is taken for a row and must contain a check box.
QStringList layoutTexts(QVBoxLayout* layout)
{
    // Widgets released with deleteLater() stay alive until this event is delivered. Sending it
    // here settles a rebuild before the layout is read, as no event loop runs in between.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (auto* label = qobject_cast<QLabel*>(item->widget()))
            texts << label->text();
        else if (item->widget())
            texts << item->widget()->findChild<QCheckBox*>()->text();
        else
            texts << QStringLiteral("|");
    }
    return texts;
}

/// A dialog whose add action returns a prepared wizard result and records what it was given.
class ScriptedRegistryDialog : public LibraryRegistryDialog {
public:
    using LibraryRegistryDialog::LibraryRegistryDialog;
    // Empty stands for a cancelled wizard. The value is not used up by a call, so a second click
    // on the add button gets the same result until the test sets another.
    std::optional<WizardResult> nextResult;
    QStringList seenKeys;
    QStringList seenCategories;

protected:
    // Overriding this hook keeps the real wizard from opening, so a click on the add button
    // returns without user input.
    std::optional<WizardResult> runAddPackageWizard(const QStringList& existingKeys, const QStringList& categories) override
    {
        seenKeys = existingKeys;
        seenCategories = categories;
        return nextResult;
    }
};

// Gives the smallest useful entry: "skimage" gets the identifier base "skimage.functions" and one
// catch-all include pattern. Fields not set here keep the defaults of PackageEntry.
PackageEntry entryNamed(const QString& name, const QString& category = QStringLiteral("Other"))
{
    PackageEntry entry;
    entry.packageName = name;
    entry.identifierBase = name.toLower() + QStringLiteral(".functions");
    entry.includePatterns = {QStringLiteral(".*")};
    entry.category = category;
    return entry;
}

// Every test gets its own fixture object, hence a fresh folder, settings file and prompt record.
// Tests may overwrite or damage the file without affecting each other.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        path = temp.filePath("binder_settings.json");
        writeBytes(path, kSettings);
    }

    // Searches the current rows on each call instead of keeping one, because a tab switch or an
    // added package can rebuild the list. An unknown key is recorded as a failure and yields an
    // empty row.
    PackageRow row(const LibraryRegistryDialog& dialog, const QString& key)
    {
        for (const auto& [rowKey, row] : dialog.packageWidgets()) {
            if (rowKey == key)
                return row;
        }
        ADD_FAILURE() << "no row " << key.toStdString();
        return {};
    }

    QTemporaryDir temp;
    QString path;
    PromptRecorder prompts;
    // Declared after the recorder it is built from. Members are destroyed in reverse order, so the
    // handler goes away while the recorder still exists.
    ScopedHandler scope{prompts};
};

} // namespace

TEST_F(RegistryTest, LoadsTheSettingsIntoGroupedRowsAndTheJsonText)
{
    LibraryRegistryDialog dialog(path);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(dialog.windowTitle(), "Manage Auto-Wrapper Packages");
    EXPECT_EQ(dialog.minimumSize(), QSize(550, 450));
    EXPECT_EQ(dialog.tabWidget()->tabText(0), "Package List");
    EXPECT_EQ(dialog.tabWidget()->tabText(1), "JSON Editor");
    EXPECT_EQ(dialog.tabWidget()->currentIndex(), 0);
    EXPECT_TRUE(dialog.saveButton()->isDefault());
    EXPECT_EQ(dialog.filterEdit()->placeholderText(), "Search packages...");

    // Categories by code point, keys by code point within; a null category shows its text form;
    // "_" members and non-objects get no row.
    EXPECT_EQ(layoutTexts(dialog.packageLayout()),
              QStringList({"<b>Image Processing</b>", "cv2", "|", "<b>Math &amp; Arrays</b>", "numpy", "|",
                           "<b>None</b>", "PIL.Image", "|"}));
    // Three of the six top-level members become rows.
    EXPECT_EQ(dialog.packageWidgets().size(), 3u);
    EXPECT_FALSE(row(dialog, "PIL.Image").checkbox->isChecked()) << "no enabled member shows unchecked";
    const PackageRow numpy = row(dialog, "numpy");
    EXPECT_EQ(numpy.infoButton->text(), QString(QChar(0x2139)));
    EXPECT_LE(numpy.infoButton->maximumWidth(), 30);
    EXPECT_EQ(numpy.infoButton->toolTip(), "View package details");

    // numpy and cv2 count as enabled; PIL.Image, which has no "enabled" member, counts as
    // disabled.
    EXPECT_EQ(dialog.infoLabel()->text(), "Total packages: 3 | Enabled: 2 | Disabled: 1");
    // The editor shows the document written out again with an indent of two, not the bytes of the
    // file, whose layout is more compact.
    EXPECT_EQ(dialog.textEditor()->toPlainText(), pythonForm(kSettings));
    EXPECT_FALSE(dialog.configModified());
    EXPECT_FALSE(dialog.textEditorModified());
}

TEST_F(RegistryTest, CategoriesAndKeysSortByCodePointAndRebuildsLeaveNoStrayItems)
{
    // The dialog reads its file on construction, so the replacement has to be written first.
    writeBytes(path, R"({"a": {"category": "Other"}, "b": {"category": "Image Processing"},
                         "c": {"category": "image"}, "d": {"category": "Math & Arrays"}})");
    LibraryRegistryDialog four(path);
    QStringList headers;
    for (const QString& text : layoutTexts(four.packageLayout())) {
        if (text.startsWith("<b>"))
            headers << text;
    }
    // Upper-case letters come before lower-case ones by code point: I (0x49), M (0x4D) and O
    // (0x4F) precede i (0x69). A sort that ignores case would put "image" ahead of "Math &
    // Arrays".
    EXPECT_EQ(headers, QStringList({"<b>Image Processing</b>", "<b>Math &amp; Arrays</b>", "<b>Other</b>", "<b>image</b>"}));

    writeBytes(path, R"({"numpy": {"category": "Math"}, "cv2": {"category": "Img"}, "PIL.Image": {"category": "Img"}})");
    LibraryRegistryDialog dialog(path);
    // The same rule holds within a group: P (0x50) comes before c (0x63), although cv2 stands
    // first in the file.
    EXPECT_EQ(layoutTexts(dialog.packageLayout()), QStringList({"<b>Img</b>", "PIL.Image", "cv2", "|", "<b>Math</b>", "numpy", "|"}));
    for (int i = 0; i < 3; ++i) {
        dialog.tabWidget()->setCurrentIndex(1);
        // A trailing space marks the text as edited but leaves the JSON equal, so each return to
        // the list has something to take over while the expected rows stay the same.
        dialog.textEditor()->appendPlainText(" ");
        dialog.tabWidget()->setCurrentIndex(0);
    }
    // Two headers, three rows and two separators make seven. A rebuild that left old items behind
    // would raise the count with each round.
    EXPECT_EQ(layoutTexts(dialog.packageLayout()).size(), 7);
    EXPECT_EQ(dialog.packageWidgets().size(), 3u);
}

TEST_F(RegistryTest, AFileThatCannotBeLoadedIsReportedOnceAndTheDialogEndsRejected)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool create;
    };
    // The cases fail at different stages: opening the file, a byte order mark, a top level that is
    // no object, broken syntax, and a byte 0xE9 that no UTF-8 continuation bytes follow.
    const std::vector<Case> cases = {
        {"missing", {}, false},
        {"bom", "\xef\xbb\xbf{}", true},
        {"array", "[1, 2]", true},
        {"not json", "{\"a\": }", true},
        {"not utf-8", "{\"caf\xe9\": 1}", true},
    };
    for (const Case& c : cases) {
        // The recorder is shared by all cases, so it is emptied to let each one count its own
        // single prompt.
        prompts.shown.clear();
        const QString file = temp.filePath(QString("case_%1.json").arg(c.name));
        if (c.create)
            writeBytes(file, c.bytes);
        LibraryRegistryDialog dialog(file);
        ASSERT_EQ(prompts.shown.size(), 1u) << c.name;
        EXPECT_EQ(prompts.shown[0].icon, Icon::Critical);
        EXPECT_EQ(prompts.shown[0].title, "Error Loading Config");
        EXPECT_TRUE(prompts.shown[0].text.startsWith("Failed to load configuration file:\n")) << c.name;
        // The fixed first line takes 35 characters with its line break, so more than 40 means that
        // an actual reason follows it.
        EXPECT_GT(prompts.shown[0].text.size(), 40) << c.name;
        // exec() has to return by itself here; nobody is there to close the dialog.
        EXPECT_EQ(dialog.exec(), QDialog::Rejected) << c.name;
        EXPECT_EQ(readBytes(file), c.bytes) << c.name;
        // For the missing file the byte comparison above holds even if an empty file had been
        // created, so existence is checked separately.
        EXPECT_EQ(QFileInfo::exists(file), c.create);
        EXPECT_FALSE(dialog.configModified());
    }
}

TEST_F(RegistryTest, ToggleFilterAndEnableAllWorkOnTheShownRows)
{
    LibraryRegistryDialog dialog(path);
    row(dialog, "cv2").checkbox->click();
    row(dialog, "cv2").checkbox->click();
    EXPECT_TRUE(dialog.configModified()) << "toggling back still counts as a change";
    // The counts are back at their first values after the two clicks; only the suffix shows that
    // something was touched.
    EXPECT_EQ(dialog.infoLabel()->text(),
              "Total packages: 3 | Enabled: 2 | Disabled: 1 | <b style='color: #9a4f00;'>Unsaved changes</b>");
    EXPECT_EQ(dialog.textEditor()->toPlainText(), pythonForm(kSettings)) << "the list does not touch the document";

    // isHidden() reports an explicit hide. The dialog is never shown in this test, so isVisible()
    // would be false for every row, whatever the filter did.
    const auto shown = [&] {
        QStringList keys;
        for (const auto& [key, row] : dialog.packageWidgets()) {
            if (!row.widget->isHidden())
                keys << key;
        }
        return keys;
    };
    // The filter text is trimmed and matched without regard to case, so this finds cv2.
    dialog.filterEdit()->setText("  CV ");
    EXPECT_EQ(shown(), QStringList({"cv2"}));
    // The word occurs in the category "Image Processing" of cv2 but in no key.
    dialog.filterEdit()->setText("processing");
    EXPECT_TRUE(shown().isEmpty()) << "only keys are matched";
    dialog.filterEdit()->setText("i");
    EXPECT_EQ(shown(), QStringList({"PIL.Image"}));
    dialog.disableAllButton()->click();
    EXPECT_FALSE(row(dialog, "PIL.Image").checkbox->isChecked());
    // PIL.Image was unchecked from the start, so it is this click, not the one before, that shows
    // a button changing the filtered row.
    dialog.enableAllButton()->click();
    EXPECT_TRUE(row(dialog, "PIL.Image").checkbox->isChecked());
    // A filter of blanks only is the same as no filter.
    dialog.filterEdit()->setText("   ");
    EXPECT_EQ(shown().size(), 3);
    dialog.disableAllButton()->click();
    // All rows are shown again, so one click leaves none enabled, whatever the filtered clicks did
    // before.
    EXPECT_TRUE(dialog.infoLabel()->text().startsWith("Total packages: 3 | Enabled: 0 | Disabled: 3"));
}

TEST_F(RegistryTest, TheDetailsBoxListsTheFieldsButEnabledWithPatternCounts)
{
    LibraryRegistryDialog dialog(path);
    row(dialog, "numpy").infoButton->click();
    row(dialog, "PIL.Image").infoButton->click();
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].title, "Package Info: numpy");
    EXPECT_EQ(prompts.shown[0].icon, Icon::None);
    EXPECT_EQ(prompts.shown[0].format, Qt::RichText);
    // The rows follow the order of the file. A list with one pattern shows that pattern, while
    // numpy's four exclude patterns shrink to a count; an empty list, checked further down for
    // PIL.Image, gives an empty cell. The box is rich text, so "&" in a value must arrive escaped.
    EXPECT_EQ(prompts.shown[0].text,
              "<h3>numpy</h3><table cellpadding=\"4\">"
              "<tr><td><b>package_name:</b></td><td>numpy</td></tr>"
              "<tr><td><b>identifier_base:</b></td><td>numpy.functions</td></tr>"
              "<tr><td><b>include_patterns:</b></td><td>.*</td></tr>"
              "<tr><td><b>exclude_patterns:</b></td><td>4 patterns</td></tr>"
              "<tr><td><b>max_functions:</b></td><td>1000</td></tr>"
              "<tr><td><b>category:</b></td><td>Math &amp; Arrays</td></tr></table>");
    EXPECT_TRUE(prompts.shown[1].text.contains("<td>&lt;b&gt;.*</td>")) << "a pattern is shown as text, not markup";
    EXPECT_TRUE(prompts.shown[1].text.contains("<td><b>exclude_patterns:</b></td><td></td>"));
    EXPECT_TRUE(prompts.shown[1].text.contains("<td>None</td>"));
}

TEST_F(RegistryTest, SwitchingTabsTakesTheLeftViewOver)
{
    LibraryRegistryDialog dialog(path);
    dialog.tabWidget()->setCurrentIndex(1);
    EXPECT_EQ(dialog.textEditor()->toPlainText(), pythonForm(kSettings)) << "no list action: no enabled written";
    dialog.tabWidget()->setCurrentIndex(0);
    EXPECT_FALSE(dialog.configModified());

    // PIL.Image starts unchecked, so the click must bring "enabled": true into the text on the
    // switch.
    row(dialog, "PIL.Image").checkbox->click();
    dialog.tabWidget()->setCurrentIndex(1);
    const QString text = dialog.textEditor()->toPlainText();
    EXPECT_TRUE(text.contains("\"category\": null,\n    \"enabled\": true\n  }")) << "a missing enabled is appended last";
    // The text was set by the dialog itself, which must not count as an edit by the user.
    EXPECT_FALSE(dialog.textEditorModified());

    // An ill-formed edit keeps the editor tab, once, with the text as typed.
    dialog.textEditor()->setPlainText("{\"a\": ");
    EXPECT_TRUE(dialog.textEditorModified());
    EXPECT_EQ(dialog.editorStatusLabel()->text(), "<span style=\"color: #9a4f00;\">Modified</span>");
    dialog.tabWidget()->setCurrentIndex(0);
    // Exactly one prompt: going back to the editor tab is itself a tab change and must not set off
    // a second check.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Invalid JSON");
    EXPECT_TRUE(prompts.shown[0].text.startsWith("Cannot switch to Package List view because the JSON is invalid:\n"));
    EXPECT_TRUE(prompts.shown[0].text.endsWith("\n\nPlease fix the JSON syntax first or discard changes."));
    EXPECT_EQ(dialog.tabWidget()->currentIndex(), 1);
    EXPECT_EQ(dialog.textEditor()->toPlainText(), "{\"a\": ");

    // Well-formed JSON whose top level is not an object is refused the same way.
    prompts.shown.clear();
    dialog.textEditor()->setPlainText("[1, 2]");
    dialog.tabWidget()->setCurrentIndex(0);
    EXPECT_EQ(prompts.titles(), QStringList({"Invalid JSON"}));
    EXPECT_EQ(dialog.tabWidget()->currentIndex(), 1);
    // A refused text leaves the list as it was, with the three rows of the loaded file.
    EXPECT_EQ(dialog.packageWidgets().size(), 3u);

    prompts.shown.clear();
    // The text replaces the whole document instead of being merged into it: the three earlier
    // packages disappear, and "_keep" gets no row.
    dialog.textEditor()->setPlainText("{\"scipy\": {\"enabled\": true, \"category\": \"Math\"}, \"_keep\": 1}");
    dialog.tabWidget()->setCurrentIndex(0);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(dialog.packageWidgets().size(), 1u);
    EXPECT_EQ(dialog.packageWidgets()[0].first, "scipy");
    EXPECT_TRUE(dialog.configModified());
    EXPECT_FALSE(dialog.textEditorModified());
    EXPECT_EQ(dialog.infoLabel()->text(),
              "Total packages: 1 | Enabled: 1 | Disabled: 0 | <b style='color: #9a4f00;'>Unsaved changes</b>");
}

TEST_F(RegistryTest, FormatAndValidateCheckSyntaxOnly)
{
    LibraryRegistryDialog dialog(path);
    dialog.tabWidget()->setCurrentIndex(1);
    // None of these values is an object, so saving or switching to the list would refuse them.
    // Validation asks only whether the syntax is right.
    for (const QString& value : {QStringLiteral("42"), QStringLiteral("[1]"), QStringLiteral("null")}) {
        prompts.shown.clear();
        dialog.textEditor()->setPlainText(value);
        dialog.validateButton()->click();
        EXPECT_EQ(prompts.titles(), QStringList({"Valid JSON"})) << value.toStdString();
        EXPECT_EQ(prompts.shown[0].text, "The JSON syntax is valid!");
        EXPECT_EQ(dialog.editorStatusLabel()->text(), "<span style=\"color: #1e6b2e;\">\u2713 Valid JSON</span>");
    }
    prompts.shown.clear();
    dialog.textEditor()->setPlainText("{oops}");
    dialog.validateButton()->click();
    EXPECT_EQ(dialog.editorStatusLabel()->text(), "<span style=\"color: #b3261e;\">\u2717 Invalid JSON</span>");
    // The reason is worded as Python's json module words it. Column 2 and char 1 both point at the
    // "o": columns count from one, characters from zero.
    EXPECT_TRUE(prompts.shown.at(0).text.startsWith("JSON syntax error:\nExpecting property name enclosed in double quotes: line 1 column 2 (char 1)"));

    prompts.shown.clear();
    dialog.formatButton()->click();
    EXPECT_EQ(prompts.shown.at(0).text.left(20), "Cannot format JSON:\n");
    // A failed format must not cost the user the typed text.
    EXPECT_EQ(dialog.textEditor()->toPlainText(), "{oops}");
    EXPECT_EQ(dialog.editorStatusLabel()->text(), "<span style=\"color: #b3261e;\">Invalid JSON</span>");

    dialog.textEditor()->setPlainText("{\"k\": [1, {}], \"\u00fc\": []}");
    dialog.formatButton()->click();
    // Filled containers are spread over lines, empty ones stay closed up, and the non-ASCII key is
    // written as an escape, the same form that saving uses.
    EXPECT_EQ(dialog.textEditor()->toPlainText(), "{\n  \"k\": [\n    1,\n    {}\n  ],\n  \"\\u00fc\": []\n}");
    EXPECT_EQ(dialog.editorStatusLabel()->text(), "<span style=\"color: #1e6b2e;\">Formatted successfully</span>");
    EXPECT_TRUE(dialog.textEditorModified()) << "formatting an edited text keeps it edited";
}

TEST_F(RegistryTest, SaveFromTheListWritesTheCheckBoxesAndAccepts)
{
    LibraryRegistryDialog dialog(path);
    row(dialog, "cv2").checkbox->click();
    dialog.saveButton()->click();
    EXPECT_EQ(prompts.titles(), QStringList({"Success"}));
    EXPECT_EQ(prompts.shown[0].text, "Configuration saved successfully!");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const py::module_ json = py::module_::import("json");
    // The expected file is built from the original settings with two changes. cv2 goes from true
    // to false by the click. PIL.Image was not touched, but its unchecked box is written as well,
    // and the new member lands at the end of its object. Comparing text rather than parsed values
    // also checks order and layout.
    py::dict expected = json.attr("loads")(py::bytes(kSettings.toStdString()));
    expected["cv2"]["enabled"] = false;
    expected["PIL.Image"]["enabled"] = false;
    EXPECT_EQ(readBytes(path).toStdString(),
              json.attr("dumps")(expected, py::arg("indent") = 2, py::arg("ensure_ascii") = true).cast<std::string>());
    EXPECT_FALSE(readBytes(path).endsWith('\n'));
}

TEST_F(RegistryTest, SaveFromTheEditorParsesItsTextAndRefusesWhatIsNoObject)
{
    LibraryRegistryDialog dialog(path);
    dialog.tabWidget()->setCurrentIndex(1);
    // One text has broken syntax, the other is valid JSON of the wrong kind; saving answers both
    // with the same prompt.
    for (const QString& bad : {QStringLiteral("{\"a\": }"), QStringLiteral("[]")}) {
        prompts.shown.clear();
        dialog.textEditor()->setPlainText(bad);
        dialog.saveButton()->click();
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].icon, Icon::Critical);
        EXPECT_EQ(prompts.shown[0].title, "Invalid JSON");
        EXPECT_TRUE(prompts.shown[0].text.startsWith("Cannot save invalid JSON:\n"));
        // The check comes before the write, so a refused text leaves the file byte for byte as it
        // was.
        EXPECT_EQ(readBytes(path), kSettings);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    prompts.shown.clear();
    dialog.textEditor()->setPlainText("{\"m\": {\"category\": \"Gr\u00fc\u00dfe\"}, \"_note\": \"\U0001F600\"}");
    dialog.saveButton()->click();
    // Output is pure ASCII. A character beyond the basic plane takes two escapes: U+1F600 becomes
    // the surrogate pair d83d, de00.
    EXPECT_EQ(readBytes(path), QByteArray("{\n  \"m\": {\n    \"category\": \"Gr\\u00fc\\u00dfe\"\n  },\n"
                                          "  \"_note\": \"\\ud83d\\ude00\"\n}"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.configModified()) << "saving straight from the editor sets no flag";

    LibraryRegistryDialog reloaded(path);
    reloaded.tabWidget()->setCurrentIndex(1);
    // After a reload the editor still shows the escapes, while the list shows the decoded category
    // as its header.
    EXPECT_TRUE(reloaded.textEditor()->toPlainText().contains("Gr\\u00fc\\u00dfe"));
    EXPECT_EQ(layoutTexts(reloaded.packageLayout()).first(), QString("<b>Gr\u00fc\u00dfe</b>"));
}

TEST_F(RegistryTest, APatternTheWrapperCannotMatchAsPythonDoesIsRefusedByName)
{
    LibraryRegistryDialog dialog(path);
    dialog.tabWidget()->setCurrentIndex(1);
    // The second exclude pattern is the unusable one; "ok" before it passes. The message must
    // therefore pick out the right member, package and pattern.
    const QString unusable = QStringLiteral(
        "{\"m\": {\"include_patterns\": [\".*\"], \"exclude_patterns\": [\"ok\", \"a{70000}\"]}}");
    // Both refusals below end in this text and differ only in their first line.
    const QString problem = QStringLiteral("exclude_patterns of 'm': Pattern 'a{70000}' cannot be matched as Python's "
                                           "re matches it: the bounded engine cannot hold it (number too big in {} "
                                           "quantifier)");
    // Neither taken over into the list ...
    dialog.textEditor()->setPlainText(unusable);
    dialog.tabWidget()->setCurrentIndex(0);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Invalid Pattern");
    EXPECT_EQ(prompts.shown[0].text,
              "Cannot switch to Package List view because a pattern cannot be used:\n" + problem);
    EXPECT_EQ(dialog.tabWidget()->currentIndex(), 1);
    EXPECT_EQ(dialog.packageWidgets().size(), 3u);
    // ... nor saved.
    prompts.shown.clear();
    // The refused switch left the editor tab current, so this save works on the typed text and not
    // on the check boxes.
    dialog.saveButton()->click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].icon, Icon::Critical);
    EXPECT_EQ(prompts.shown[0].title, "Invalid Pattern");
    EXPECT_EQ(prompts.shown[0].text, "Cannot save a pattern that cannot be used:\n" + problem);
    EXPECT_EQ(readBytes(path), kSettings);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Python's own refusal is named the same way; a pattern Python reads is saved.
    prompts.shown.clear();
    dialog.textEditor()->setPlainText("{\"m\": {\"include_patterns\": [\"(\"]}}");
    dialog.saveButton()->click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    // Here Python itself rejects the pattern, and its own reason with the position is passed on.
    EXPECT_EQ(prompts.shown[0].text, "Cannot save a pattern that cannot be used:\ninclude_patterns of 'm': "
                                     "Invalid pattern '(': missing ), unterminated subpattern at position 0");
    prompts.shown.clear();
    // In Python {,3} means zero to three repeats, so the pattern is accepted as it stands.
    dialog.textEditor()->setPlainText("{\"m\": {\"include_patterns\": [\"a{,3}b\"]}}");
    dialog.saveButton()->click();
    EXPECT_EQ(prompts.titles(), QStringList({"Success"}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(RegistryTest, AWriteFailureKeepsTheDialogOpenAndASecondSaveSucceeds)
{
    const QString folder = temp.filePath("config");
    QDir().mkpath(folder);
    const QString file = folder + "/binder_settings.json";
    writeBytes(file, kSettings);
    LibraryRegistryDialog dialog(file);
    // The folder goes only after the dialog has loaded its file, so loading works and the write is
    // what fails.
    QDir(folder).removeRecursively();
    dialog.saveButton()->click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Error Saving Config");
    EXPECT_TRUE(prompts.shown[0].text.startsWith("Failed to save configuration file:\n"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    QDir().mkpath(folder);
    // The same dialog saves again once the folder is back: the failure lost none of its state.
    dialog.saveButton()->click();
    EXPECT_EQ(prompts.titles(), QStringList({"Error Saving Config", "Success"}));
    // No box was clicked, yet PIL.Image gets "enabled": false. Saving from the list writes every
    // box, whereas a mere tab switch without a list action adds nothing.
    EXPECT_EQ(QString::fromUtf8(readBytes(file)), pythonForm(kSettings).replace("\"category\": null", "\"category\": null,\n    \"enabled\": false"));
}

TEST_F(RegistryTest, AddingAPackageStoresItAtOnceAndRefreshesTheViews)
{
    // The members cover what the wizard may be handed: a "_" key, a repeated category, a null, an
    // empty and a missing one, and a value that is no object.
    writeBytes(path, R"({"_c": {"category": "Hidden"}, "a": {"category": "Image Processing", "enabled": true},
                         "b": {"category": "Math & Arrays", "enabled": true}, "c": {"category": "Image Processing"},
                         "d": {"category": null}, "e": {"category": ""}, "f": {}, "g": 3})");
    ScriptedRegistryDialog dialog(path);

    dialog.addPackageButton()->click(); // the wizard was cancelled: nothing happens
    // "g" is passed on although it has no row, since its name is taken in the file. "_c" is held
    // back.
    EXPECT_EQ(dialog.seenKeys, QStringList({"a", "b", "c", "d", "e", "f", "g"}));
    // One category per package in file order, repeats included. The null, empty and missing ones
    // of d, e and f are left out, and so is that of "_c".
    EXPECT_EQ(dialog.seenCategories, QStringList({"Image Processing", "Math & Arrays", "Image Processing"}));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_FALSE(dialog.configModified());

    // A result with an empty key is not a cancel: the wizard finished but gave nothing to store,
    // which is reported.
    dialog.nextResult = WizardResult{QString(), entryNamed("")};
    dialog.addPackageButton()->click();
    EXPECT_EQ(prompts.titles(), QStringList({"Add Package"}));
    EXPECT_EQ(prompts.shown[0].text, "No package configuration was produced.");

    prompts.shown.clear();
    row(dialog, "a").checkbox->click(); // toggled, not saved
    dialog.nextResult = WizardResult{"skimage", entryNamed("skimage", "Image Processing")};
    dialog.addPackageButton()->click();
    ASSERT_EQ(prompts.titles(), QStringList({"Package Added"}));
    EXPECT_EQ(prompts.shown[0].text,
              "Added 'skimage' to:\n" + path + "\n\nSave & close the package manager, then reload nodes to use it.");
    const QString written = QString::fromUtf8(readBytes(path));
    EXPECT_TRUE(written.endsWith("\"category\": \"Image Processing\"\n  }\n}")) << "a new key is written last";
    EXPECT_TRUE(written.contains("\"a\": {\n    \"category\": \"Image Processing\",\n    \"enabled\": false"))
        << "a toggle made before adding is written too";
    EXPECT_EQ(dialog.textEditor()->toPlainText(), written);
    EXPECT_FALSE(dialog.textEditorModified());
    // The file already holds the new package, but the change still counts as unsaved until the
    // dialog is saved.
    EXPECT_TRUE(dialog.configModified());
    EXPECT_TRUE(dialog.infoLabel()->text().endsWith("Unsaved changes</b>"));
    // The six objects a to f and the new skimage; "g" still has no row.
    EXPECT_EQ(dialog.packageWidgets().size(), 7u);

    // An existing key asks first, No preselected; No changes nothing, Yes replaces in place.
    prompts.shown.clear();
    const QByteArray before = readBytes(path);
    // This toggle is pending while the question is asked. Answering No must keep it out of the
    // file; answering Yes writes it together with the replaced entry.
    row(dialog, "b").checkbox->click();
    dialog.nextResult = WizardResult{"a", entryNamed("a", "Other")};
    dialog.addPackageButton()->click();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Overwrite Package?");
    EXPECT_EQ(prompts.asked[0].text, "'a' already exists in the configuration.\n\nOverwrite it?");
    EXPECT_EQ(prompts.asked[0].defaultReply, Reply::No);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(prompts.shown.empty());

    // The first question had no reply queued and ended as No. This one is answered Yes for the
    // same wizard result.
    prompts.replies = {Reply::Yes};
    dialog.addPackageButton()->click();
    const QString replaced = QString::fromUtf8(readBytes(path));
    // "a" keeps its place right after "_c" instead of moving to the end as a new key would.
    EXPECT_TRUE(replaced.startsWith("{\n  \"_c\": {\n    \"category\": \"Hidden\"\n  },\n  \"a\": {\n    \"package_name\": \"a\",\n"))
        << replaced.toStdString();
    EXPECT_TRUE(replaced.contains("\"b\": {\n    \"category\": \"Math & Arrays\",\n    \"enabled\": false"));

    // A "_" key is replaced without asking.
    prompts.asked.clear();
    // "_c" is in the file but was not among the keys given to the wizard, so a result with this
    // name can reach the dialog.
    dialog.nextResult = WizardResult{"_c", entryNamed("_c")};
    dialog.addPackageButton()->click();
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(RegistryTest, AFailedWriteWhileAddingKeepsTheEntryForALaterSave)
{
    const QString folder = temp.filePath("gone");
    QDir().mkpath(folder);
    const QString file = folder + "/binder_settings.json";
    writeBytes(file, "{}");
    ScriptedRegistryDialog dialog(file);
    // Removing the folder after loading lets the add action get as far as the write and fail
    // there.
    QDir(folder).removeRecursively();
    dialog.nextResult = WizardResult{"numpy", entryNamed("numpy")};
    dialog.addPackageButton()->click();
    ASSERT_EQ(prompts.titles(), QStringList({"Error Saving Config"}));
    EXPECT_TRUE(prompts.shown[0].text.startsWith("Package was configured but writing the JSON file failed:\n"));
    EXPECT_TRUE(dialog.packageWidgets().empty()) << "the list is not refreshed";
    EXPECT_TRUE(dialog.configModified());

    QDir().mkpath(folder);
    dialog.saveButton()->click();
    // The entry was kept in the document in memory, so the later save writes it although the list
    // never got a row for it.
    EXPECT_TRUE(QString::fromUtf8(readBytes(file)).startsWith("{\n  \"numpy\": {\n    \"package_name\": \"numpy\""));
}

TEST_F(RegistryTest, TheStandaloneEntryReportsTheResultAndTheFlag)
{
    QStringList lines;
    const auto collect = [&](const QString& line) { lines << line; };
    // A missing file is answered with a line and exit code 1 before any dialog opens; otherwise
    // this call would block.
    EXPECT_EQ(runStandalone(temp.filePath("absent.json"), collect), 1);
    EXPECT_EQ(lines, QStringList({"Config file not found: " + temp.filePath("absent.json")}));

    for (const bool save : {false, true}) {
        lines.clear();
        // runStandalone() blocks in the modal dialog, so the click is queued beforehand and is
        // delivered once the dialog's event loop runs.
        QTimer::singleShot(0, [save] {
            auto* dialog = qobject_cast<LibraryRegistryDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            (save ? dialog->saveButton() : dialog->cancelButton())->click();
        });
        // The exit code is 0 for cancelling as well as for saving. Only the first line tells them
        // apart, with 1 for accepted and 0 for rejected.
        EXPECT_EQ(runStandalone(path, collect), 0);
        // Saving without a change leaves the flag unset, so the second line is the same in both
        // rounds.
        EXPECT_EQ(lines, QStringList({save ? "Dialog result: 1" : "Dialog result: 0", "Config modified: False"}));
    }
    // Only the end of the path is fixed, as the folders above it depend on where the module lies.
    EXPECT_TRUE(moduleConfigPath().endsWith("/orvane_ext_plexora/config/binder_settings.json"));
}
