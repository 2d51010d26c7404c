// The add-package wizard end to end with a real installer: the host's own environment under a
// temporary HOME, a wheel built offline from a tiny source tree, pip limited to that wheel's
// folder. A refused name, a failing install, the install, then the configuration, a test wrap of
// the freshly installed package and the confirmation.

#include "libraryIntakeWizard/add_package_wizard.hpp"
#include "libraryIntakeWizard/config_page.hpp"
#include "libraryIntakeWizard/install_page.hpp"
#include "libraryIntakeWizard/test_page.hpp"
#include "tests/support/prompt_recorder.hpp"

#include "host/user_environment.hpp"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace py = pybind11;
using namespace plexora::intake;
using plexora::prompts::ScopedHandler;
using plexora::testing::PromptRecorder;

namespace {

// Missing parent folders are created, so a nested path needs no setup. A failed open ends only
// this helper: the fatal assertion returns from here and the calling test goes on with the failure
// recorded.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

/// Clicks Install and waits for the run to end; returns the status text.
QString install(InstallPage* page, const QString& name)
{
    page->pipNameEdit()->setText(name);
    page->installButton()->click();
    // Both conditions are needed: the run has ended and the page accepts another one. qWaitFor
    // keeps the event loop turning, which the process signals depend on, and gives up after 180
    // seconds.
    const bool ended = QTest::qWaitFor([&] { return !page->isInstalling() && page->installButton()->isEnabled(); }, 180000);
    EXPECT_TRUE(ended) << name.toStdString();
    return page->status()->text();
}

} // namespace

TEST(WizardInstall, InstallsALocalWheelThenTestsAndConfirmsIt)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // HOME is redirected before the default location is asked for, so the environment is prepared
    // under the temporary folder.
    qputenv("HOME", home.path().toUtf8());
    QString error;
    ASSERT_TRUE(orvane::user_environment::prepare(orvane::user_environment::defaultLocation(), &error)) << error.toStdString();
    // The embedded interpreter's own executable builds the wheel, and the log must later name the
    // same one.
    const QString python = QString::fromStdString(py::module_::import("sys").attr("executable").cast<std::string>());

    const QString source = home.filePath("src");
    writeFile(source + "/pyproject.toml",
              "[build-system]\nrequires = [\"setuptools\"]\nbuild-backend = \"setuptools.build_meta\"\n\n"
              "[project]\nname = \"plexora-wheel-sample\"\nversion = \"1.0\"\n");
    writeFile(source + "/plexora_wheel_sample/__init__.py",
              "def double(x):\n    return 2 * x\n\ndef halve(x):\n    return x / 2\n");
    QProcess wheel;
    wheel.setProcessChannelMode(QProcess::MergedChannels);
    // Without build isolation pip uses the setuptools already present. An isolated build would
    // have to fetch it, which --no-index rules out.
    wheel.start(python, {"-m", "pip", "wheel", "--no-deps", "--no-index", "--no-build-isolation", "-w",
                         home.filePath("wheels"), source});
    ASSERT_TRUE(wheel.waitForFinished(180000));
    ASSERT_EQ(wheel.exitCode(), 0) << wheel.readAll().toStdString();
    // These are pip's environment forms of --no-index and --find-links: with them pip resolves
    // names only from the folder holding the wheel just built.
    qputenv("PIP_NO_INDEX", "1");
    qputenv("PIP_FIND_LINKS", home.filePath("wheels").toUtf8());

    PromptRecorder prompts;
    ScopedHandler scope(prompts);
    AddPackageWizard wizard;
    wizard.show();
    wizard.restart();
    InstallPage* page = wizard.installPage();

    // pip would read this text as its -r option with a requirements file, not as a package name.
    page->pipNameEdit()->setText("-r/etc/passwd");
    page->installButton()->click();
    EXPECT_EQ(prompts.titles(), QStringList({"Install"}));
    EXPECT_EQ(page->process(), nullptr) << "a refused name starts nothing";

    // The failed run comes first, so the next line also shows that the page can install again
    // after a failure.
    EXPECT_EQ(install(page, "plexora-no-such-wheel"), "<span style=\"color:red;\">Install failed (exit 1)</span>");
    EXPECT_EQ(install(page, "plexora-wheel-sample"), "<span style=\"color:green;\">Install succeeded</span>")
        << page->log()->toPlainText().toStdString();
    EXPECT_TRUE(page->log()->toPlainText().contains("Successfully installed plexora-wheel-sample-1.0"));
    EXPECT_TRUE(page->log()->toPlainText().startsWith("$ " + python + " -m pip install"));

    wizard.next();
    // The project is named with hyphens but its module with underscores; the configuration must
    // carry the importable name.
    EXPECT_EQ(wizard.configPage()->packageNameEdit()->text(), "plexora_wheel_sample");
    EXPECT_EQ(wizard.configPage()->identifierEdit()->text(), "plexora_wheel_sample.functions");
    wizard.next();
    TestPage* test = wizard.testPage();
    // Any of the three marks ends the wait, so a bad outcome fails on the exact text below instead
    // of running into the timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test->summary()->text().contains("\u2713") || test->summary()->text().contains("\u2717")
                                             || test->summary()->text().contains("\u26a0"); },
                                60000));
    // The two discovered functions are double and halve from the sample module.
    EXPECT_EQ(test->summary()->text(), "<span style=\"color:green;\">\u2713 Discovered 2, created 2, failed 0.</span>")
        << test->reportView()->toPlainText().toStdString();
    ASSERT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
    wizard.next();
    EXPECT_TRUE(wizard.confirmPage()->preview()->toPlainText().startsWith(
        "{\n  \"plexora_wheel_sample\": {\n    \"package_name\": \"plexora_wheel_sample\","));
    wizard.accept();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(wizard.configKey(), "plexora_wheel_sample");
}
