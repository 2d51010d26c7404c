// The add-package wizard driven through its widgets: the frame, the install page against a fake
// interpreter script (argument list, environment, log cleaning, start failure, closing during a
// run), the configuration page, the test page against scripted and real wrapper reports, and the
// confirm page.

#include "libraryIntakeWizard/add_package_wizard.hpp"
#include "libraryIntakeWizard/config_page.hpp"
#include "libraryIntakeWizard/install_page.hpp"
#include "libraryIntakeWizard/test_page.hpp"
#include "tests/support/prompt_recorder.hpp"

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace py = pybind11;
using namespace plexora::intake;
using plexora::prompts::Reply;
using plexora::prompts::ScopedHandler;
using plexora::testing::PromptRecorder;

namespace {

// Writes a shell script that stands in for the Python interpreter or for uv. The file is closed
// before it is run, because Linux refuses to execute a file that is still open for writing.
void writeScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Empty parts are kept, so a blank line in the log shows up as an empty entry in the expected
// lists.
QStringList logLines(const InstallPage& page)
{
    return page.log()->toPlainText().split('\n');
}

/// Puts sys.executable, PATH and the settings module back after a test changed them.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        const py::module_ sys = py::module_::import("sys");
        savedExecutable = sys.attr("executable");
        savedPath = qgetenv("PATH");
    }
    void TearDown() override
    {
        const py::module_ sys = py::module_::import("sys");
        sys.attr("executable") = savedExecutable;
        // The None default makes this harmless for tests that put no fake in place. With the entry
        // gone, the next import loads the real module again.
        sys.attr("modules").attr("pop")(kSettingsModule, py::none());
        qputenv("PATH", savedPath);
    }

    // The install page takes the program it starts from sys.executable, so changing this attribute
    // is enough to make it run a test script.
    void useInterpreter(const QString& path) { py::module_::import("sys").attr("executable") = path.toStdString(); }

    /// Replaces the wrapper settings module by one whose test_package_wrap returns `report`
    /// (Python source of a dict) or raises it (when it is an exception expression).
    void scriptWrapperReport(const std::string& body)
    {
        // The body is pasted in as the rest of a function, so callers must indent it by four
        // spaces. Each call is recorded before the body runs, so a body that raises is counted
        // too.
        py::dict scope;
        py::exec("import types\nmodule = types.ModuleType('fake_settings')\ncalls = []\n"
                 "def test_package_wrap(**kwargs):\n    calls.append(kwargs)\n" + body + "\nmodule.test_package_wrap = test_package_wrap\nmodule.calls = calls\n",
                 scope);
        // Python looks in sys.modules before it searches for a file, so later imports under this
        // name get the fake.
        py::module_::import("sys").attr("modules")[kSettingsModule] = scope["module"];
        fakeSettings = scope["module"];
    }

    static constexpr const char* kSettingsModule = "orvane_ext_plexora.core.binder_settings";
    QTemporaryDir temp;
    PromptRecorder prompts;
    ScopedHandler scope{prompts};
    py::object savedExecutable;
    QByteArray savedPath;
    py::object fakeSettings;
};

/// Moves a fresh wizard to the test page with `packageName` configured, and waits for the test.
void runToTestPage(AddPackageWizard& wizard, const QString& packageName)
{
    wizard.show();
    // restart() enters the first page, so the helper starts from the same place for each wizard.
    wizard.restart();
    wizard.installPage()->skipCheck()->setChecked(true);
    wizard.next();
    wizard.configPage()->packageNameEdit()->setText(packageName);
    // Entering the test page starts the test by itself; no click is needed.
    wizard.next();
    ASSERT_EQ(wizard.currentId(), TestPageId);
    // The run is over when the button is enabled again and the summary holds a result: an empty
    // summary means not started, and one with "Testing" means still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.testPage()->testButton()->isEnabled() && !wizard.testPage()->summary()->text().isEmpty()
                                             && !wizard.testPage()->summary()->text().contains("Testing"); },
                                20000));
}

} // namespace

TEST_F(WizardTest, TheFrameHasFourPagesAndItsOwnFinishText)
{
    const QStringList keys{"numpy"};
    QStringList categories{"Audio"};
    AddPackageWizard wizard(keys, categories);
    // Changed after construction: "Late" must not turn up in the wizard's list or in the combo
    // box.
    categories << "Late";
    EXPECT_EQ(wizard.windowTitle(), "Add Auto-Wrapper Package");
    EXPECT_EQ(wizard.minimumSize(), QSize(640, 520));
    EXPECT_EQ(wizard.wizardStyle(), QWizard::ModernStyle);
    EXPECT_TRUE(wizard.testOption(QWizard::NoBackButtonOnStartPage));
    EXPECT_EQ(wizard.buttonText(QWizard::FinishButton), "Add Package");
    EXPECT_EQ(wizard.pageIds(), QList<int>({0, 1, 2, 3}));
    EXPECT_NE(wizard.installPage(), nullptr);
    EXPECT_NE(wizard.configPage(), nullptr);
    EXPECT_NE(wizard.testPage(), nullptr);
    EXPECT_NE(wizard.confirmPage(), nullptr);
    EXPECT_EQ(wizard.testPage()->title(), "Test Wrapper");
    EXPECT_EQ(wizard.confirmPage()->subTitle(), "Review the entry that will be written to binder_settings.json.");
    EXPECT_EQ(wizard.categories(), QStringList({"Audio"})) << "the caller's lists are copied";
    QStringList offered;
    for (int i = 0; i < wizard.configPage()->categoryCombo()->count(); ++i)
        offered << wizard.configPage()->categoryCombo()->itemText(i);
    // The caller passed only "Audio"; the other three come from the page. The expected list is in
    // alphabetical order, not in order of origin.
    EXPECT_EQ(offered, QStringList({"Audio", "Image Processing", "Math & Arrays", "Other"}));

    wizard.show();
    wizard.restart();
    EXPECT_FALSE(wizard.button(QWizard::BackButton)->isVisible());
    EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled()) << "installing never holds the wizard back";
    EXPECT_EQ(wizard.configKey(), QString());
}

TEST_F(WizardTest, InstallRefusesEmptyAndOptionLikeNames)
{
    AddPackageWizard wizard;
    InstallPage* page = wizard.installPage();
    // The URLs and the last two names begin with a letter, so a check of the first character alone
    // would let them through; the whole text has to be examined.
    const QStringList refused = {"   ", "-e git+https://x/y", "--index-url=http://evil", "https://x/y.whl",
                                 "../pkg", "pkg; rm -rf /", "pkg @ file:///tmp/x"};
    for (const QString& name : refused) {
        prompts.shown.clear();
        page->pipNameEdit()->setText(name);
        page->installButton()->click();
        ASSERT_EQ(prompts.shown.size(), 1u) << name.toStdString();
        EXPECT_EQ(prompts.shown[0].title, "Install");
        if (name.trimmed().isEmpty())
            EXPECT_EQ(prompts.shown[0].text, "Enter a pip package name to install.");
        else
            EXPECT_TRUE(prompts.shown[0].text.contains("must begin with a letter or digit"));
        // No process object exists, so the name was refused before anything was started, and not
        // even the command was echoed to the log.
        EXPECT_EQ(page->process(), nullptr) << name.toStdString();
        EXPECT_TRUE(page->log()->toPlainText().isEmpty());
    }
    // "a b" passes although it holds a space: the command is an argument list, not a shell line,
    // so the text stays one argument.
    for (const QString& name : {QStringLiteral("pillow>=10"), QStringLiteral("scikit-image"),
                                QStringLiteral("pkg[extra]==1.*"), QStringLiteral("a b")})
        EXPECT_TRUE(isAcceptableRequirement(name)) << name.toStdString();
}

TEST_F(WizardTest, InstallCommandLinesForPipAndUv)
{
    useInterpreter("/opt/py/bin/python3");
    InstallPage page;
    EXPECT_EQ(page.buildCommand("pillow>=10"),
              QStringList({"/opt/py/bin/python3", "-m", "pip", "install", "--progress-bar", "off",
                           "--disable-pip-version-check", "pillow>=10"}));
    page.uvRadio()->setChecked(true);
    // The temporary folder is still empty, so no uv program can be found on PATH and the command
    // falls back to running uv as a module of the interpreter. TearDown restores PATH.
    qputenv("PATH", temp.path().toUtf8());
    EXPECT_EQ(page.buildCommand("a b"),
              QStringList({"/opt/py/bin/python3", "-m", "uv", "pip", "install", "--color", "never", "a b"}));
    // With an executable of that name on PATH the command starts it by its full path, and the
    // interpreter is no longer named.
    writeScript(temp.filePath("uv"), "exit 0\n");
    EXPECT_EQ(page.buildCommand("numpy"), QStringList({temp.filePath("uv"), "pip", "install", "--color", "never", "numpy"}));
}

TEST_F(WizardTest, AFailingInstallShowsItsCleanedOutputAndExitCode)
{
    const QString argsFile = temp.filePath("args.txt");
    // The child process inherits this variable, which tells the script where to write its
    // arguments, one per line.
    qputenv("PLEXORA_TEST_ARGS", argsFile.toUtf8());
    // The output mixes what an installer may print: colour codes, both kinds of carriage return,
    // blank lines, a tab with trailing spaces and a last line without a newline. The env line
    // shows the variables the page sets for the child.
    writeScript(temp.filePath("python"),
                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$PLEXORA_TEST_ARGS\"; done\n"
                "printf '\\033[32mCollecting\\033[0m pkg\\r\\nprogress 10%%\\rprogress 100%%\\n\\n\\n'\n"
                "printf 'env %s %s %s %s %s %s\\n' \"$PYTHONIOENCODING\" \"$PYTHONUTF8\" \"$PIP_PROGRESS_BAR\" \"$NO_COLOR\" \"$TERM\" \"$UV_NO_PROGRESS\"\n"
                "printf '\\tindented  \\n'\n"
                "printf 'tail without newline  '\n"
                "exit 3\n");
    useInterpreter(temp.filePath("python"));
    InstallPage page;
    // Only the outer spaces go; those around ">=" reach the installer unchanged.
    page.pipNameEdit()->setText("  pillow >= 10  ");
    page.installButton()->click();
    EXPECT_EQ(page.status()->text(), "<span style=\"color:orange;\">Installing\u2026</span>");
    EXPECT_FALSE(page.installButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isInstalling() && page.installButton()->isEnabled(); }, 10000));

    EXPECT_EQ(page.status()->text(), "<span style=\"color:red;\">Install failed (exit 3)</span>");
    const QStringList args = QString::fromUtf8([&] { QFile f(argsFile); f.open(QIODevice::ReadOnly); return f.readAll(); }()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(args, QStringList({"-m", "pip", "install", "--progress-bar", "off", "--disable-pip-version-check", "pillow >= 10"}))
        << "the name is one argument, exactly as trimmed";
    const QString echoed = "$ " + temp.filePath("python") + " -m pip install --progress-bar off --disable-pip-version-check pillow >= 10";
    // Colour codes are gone, \r\n is one line end, and a lone \r also ends a line, so the two
    // progress states stand on separate lines. The run of blank lines vanishes. The indented line
    // keeps its tab and trailing spaces, while the unfinished tail is written out when the process
    // ends, without its trailing spaces.
    EXPECT_EQ(logLines(page), QStringList({echoed, "", "Collecting pkg", "progress 10%", "progress 100%",
                                           "env utf-8 1 off 1 dumb 1", "\tindented  ", "tail without newline"}));

    // A second run appends below the first; a process that cannot start ends the run with its error.
    useInterpreter(temp.filePath("no-such-python"));
    page.installButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.installButton()->isEnabled(); }, 10000));
    EXPECT_TRUE(page.status()->text().startsWith("<span style=\"color:red;\">Install failed: ")) << page.status()->text().toStdString();
    EXPECT_TRUE(page.log()->toPlainText().contains("$ " + temp.filePath("no-such-python")));
    EXPECT_TRUE(page.log()->toPlainText().startsWith(echoed));
}

TEST_F(WizardTest, ACharacterSplitAcrossTwoReadsStaysWhole)
{
    // "\u00fc" is the two bytes C3 BC; the installer writes them apart, with a pause between.
    writeScript(temp.filePath("python"),
                "printf '\\303'\n"
                "sleep 0.4\n"
                "printf '\\274ber \\377\\n'\n"
                "exit 0\n");
    useInterpreter(temp.filePath("python"));
    InstallPage page;
    page.pipNameEdit()->setText("pillow");
    page.installButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isInstalling() && page.installButton()->isEnabled(); }, 10000));
    // mid(1) leaves out the echoed command. Octal 303 and 274 are the two bytes of the split
    // letter; decoding each read on its own would give replacement marks instead. Octal 377 is
    // valid nowhere in UTF-8, so it does become one mark.
    EXPECT_EQ(logLines(page).mid(1), QStringList({"", "\u00fcber \ufffd"})) << page.log()->toPlainText().toStdString();
}

TEST_F(WizardTest, TheLogKeepsWholeLinesAndFlushesLongPendingText)
{
    InstallPage page;
    // Without a newline the text stays pending and the log shows nothing yet.
    page.appendLogText("par");
    EXPECT_TRUE(page.log()->toPlainText().isEmpty());
    // Completes the pending "par", drops the two blank lines and leaves "next" pending.
    page.appendLogText("tial line\n  \n\nnext");
    EXPECT_EQ(page.log()->toPlainText(), "partial line");
    // The four characters of "next" and these 3996 make exactly 4000, which still waits; the next
    // character makes 4001 and writes the text out without a newline.
    page.appendLogText(QString(3996, 'x'));
    EXPECT_EQ(page.log()->toPlainText(), "partial line") << "exactly 4000 pending characters wait";
    page.appendLogText("y");
    EXPECT_EQ(logLines(page).last(), "next" + QString(3996, 'x') + "y");
    // Fifty lines more than the limit, on top of what is already there; the block count must stop
    // at the limit.
    for (int i = 0; i < kMaxLogLines + 50; ++i)
        page.appendLogText(QString("line %1\n").arg(i));
    EXPECT_EQ(page.log()->document()->blockCount(), kMaxLogLines);
}

TEST_F(WizardTest, SkippingDisablesTheInputsAndClearingItEmptiesTheStatus)
{
    InstallPage page;
    page.skipCheck()->setChecked(true);
    EXPECT_EQ(page.status()->text(), "<span style=\"color:gray;\">Install skipped</span>");
    for (QWidget* input : {static_cast<QWidget*>(page.installButton()), static_cast<QWidget*>(page.pipNameEdit()),
                           static_cast<QWidget*>(page.pipRadio()), static_cast<QWidget*>(page.uvRadio())})
        EXPECT_FALSE(input->isEnabled());
    // Clearing the tick must undo both effects: the status goes empty and the inputs can be used
    // again.
    page.skipCheck()->setChecked(false);
    EXPECT_TRUE(page.status()->text().isEmpty());
    EXPECT_TRUE(page.installButton()->isEnabled());
    EXPECT_TRUE(page.isComplete());
}

TEST_F(WizardTest, ClosingDuringAnInstallAsksFirst)
{
    // Far longer than the waits in this test, so the install is still running when the wizard is
    // told to close.
    writeScript(temp.filePath("python"), "sleep 30\n");
    useInterpreter(temp.filePath("python"));
    AddPackageWizard wizard;
    wizard.show();
    wizard.installPage()->pipNameEdit()->setText("slowpkg");
    wizard.installPage()->installButton()->click();
    // The process starts asynchronously; closing must be tried only once it really runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.installPage()->process()->state() == QProcess::Running; }, 5000));

    wizard.reject(); // the default answer is No: the wizard stays
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, "Install Running");
    EXPECT_EQ(prompts.asked[0].defaultReply, Reply::No);
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_TRUE(wizard.installPage()->isInstalling());

    prompts.replies = {Reply::Yes};
    wizard.reject();
    EXPECT_FALSE(wizard.isVisible());
    // Checked right after reject() returns, without a wait: accepting the question has to end the
    // install before the wizard closes.
    EXPECT_FALSE(wizard.installPage()->isInstalling());
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
}

TEST_F(WizardTest, TheConfigurationPageSuggestsChecksAndBuildsTheEntry)
{
    // "numpy" is passed as a key that already exists, for the duplicate check below.
    AddPackageWizard wizard({"numpy"}, {});
    ConfigPage* page = wizard.configPage();
    EXPECT_EQ(page->subTitle(), "Configure how Plexora will wrap functions from this package.");
    EXPECT_EQ(page->includeEdit()->toPlainText(), ".*");
    EXPECT_EQ(page->excludeEdit()->toPlainText(), ".*__.*\n.*test.*");
    EXPECT_EQ(page->maxSpin()->minimum(), 1);
    EXPECT_EQ(page->maxSpin()->maximum(), 999999);
    EXPECT_EQ(page->maxSpin()->value(), 1000);
    EXPECT_EQ(page->categoryCombo()->currentText(), "Other");
    EXPECT_FALSE(page->isComplete());

    // The suggested identifier is the lower-cased name. A dotted name is used as it is; a plain
    // one gets ".functions" added, as in "scikit_image.functions" in the next test.
    page->packageNameEdit()->setText("PIL.Image");
    EXPECT_EQ(page->identifierEdit()->text(), "pil.image");
    EXPECT_TRUE(page->isComplete());
    // The name is trimmed before it is compared, so the spaces do not hide the duplicate.
    page->packageNameEdit()->setText(" numpy ");
    EXPECT_EQ(page->warnLabel()->text(), "A package entry named 'numpy' already exists in the config.");
    EXPECT_FALSE(page->isComplete());
    page->packageNameEdit()->setText("NumPy");
    EXPECT_TRUE(page->warnLabel()->text().isEmpty());
    EXPECT_TRUE(page->isComplete()) << "another case is another key";
    page->packageNameEdit()->clear();
    EXPECT_TRUE(page->identifierEdit()->text().isEmpty());

    page->includeEdit()->setPlainText("(unbalanced");
    // A valid, unused name, so the broken pattern is the only thing left that can make the page
    // incomplete.
    page->packageNameEdit()->setText("scipy");
    EXPECT_FALSE(page->isComplete());
    EXPECT_EQ(page->warnLabel()->text(),
              "include_patterns: Invalid pattern '(unbalanced': missing ), unterminated subpattern at position 0");
    // A pattern the wrapper's bounded matcher cannot match as Python does is refused by name.
    page->includeEdit()->setPlainText(".*");
    // One pattern per line: "ok" passes, and the message must name the second line's pattern, not
    // the whole text.
    page->excludeEdit()->setPlainText("ok\na{70000}");
    EXPECT_FALSE(page->isComplete());
    EXPECT_EQ(page->warnLabel()->text(), "exclude_patterns: Pattern 'a{70000}' cannot be matched as Python's re "
                                         "matches it: the bounded engine cannot hold it (number too big in {} quantifier)");
    // Written differently by other engines, these mean to the wrapper what they mean to Python.
    page->excludeEdit()->setPlainText("(?a)\\w+\n\\N{LATIN SMALL LETTER A}\na{,3}b");
    EXPECT_TRUE(page->isComplete());
    EXPECT_TRUE(page->warnLabel()->text().isEmpty());
    // A line starting with # and blank lines are not patterns. That leaves the include list empty,
    // and the entry built at the end then falls back to ".*".
    page->includeEdit()->setPlainText("# only a comment\n\n");
    page->excludeEdit()->setPlainText("(?P<name>x)\\Z");
    EXPECT_TRUE(page->isComplete()) << "Python's regular expression syntax";

    // A hand edit of the identifier stops the suggestions for good.
    page->identifierEdit()->setFocus();
    // A real key press is needed: QLineEdit emits textEdited for typing but not for setText, so
    // setText would not look like a hand edit.
    QTest::keyClick(page->identifierEdit(), Qt::Key_X);
    page->identifierEdit()->clear();
    page->packageNameEdit()->setText("skimage");
    EXPECT_TRUE(page->identifierEdit()->text().isEmpty());
    page->identifierEdit()->setText("sk.filters");
    // A category of spaces only counts as none, and the entry gets "Other".
    page->categoryCombo()->setEditText("  ");
    page->maxSpin()->setValue(5);
    page->enabledCheck()->setChecked(false);

    const PackageEntry entry = page->entry();
    EXPECT_EQ(entry.packageName, "skimage");
    EXPECT_EQ(entry.identifierBase, "sk.filters");
    EXPECT_FALSE(entry.enabled);
    EXPECT_EQ(entry.includePatterns, QStringList({".*"}));
    EXPECT_EQ(entry.excludePatterns, QStringList({"(?P<name>x)\\Z"}));
    EXPECT_EQ(entry.maxFunctions, 5);
    EXPECT_EQ(entry.category, "Other");
    EXPECT_EQ(wizard.configKey(), "skimage");
}

TEST_F(WizardTest, EnteringTheConfigurationTakesTheInstallPagesName)
{
    AddPackageWizard wizard;
    wizard.show();
    wizard.restart();
    // The package name is derived from this text: the spaces are trimmed and the hyphen becomes an
    // underscore, since a Python module name cannot hold one.
    wizard.installPage()->pipNameEdit()->setText(" scikit-image ");
    wizard.next();
    EXPECT_EQ(wizard.configPage()->packageNameEdit()->text(), "scikit_image");
    EXPECT_EQ(wizard.configPage()->identifierEdit()->text(), "scikit_image.functions");
    wizard.back();
    wizard.installPage()->pipNameEdit()->setText("other");
    wizard.next();
    EXPECT_EQ(wizard.configPage()->packageNameEdit()->text(), "scikit_image") << "a filled name is kept";
}

TEST_F(WizardTest, TheTestPageTestsTheRealWrapperOnEntry)
{
    // A tiny importable package with two functions.
    QDir().mkpath(temp.filePath("site/plexora_tiny_math"));
    QFile init(temp.filePath("site/plexora_tiny_math/__init__.py"));
    ASSERT_TRUE(init.open(QIODevice::WriteOnly));
    init.write("def add(a, b=1):\n    return a + b\n\ndef scale(x, factor=2.0):\n    return x * factor\n");
    init.close();
    // Put at the front of the search path so that the wrapper can import the package just written.
    // This test uses the real settings module, not the scripted one.
    py::module_::import("sys").attr("path").attr("insert")(0, temp.filePath("site").toStdString());

    AddPackageWizard wizard;
    runToTestPage(wizard, "plexora_tiny_math");
    TestPage* page = wizard.testPage();
    EXPECT_TRUE(page->testOk()) << page->reportView()->toPlainText().toStdString();
    EXPECT_EQ(page->summary()->text(), "<span style=\"color:green;\">\u2713 Discovered 2, created 2, failed 0.</span>");
    EXPECT_EQ(page->reportView()->toPlainText(), "Discovered 2, created 2, failed 0.\n\nNo failures.");
    EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());

    wizard.next();
    // The preview is compared in parts, from the key at the top to the category at the end.
    const QString preview = wizard.confirmPage()->preview()->toPlainText();
    EXPECT_TRUE(preview.startsWith("{\n  \"plexora_tiny_math\": {\n    \"package_name\": \"plexora_tiny_math\",")) << preview.toStdString();
    EXPECT_TRUE(preview.contains("\"include_patterns\": [\n      \".*\"\n    ],"));
    EXPECT_TRUE(preview.endsWith("    \"category\": \"Other\"\n  }\n}"));
    wizard.next(); // nothing after the last page
    wizard.accept();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(wizard.configKey(), "plexora_tiny_math");

    // An import failure is reported as a single failure under the package's own name, with no
    // function counts.
    AddPackageWizard missing;
    runToTestPage(missing, "plexora_no_such_package");
    EXPECT_TRUE(missing.testPage()->summary()->text().startsWith("<span style=\"color:red;\">\u2717 Failed to import 'plexora_no_such_package'"));
    EXPECT_TRUE(missing.testPage()->reportView()->toPlainText().contains("Failures (1):\n----------------------------------------\n\u2022 plexora_no_such_package\n    "));
    missing.testPage()->allowFailures()->setChecked(true);
    EXPECT_FALSE(missing.button(QWizard::NextButton)->isEnabled()) << "a package that does not import never passes";
}

TEST_F(WizardTest, APartialWrapMustBeAcceptedAfterEveryRun)
{
    // The import works but one of three functions fails. The angle brackets in the message check
    // the escaping: the summary is rich text, where a bare <x> would be taken for a tag and
    // disappear.
    scriptWrapperReport("    return {'ok': False, 'import_ok': True, 'discovered': 3, 'created': 2, 'failed': 1,\n"
                        "            'failures': [{'name': 'f<1>', 'error': 'TypeError: bad'}], 'message': 'Discovered 3, created 2, failed 1 <x>.'}");
    AddPackageWizard wizard;
    runToTestPage(wizard, "pkg");
    TestPage* page = wizard.testPage();
    EXPECT_EQ(page->summary()->text(), "<span style=\"color:#c80;\">\u26a0 Discovered 3, created 2, failed 1 &lt;x&gt;.</span>");
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
    page->allowFailures()->setChecked(true);
    EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
    // A new run clears the tick, so an acceptance given for one report does not carry over to the
    // next.
    page->testButton()->click();
    EXPECT_FALSE(page->allowFailures()->isChecked());
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());

    const py::list calls = fakeSettings.attr("calls");
    // One call from entering the page and one from the click.
    ASSERT_EQ(py::len(calls), 2u);
    const py::dict kwargs = calls[0];
    // The repr pins the names, values, types and order of the arguments in one comparison.
    EXPECT_EQ(py::repr(kwargs).cast<std::string>(),
              "{'package_name': 'pkg', 'identifier_base': 'pkg.functions', 'include_patterns': ['.*'], "
              "'exclude_patterns': ['.*__.*', '.*test.*'], 'max_functions': 1000, 'create_nodes': True}");

    // Going back, changing the entry and coming forward tests again with the new entry.
    wizard.back();
    wizard.configPage()->identifierEdit()->setText("pkg.other");
    wizard.next();
    ASSERT_TRUE(QTest::qWaitFor([&] { return py::len(fakeSettings.attr("calls")) == 3; }, 5000));
    EXPECT_EQ(py::str(fakeSettings.attr("calls")[py::int_(2)]["identifier_base"]).cast<std::string>(), "pkg.other");
}

TEST_F(WizardTest, AWrapperThatCannotRunGivesTheFailureReport)
{
    // The exception must end up in the report instead of leaving the page: its type and text
    // become the message and also the one failure, listed under the package name.
    scriptWrapperReport("    raise RuntimeError('binder exploded')");
    AddPackageWizard wizard;
    runToTestPage(wizard, "pkg");
    EXPECT_EQ(wizard.testPage()->summary()->text(), "<span style=\"color:red;\">\u2717 RuntimeError: binder exploded</span>");
    EXPECT_EQ(wizard.testPage()->reportView()->toPlainText(),
              "RuntimeError: binder exploded\n\nFailures (1):\n----------------------------------------\n"
              "\u2022 pkg\n    RuntimeError: binder exploded\n");
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());

    // An incomplete configuration is not tested.
    wizard.back();
    // An unclosed bracket is no valid pattern, so the configuration is incomplete. The test button
    // is clicked directly while the wizard shows the configuration page.
    wizard.configPage()->includeEdit()->setPlainText("[");
    wizard.testPage()->testButton()->click();
    EXPECT_EQ(wizard.testPage()->summary()->text(), "<span style=\"color:red;\">Fix configuration first</span>");
}

TEST(ReportText, ListsTwoHundredFailuresWithTwelveLinesEach)
{
    TestReport report;
    report.message = "Discovered 250, created 0, failed 250.";
    for (int i = 0; i < 250; ++i) {
        QStringList lines;
        for (int line = 1; line <= 20; ++line)
            lines << QString("line %1").arg(line);
        report.failures.append(TestReport::Failure{QString("f%1").arg(i), "\n  \n" + lines.join('\n') + "\n\n"});
    }
    const QStringList text = reportText(report).split('\n');
    EXPECT_EQ(text[0], report.message);
    EXPECT_EQ(text[2], "Failures (250):");
    EXPECT_EQ(text[3], QString(40, '-'));
    EXPECT_EQ(text[4], "\u2022 f0");
    // Entries 5 to 16 hold the twelve lines that are kept of twenty; entry 17 is the blank line
    // that closes the failure.
    EXPECT_EQ(text[5], "    line 1");
    EXPECT_EQ(text[16], "    line 12");
    EXPECT_EQ(text[17], "");
    // 250 failures less the 200 that are listed. Numbering starts at 0, so f199 is the last one
    // shown.
    EXPECT_EQ(text.last(), "\u2026 and 50 more");
    EXPECT_EQ(text.count("\u2022 f199"), 1);
    EXPECT_EQ(text.count("\u2022 f200"), 0);

    // Exactly at the limit all are listed, so the closing line must be absent.
    report.failures.resize(200);
    EXPECT_FALSE(reportText(report).contains("more"));
    report.failures.clear();
    EXPECT_EQ(reportText(report), report.message + "\n\nNo failures.");
    // A failure without error text still gets its name line, with no indented line below it.
    report.failures.append(TestReport::Failure{"empty", ""});
    EXPECT_TRUE(reportText(report).endsWith("\u2022 empty\n"));
}

TEST(ConfirmPreview, ShowsTheEntryUnderItsKeyWithAsciiEscapes)
{
    PackageEntry entry;
    entry.packageName = "caf\u00e9";
    entry.identifierBase = "cafe.functions";
    entry.includePatterns = {".*"};
    entry.category = "Gr\u00fc\u00dfe";
    EXPECT_EQ(entryPreviewText(entry),
              "{\n  \"caf\\u00e9\": {\n    \"package_name\": \"caf\\u00e9\",\n    \"identifier_base\": \"cafe.functions\",\n"
              "    \"enabled\": true,\n    \"include_patterns\": [\n      \".*\"\n    ],\n    \"exclude_patterns\": [],\n"
              "    \"max_functions\": 1000,\n    \"category\": \"Gr\\u00fc\\u00dfe\"\n  }\n}");
}
