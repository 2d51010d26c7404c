/*
 * Runs pip or uv as a child process and shows its output in a log while the window stays
 * responsive. runInstall() checks the name, builds the command and starts a QProcess; its signals
 * then drive the rest: output is decoded, cleaned and split into lines, and the end or a failed
 * start sets the status and frees the button. m_process marks the current run, and m_logBuffer
 * holds the unfinished last line between reads. Both the buffer and the decoder must be reset
 * before a new run. stopInstall() cuts the signals before it kills the process.
 */
#include "libraryIntakeWizard/install_page.hpp"

#include "libraryIntakeWizard/install_output.hpp"
#include "libraryIntakeWizard/rich_text.hpp"
#include "libraryIntakeWizard/view_fonts.hpp"

#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"
#include "support/gil.hpp"
#include "support/guard.hpp"
#include "support/prompts.hpp"

#include <pybind11/pybind11.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace py = pybind11;

namespace plexora::intake {

namespace {

/// The interpreter the system runs in.
QString interpreterPath()
{
    // Using sys.executable with "-m" installs with the very Python this program runs in, not with
    // whichever one comes first on the PATH.
    py::gil_scoped_acquire gil;
    return QString::fromStdString(py::module_::import("sys").attr("executable").cast<std::string>());
}

} // namespace

bool isAcceptableRequirement(const QString& name)
{
    // The first character must be a letter or digit, so the text cannot be read as an option:
    // "pillow[extra]>=10" matches, "-r" does not. Slash, colon and "@" are outside the set, so
    // URLs and paths with directories are refused too.
    static const QRegularExpression requirement(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._\\-\\[\\],<>=!~*+ ]*$"));
    return requirement.match(name).hasMatch();
}

InstallPage::InstallPage(QWidget* parent) : QWizardPage(parent)
{
    setTitle(QStringLiteral("Install Package"));
    setSubTitle(QStringLiteral("Optionally install the package with pip or uv pip before wrapping it."));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_pipNameEdit = new QLineEdit();
    m_pipNameEdit->setPlaceholderText(QStringLiteral("e.g. pillow, requests, scikit-image"));
    form->addRow(QStringLiteral("Pip package name:"), m_pipNameEdit);

    m_installerGroup = new QButtonGroup(this);
    m_installerGroup->setExclusive(true);
    m_pipRadio = new QRadioButton(QStringLiteral("pip"));
    m_pipRadio->setChecked(true);
    m_uvRadio = new QRadioButton(QStringLiteral("uv pip"));
    m_installerGroup->addButton(m_pipRadio);
    m_installerGroup->addButton(m_uvRadio);
    auto* installers = new QHBoxLayout();
    installers->addWidget(m_pipRadio);
    installers->addWidget(m_uvRadio);
    installers->addStretch();
    form->addRow(QStringLiteral("Installer:"), installers);

    m_skipCheck = new QCheckBox(QStringLiteral("Skip install (already installed)"));
    form->addRow(new QLabel(), m_skipCheck);
    layout->addLayout(form);

    m_installBtn = new QPushButton(QStringLiteral("Install"));
    layout->addWidget(m_installBtn);

    m_log = new QPlainTextEdit();
    m_log->setReadOnly(true);
    // When the limit is reached the oldest lines are dropped, which bounds the log's memory during
    // a long install.
    m_log->setMaximumBlockCount(kMaxLogLines);
    m_log->setFont(wizardViewFont());
    m_log->setStyleSheet(theming::codeEditorQss(theming::resolveThemeId(this)));
    layout->addWidget(m_log);

    m_status = new QLabel();
    layout->addWidget(m_status);

    connect(m_installBtn, &QPushButton::clicked, this, [this] { guarded("InstallPage.runInstall", [this] { runInstall(); }); });
    connect(m_skipCheck, &QCheckBox::toggled, this,
            [this](bool checked) { guarded("InstallPage.onSkipToggled", [&] { onSkipToggled(checked); }); });
    connect(m_pipNameEdit, &QLineEdit::textChanged, this, [this] { Q_EMIT completeChanged(); });
}

InstallPage::~InstallPage()
{
    // Destroying a running QProcess kills it; the wizard asks the user before it gets here.
    stopInstall();
}

QStringList InstallPage::buildCommand(const QString& pipName) const
{
    if (m_uvRadio->isChecked()) {
        // A uv program on the PATH is preferred; otherwise uv is run as a module of the
        // interpreter, which works only if it is installed there.
        const QString uv = QStandardPaths::findExecutable(QStringLiteral("uv"));
        if (!uv.isEmpty())
            return {uv, QStringLiteral("pip"), QStringLiteral("install"), QStringLiteral("--color"), QStringLiteral("never"), pipName};
        return {interpreterPath(), QStringLiteral("-m"), QStringLiteral("uv"), QStringLiteral("pip"),
                QStringLiteral("install"), QStringLiteral("--color"), QStringLiteral("never"), pipName};
    }
    // The name is one list element and no shell is involved, so "pillow >= 10" reaches the
    // installer as a single argument without quoting.
    return {interpreterPath(), QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("install"),
            QStringLiteral("--progress-bar"), QStringLiteral("off"), QStringLiteral("--disable-pip-version-check"), pipName};
}

bool InstallPage::isInstalling() const
{
    // Null until the first install. A process that is still starting counts as installing too.
    return m_process && m_process->state() != QProcess::NotRunning;
}

void InstallPage::stopInstall()
{
    if (!isInstalling())
        return;
    // Must come before kill(): the wait below can deliver the finished signal, and its handler
    // would touch the page's widgets, possibly while the destructor is running.
    m_process->disconnect(this);
    m_process->kill();
    // Blocks the GUI thread for up to 5 seconds. The GIL is given up meanwhile so that other
    // Python threads can go on.
    withGilReleased([this] { return m_process->waitForFinished(5000); });
}

void InstallPage::runInstall()
{
    const QString pipName = m_pipNameEdit->text().trimmed();
    if (pipName.isEmpty()) {
        prompts::warning(this, QStringLiteral("Install"), QStringLiteral("Enter a pip package name to install."));
        return;
    }
    if (!isAcceptableRequirement(pipName)) {
        prompts::warning(this, QStringLiteral("Install"),
                         QStringLiteral("\u201c%1\u201d is not a package name the installer is given.\n"
                                        "Enter a name such as pillow, optionally with extras and a version "
                                        "(for example pillow[extra]>=10); it must begin with a letter or digit.")
                             .arg(pipName));
        return;
    }
    // The disabled button alone does not prevent a second run, because ticking and unticking "Skip
    // install" enables it again. This check keeps it to one installer at a time.
    if (isInstalling())
        return;

    const QStringList command = buildCommand(pipName);
    // Joined with spaces for reading only; the process below gets the list itself.
    m_log->appendPlainText(QStringLiteral("$ ") + command.join(QLatin1Char(' ')) + QStringLiteral("\n"));
    m_status->setText(span(QStringLiteral("orange"), QStringLiteral("Installing\u2026")));
    m_installBtn->setEnabled(false);
    // An earlier run may have ended in the middle of a line or of a multi-byte character. Without
    // both resets its remains would run into the new output.
    m_logBuffer.clear();
    m_outputDecoder.resetState();

    m_process = new QProcess(this);
    // Error output joins standard output, so one signal and one decoder serve both and the log
    // keeps their order.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Starts from the system environment, so PATH, proxy settings and the like still reach the
    // installer. The added variables ask for UTF-8, which the decoding relies on, and for output
    // without colours and progress bars.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    environment.insert(QStringLiteral("PYTHONUTF8"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PIP_PROGRESS_BAR"), QStringLiteral("off"));
    environment.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    environment.insert(QStringLiteral("UV_NO_PROGRESS"), QStringLiteral("1"));
    m_process->setProcessEnvironment(environment);

    // The handlers capture the process of this run and compare it with m_process, so a late signal
    // from an earlier run cannot change the log or status of the current one.
    QProcess* process = m_process;
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == m_process)
            guarded("InstallPage.onProcessOutput", [this] { onProcessOutput(); });
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode) {
        if (process == m_process)
            guarded("InstallPage.onProcessFinished", [&] { onProcessFinished(exitCode); });
    });
    // After a failed start QProcess emits no finished signal, so this case has to be handled here.
    // Other errors, such as a crash, are followed by finished and would be reported twice.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (process == m_process && error == QProcess::FailedToStart)
            guarded("InstallPage.onProcessError", [this] { onProcessError(); });
    });
    // Started last, because a failure can be signalled from within start() and would be missed if
    // the connections came later. The first element is the program, the rest its arguments.
    process->start(command.first(), command.mid(1));
}

void InstallPage::onSkipToggled(bool checked)
{
    // The casts give the list a single element type; the loop could not deduce one from button,
    // line edit and radio pointers.
    for (QWidget* input : {static_cast<QWidget*>(m_installBtn), static_cast<QWidget*>(m_pipNameEdit),
                           static_cast<QWidget*>(m_pipRadio), static_cast<QWidget*>(m_uvRadio)})
        input->setEnabled(!checked);
    m_status->setText(checked ? span(QStringLiteral("gray"), QStringLiteral("Install skipped")) : QString());
    Q_EMIT completeChanged();
}

// The decoder keeps incomplete bytes between calls. If E2 80 arrives in one read and A6 in the
// next, the second read yields the whole ellipsis character.
void InstallPage::onProcessOutput()
{
    if (!m_process)
        return;
    // Invalid bytes become U+FFFD, as decodeProcessBytes makes them.
    appendLogText(sanitizeInstallLog(m_outputDecoder.decode(m_process->readAllStandardOutput())));
}

void InstallPage::appendLogText(const QString& text)
{
    if (text.isEmpty())
        return;
    m_logBuffer += text;
    if (m_logBuffer.contains(QLatin1Char('\n'))) {
        // The piece after the last newline is unfinished, or empty if the text ended with one, and
        // waits in the buffer. With "Collecting a\n\nDown" the log gets "Collecting a", the blank
        // line is dropped and "Down" stays.
        QStringList pieces = m_logBuffer.split(QLatin1Char('\n'));
        m_logBuffer = pieces.takeLast();
        QStringList kept;
        for (const QString& piece : pieces) {
            if (!piece.trimmed().isEmpty())
                kept << piece;
        }
        if (!kept.isEmpty())
            m_log->appendPlainText(kept.join(QLatin1Char('\n')));
    } else if (m_logBuffer.size() > kMaxPendingLogChars) {
        // Output that never sends a newline would otherwise grow the buffer without limit and stay
        // invisible. The price is that such a line is broken in the log.
        flushPending();
    }
}

void InstallPage::flushPending()
{
    // Also called when the run ends, since the last line of output need not close with a newline.
    const QString pending = m_logBuffer.trimmed();
    m_logBuffer.clear();
    if (!pending.isEmpty())
        m_log->appendPlainText(pending);
}

void InstallPage::onProcessFinished(int exitCode)
{
    flushPending();
    // "Skip install" may have been ticked during the run, in which case the button stays disabled.
    m_installBtn->setEnabled(!m_skipCheck->isChecked());
    m_status->setText(exitCode == 0 ? span(QStringLiteral("green"), QStringLiteral("Install succeeded"))
                                    : span(QStringLiteral("red"), QStringLiteral("Install failed (exit %1)").arg(exitCode)));
    Q_EMIT completeChanged();
}

void InstallPage::onProcessError()
{
    flushPending();
    m_installBtn->setEnabled(!m_skipCheck->isChecked());
    // The error text is placed inside markup, so it is escaped; a "<" in it would otherwise be
    // taken as the start of a tag.
    m_status->setText(span(QStringLiteral("red"),
                           QStringLiteral("Install failed: %1").arg(m_process->errorString().toHtmlEscaped())));
    Q_EMIT completeChanged();
}

} // namespace plexora::intake
