/*
 * Runs the wrapper test on the configuration page's entry and turns the returned dict into a
 * coloured summary line and a plain-text report. Entering the page resets its state and queues
 * runTest, which blocks in runWrapperTest and then stores m_lastReport and m_testOk. isComplete
 * works from those two and the check box, so completeChanged is emitted after a run and after a
 * toggle to make the wizard ask again. Python errors and standard exceptions raised by the test
 * become a report with one failure, so they are shown like any other result.
 */
#include "libraryIntakeWizard/test_page.hpp"

#include "libraryIntakeWizard/config_page.hpp"
#include "libraryIntakeWizard/rich_text.hpp"
#include "libraryIntakeWizard/view_fonts.hpp"

#include "support/gil.hpp"
#include "support/guard.hpp"
#include "support/py_convert.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWizard>


namespace py = pybind11;

namespace plexora::intake {

namespace {

constexpr int kListedFailures = 200;
constexpr int kErrorLines = 12;
const char* const kSettingsModule = "orvane_ext_plexora.core.binder_settings";

/// Python's str.splitlines of the stripped text.
QStringList errorLines(const QString& error)
{
    // Takes the GIL itself because runTest builds the report text after runWrapperTest has given
    // it up. Acquiring it again while it is held is allowed. An error that is blank after
    // stripping yields no lines.
    py::gil_scoped_acquire gil;
    QStringList lines;
    for (const py::handle line : py::str(error.toStdString()).attr("strip")().attr("splitlines")())
        lines << qtText(line);
    return lines;
}

TestReport reportFrom(const py::handle& result)
{
    // The borrow does not check the type, so the result must really be a dict. Missing members
    // take the fallback. A count that cannot become an int throws a cast error, which
    // runWrapperTest turns into a failure report.
    const py::dict report = py::reinterpret_borrow<py::dict>(result);
    const auto member = [&](const char* name, py::object fallback) {
        return report.contains(name) ? py::reinterpret_borrow<py::object>(report[name]) : fallback;
    };
    TestReport converted;
    converted.ok = pyTruthy(member("ok", py::bool_(false)));
    converted.importOk = pyTruthy(member("import_ok", py::bool_(false)));
    converted.discovered = member("discovered", py::int_(0)).cast<int>();
    converted.created = member("created", py::int_(0)).cast<int>();
    converted.failed = member("failed", py::int_(0)).cast<int>();
    converted.message = qtText(member("message", py::str("")));
    for (const py::handle failure : member("failures", py::list())) {
        const py::dict fields = py::reinterpret_borrow<py::dict>(failure);
        converted.failures.append({fields.contains("name") ? qtText(fields["name"]) : QString(),
                                   fields.contains("error") ? qtText(fields["error"]) : QString()});
    }
    return converted;
}

TestReport failureReport(const QString& packageName, const QString& text)
{
    // importOk stays false and discovered stays 0, so isComplete refuses this report even when the
    // check box is ticked.
    TestReport report;
    report.failed = 1;
    report.failures.append({packageName.isEmpty() ? QStringLiteral("?") : packageName, text});
    report.message = text;
    return report;
}

/// Lets the window paint the disabled button and the "Testing…" status before the test blocks.
void paintPendingEvents()
{
    // The GIL is released so that Python code in other threads can run while events are handled.
    // The caller has disabled the button before, so a click handled here cannot start a second run
    // inside the first.
    withGilReleased([] { QApplication::processEvents(); });
}

} // namespace

QString reportText(const TestReport& report)
{
    QStringList lines{report.message, QString()};
    if (report.failures.isEmpty()) {
        lines << QStringLiteral("No failures.");
        return lines.join(QLatin1Char('\n'));
    }
    lines << QStringLiteral("Failures (%1):").arg(report.failures.size()) << QString(40, QLatin1Char('-'));
    // With 250 failures the heading says 250, the loop lists the first 200 and the last line reads
    // "… and 50 more". With 3 failures the loop ends at 3 and that line is left out.
    for (int i = 0; i < std::min<int>(kListedFailures, report.failures.size()); ++i) {
        const TestReport::Failure& failure = report.failures[i];
        lines << QStringLiteral("\u2022 ") + failure.name;
        for (const QString& line : errorLines(failure.error).mid(0, kErrorLines))
            lines << QStringLiteral("    ") + line;
        lines << QString();
    }
    if (report.failures.size() > kListedFailures)
        lines << QStringLiteral("\u2026 and %1 more").arg(report.failures.size() - kListedFailures);
    return lines.join(QLatin1Char('\n'));
}

TestPage::TestPage(QWidget* parent) : QWizardPage(parent)
{
    setTitle(QStringLiteral("Test Wrapper"));
    setSubTitle(QStringLiteral("Import the package and create auto-wrapper node classes. Failures are listed below."));

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    m_testBtn = new QPushButton(QStringLiteral("Run Test"));
    m_summary = new QLabel();
    m_summary->setWordWrap(true);
    row->addWidget(m_testBtn);
    row->addStretch();
    row->addWidget(m_summary);
    layout->addLayout(row);

    auto* note = new QLabel(QStringLiteral("The test imports the package inside this program; an import that hangs "
                                           "keeps the window busy until it returns."));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: gray; font-size: 9pt;"));
    layout->addWidget(note);

    m_reportView = new QPlainTextEdit();
    m_reportView->setReadOnly(true);
    m_reportView->setFont(wizardViewFont());
    layout->addWidget(m_reportView);

    m_allowFailures = new QCheckBox(QStringLiteral("Allow finishing even if some functions failed to wrap"));
    layout->addWidget(m_allowFailures);

    connect(m_testBtn, &QPushButton::clicked, this, [this] { guarded("TestPage.runTest", [this] { runTest(); }); });
    connect(m_allowFailures, &QCheckBox::toggled, this, [this] { Q_EMIT completeChanged(); });
}

void TestPage::initializePage()
{
    m_testOk = false;
    m_lastReport = TestReport();
    m_summary->clear();
    m_reportView->clear();
    m_allowFailures->setChecked(false);
    // QWizard calls initializePage before it shows the page. The zero timer lets control return to
    // the event loop first, so the blocking test does not start while the previous page is still
    // up. With this page as context, the call is dropped if the page is destroyed earlier.
    QTimer::singleShot(0, this, [this] { guarded("TestPage.runTest", [this] { runTest(); }); });
}

bool TestPage::isComplete() const
{
    if (m_testOk)
        return true;
    // A partial result can be accepted only when there is something to accept: a failed import, or
    // a package in which no functions were found, keeps the page incomplete whatever the check box
    // says.
    if (m_lastReport.importOk && m_lastReport.discovered > 0)
        return m_allowFailures->isChecked();
    return false;
}

TestReport TestPage::runWrapperTest(const PackageEntry& entry)
{
    // The GIL must cover the handlers too: they call Python's traceback module, and the caught
    // error holds Python references.
    py::gil_scoped_acquire gil;
    try {
        const py::module_ importlib = py::module_::import("importlib");
        importlib.attr("invalidate_caches")();
        const py::object settings = importlib.attr("import_module")(kSettingsModule);
        // Going through toPython gives the test the same Python values that a settings entry
        // holds. The enabled flag and the category are not passed on.
        const py::dict wanted = toPython(entry);
        const py::object result = settings.attr("test_package_wrap")(
            py::arg("package_name") = wanted["package_name"], py::arg("identifier_base") = wanted["identifier_base"],
            py::arg("include_patterns") = wanted["include_patterns"],
            py::arg("exclude_patterns") = wanted["exclude_patterns"],
            py::arg("max_functions") = wanted["max_functions"], py::arg("create_nodes") = true);
        return reportFrom(result);
    } catch (py::error_already_set& error) {
        // format_exception_only returns a list of lines without the call stack. Joined and
        // stripped, it reads for instance "ModuleNotFoundError: No module named 'foo'"; a
        // SyntaxError can span several lines.
        const py::object lines = py::module_::import("traceback").attr("format_exception_only")(error.type(), error.value());
        return failureReport(entry.packageName, qtText(py::str("").attr("join")(lines).attr("strip")()));
    } catch (const std::exception& error) {
        return failureReport(entry.packageName, QString::fromStdString(error.what()));
    }
}

void TestPage::runTest()
{
    // Page id 1 must be the configuration page. Outside a wizard, or with another page type under
    // that id, the cast gives null and nothing is tested.
    auto* config = wizard() ? qobject_cast<ConfigPage*>(wizard()->page(1)) : nullptr;
    if (!config)
        return;
    if (!config->isComplete()) {
        m_summary->setText(span(QStringLiteral("red"), QStringLiteral("Fix configuration first")));
        return;
    }
    // Held by value, so events handled in paintPendingEvents cannot change the entry under test.
    const PackageEntry entry = config->entry();
    m_testBtn->setEnabled(false);
    m_summary->setText(span(QStringLiteral("orange"), QStringLiteral("Testing\u2026")));
    paintPendingEvents();

    m_lastReport = runWrapperTest(entry);
    // Both flags are required: a result that claims ok without a successful import does not pass.
    m_testOk = m_lastReport.ok && m_lastReport.importOk;
    m_reportView->setPlainText(reportText(m_lastReport));
    // The label shows rich text, so a message containing "<module>" would lose that part without
    // escaping. The report view above takes plain text and gets the message as it is.
    const QString message = m_lastReport.message.toHtmlEscaped();
    if (m_testOk) {
        m_summary->setText(span(QStringLiteral("green"), QStringLiteral("\u2713 ") + message));
    } else if (m_lastReport.importOk) {
        m_summary->setText(span(QStringLiteral("#c80"), QStringLiteral("\u26a0 ") + message));
        // Withdraws an acceptance given for an earlier run, so the user has to agree to this run's
        // failures.
        if (m_lastReport.failed > 0)
            m_allowFailures->setChecked(false);
    } else {
        m_summary->setText(span(QStringLiteral("red"), QStringLiteral("\u2717 ") + message));
    }
    m_testBtn->setEnabled(true);
    Q_EMIT completeChanged();
}

} // namespace plexora::intake
