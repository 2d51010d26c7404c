#pragma once
// TestPage: the add-package wizard's third page. It test-wraps the configuration page's entry with
// the wrapper settings module's `test_package_wrap` (imported only when a test runs, after
// importlib.invalidate_caches() so that a package the install page just installed is found), on
// the GUI thread, and shows a coloured summary and a report of the failures.
//
// The test runs by itself every time the user moves forward onto the page (0 ms after the page is
// shown) and again on "Run Test". Importing a package runs its code in this process: a hanging
// import freezes the window until it returns, which the page says under its button.
//
// Complete when the test passed, or when the package imported, functions were found and the user
// accepts the partial result with the check box (cleared after every run that has failures).
// GUI thread only; takes the GIL for the test and releases it while pending events are painted.

#include <QString>
#include <QVector>
#include <QWizardPage>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace plexora::intake {

struct PackageEntry;

/// What `test_package_wrap` reports; members it lacks read as false, 0, empty.
struct TestReport {
    struct Failure {
        QString name;
        QString error;
    };
    bool ok = false;
    bool importOk = false;
    int discovered = 0;
    int created = 0;
    int failed = 0;
    QVector<Failure> failures;
    QString message;
};

/// The report view's text: the message, an empty line, then the failures (the first 200, each
/// with up to 12 lines of its stripped error, indented by four spaces) or "No failures.".
QString reportText(const TestReport& report);

class TestPage : public QWizardPage {
    Q_OBJECT
public:
    explicit TestPage(QWidget* parent = nullptr);

    void initializePage() override;
    bool isComplete() const override;

    /// True when the last test passed (ok and imported).
    bool testOk() const { return m_testOk; }
    const TestReport& lastReport() const { return m_lastReport; }

    QPushButton* testButton() const { return m_testBtn; }
    QLabel* summary() const { return m_summary; }
    QPlainTextEdit* reportView() const { return m_reportView; }
    QCheckBox* allowFailures() const { return m_allowFailures; }

public Q_SLOTS:
    void runTest();

private:
    static TestReport runWrapperTest(const PackageEntry& entry);

    bool m_testOk = false;
    TestReport m_lastReport;
    QPushButton* m_testBtn;
    QLabel* m_summary;
    QPlainTextEdit* m_reportView;
    QCheckBox* m_allowFailures;
};

} // namespace plexora::intake
