#pragma once
// ConsoleInput: the console's input box. Enter runs the input when it is complete (a block or an
// open bracket continues on a new, indented line; an empty line ends a block), Shift+Enter always
// adds a line, Ctrl+Enter always runs. Up/Down on the first/last line walk the input history.
// Ctrl+C without a selection asks to interrupt the running code; Tab inserts four spaces.

#include <QPlainTextEdit>
#include <QStringList>

#include <functional>

namespace orvane {

class ConsoleInput : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ConsoleInput(QWidget* parent = nullptr);

    /// Decides whether an input is complete; the console asks its kernel.
    void setCompletenessCheck(std::function<bool(const QString&)> check) { m_isComplete = std::move(check); }
    /// Inputs, oldest first, for Up/Down.
    void setHistory(const QStringList* history) { m_history = history; }
    /// Forgets where Up/Down had got to (after a run).
    void resetHistoryPosition() { m_historyIndex = -1; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void submitted(const QString& code);
    void interruptRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void newIndentedLine();
    bool walkHistory(int step);

    std::function<bool(const QString&)> m_isComplete;
    const QStringList* m_history = nullptr;
    int m_historyIndex = -1;
    QString m_draft;
};

} // namespace orvane
