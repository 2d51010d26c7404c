#pragma once
// Kernelboard: the host's Python console over an in-process kernel (PythonKernel).
//
// It shows each run as "In [n]:" with the code, then what the code printed, its traceback in the
// error colour, and "Out[n]:" with the value of a final expression. Runs are synchronous on the
// GUI thread: `execute` returns when the code has ended, a KeyboardInterrupt included (shown, not
// raised). While code runs the input box is locked; the interrupt (Ctrl+C, the panel's button, or
// request_interrupt_kernel / interrupt_kernel) stops it as interrupt_gate.hpp describes.
// After every run the workspace view is told to refresh, since code may change the workspace.
//
// Python face (the widget the host hands out as `console_widget.jupyterConsoleWidget`):
//   execute(code, hidden=False, interactive=False)   run code; `interactive` = typed by a user
//                                                     (kept in the input history)
//   execute_code                                      a signal object: emit(code) runs the code
//   request_interrupt_kernel(), interrupt_kernel()    stop the running code
//   kernel_manager.kernel.shell.user_ns               the user namespace (a dict)
//   clear()

#include <QStringList>
#include <QTextCharFormat>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace orvane {

class ConsoleInput;
class PythonKernel;

class Kernelboard : public QWidget {
    Q_OBJECT
public:
    explicit Kernelboard(QWidget* parent = nullptr);

    PythonKernel* kernel() const { return m_kernel; }
    /// Runs `code` and returns when it has ended (see the header comment).
    void execute(const QString& code, bool hidden = false, bool interactive = false);
    /// Stops the running code; does nothing while nothing runs.
    void interruptKernel();
    void clear();
    /// Switches the colours of new and earlier transcript lines alike.
    void setTheme(const QString& theme);

    /// The transcript, for tests and copying.
    QString transcript() const;
    const QStringList& history() const { return m_history; }
    ConsoleInput* input() const { return m_input; }

Q_SIGNALS:
    /// Emitting it runs the code (connected to `execute`).
    void executeCode(const QString& code);
    void runStateChanged(bool running);
    void historyAdded(const QString& code);
    /// After every run: the workspace may have changed.
    void ranCode();

private:
    enum class Style { Prompt, Code, Output, Error, Result };
    QTextCharFormat formatFor(Style style) const;
    void append(const QString& text, Style style);
    /// Gives every line written so far the colours of the current theme.
    void recolour();
    void echo(int count, const QString& code);
    void submitInput(const QString& code);
    void setRunning(bool running);
    void showRunState();

    PythonKernel* m_kernel;
    QPlainTextEdit* m_transcript;
    QLabel* m_prompt;
    ConsoleInput* m_input;
    QStringList m_history;
    QString m_theme;
    int m_depth = 0;
};

} // namespace orvane
