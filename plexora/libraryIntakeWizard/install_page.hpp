#pragma once
// InstallPage: the add-package wizard's first page. It installs a Python package before it is
// configured, with pip run by the interpreter the system runs in (sys.executable, which inside
// the host is the user's own environment under ~/.orvane) or with uv, or skips that step.
//
// The installer runs as a child process with an argument list, never through a shell: the name is
// one argument, exactly as trimmed. A name that does not look like a requirement (it must begin
// with a letter or digit and hold only letters, digits, blanks and "._-[],<>=!~*+") is refused
// with a message, so that nothing typed can become an installer option, a URL or a path.
//
// Its combined output is decoded, cleaned (install_output.hpp) and shown per complete line in a
// log of at most 2000 lines, with a coloured status below. The page never holds the wizard back
// (always complete). A process that fails to start ends the "Installing…" state with the error.
// The wizard asks before it closes while an install runs (isInstalling, stopInstall).
// GUI thread only.

#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QWizardPage>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProcess;
class QPushButton;
class QRadioButton;

namespace plexora::intake {

/// Lines of output held back while no line feed arrives, at most.
inline constexpr int kMaxPendingLogChars = 4000;
/// Lines the log keeps; older ones drop out.
inline constexpr int kMaxLogLines = 2000;

/// True when `name` may be handed to an installer as a requirement (see the header comment).
bool isAcceptableRequirement(const QString& name);

class InstallPage : public QWizardPage {
    Q_OBJECT
public:
    explicit InstallPage(QWidget* parent = nullptr);
    ~InstallPage() override;

    bool isComplete() const override { return true; }

    /// The installer's command line, program first, for the current installer choice.
    QStringList buildCommand(const QString& pipName) const;

    /// True while the latest installer process runs.
    bool isInstalling() const;
    /// Kills a running installer and waits for its end.
    void stopInstall();

    QLineEdit* pipNameEdit() const { return m_pipNameEdit; }
    QRadioButton* pipRadio() const { return m_pipRadio; }
    QRadioButton* uvRadio() const { return m_uvRadio; }
    QCheckBox* skipCheck() const { return m_skipCheck; }
    QPushButton* installButton() const { return m_installBtn; }
    QPlainTextEdit* log() const { return m_log; }
    QLabel* status() const { return m_status; }
    QProcess* process() const { return m_process; }

    /// Feeds cleaned output through the line buffer into the log.
    void appendLogText(const QString& text);

public Q_SLOTS:
    void runInstall();

private:
    void onSkipToggled(bool checked);
    void onProcessOutput();
    void onProcessFinished(int exitCode);
    void onProcessError();
    void flushPending();

    QLineEdit* m_pipNameEdit;
    QButtonGroup* m_installerGroup;
    QRadioButton* m_pipRadio;
    QRadioButton* m_uvRadio;
    QCheckBox* m_skipCheck;
    QPushButton* m_installBtn;
    QPlainTextEdit* m_log;
    QLabel* m_status;
    QProcess* m_process = nullptr;
    /// One decoder for the whole run: a character whose bytes come in two reads stays whole.
    QStringDecoder m_outputDecoder{QStringDecoder::Utf8};
    QString m_logBuffer;
};

} // namespace plexora::intake
