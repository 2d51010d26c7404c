/*
 * Sorts key presses in a plain text box into running code, adding an indented line, asking for an
 * interrupt or stepping through history. Keys that keyPressEvent handles return early, and the
 * rest reach QPlainTextEdit. Submitting emits the text but leaves the box and the history position
 * as they are.
 */
#include "host/console_input.hpp"

#include "common/guard.hpp"

#include <QKeyEvent>
#include <algorithm>
#include <QTextBlock>

namespace orvane {

ConsoleInput::ConsoleInput(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    setPlaceholderText(tr("Type Python code · Enter runs · Shift+Enter adds a line"));
}

QSize ConsoleInput::sizeHint() const
{
    // The height follows the text between 1 and 8 lines: 3 lines give 3 * lineSpacing + 14 pixels,
    // 20 lines the same as 8.
    const int lines = std::clamp(document()->blockCount(), 1, 8);
    return {QPlainTextEdit::sizeHint().width(), fontMetrics().lineSpacing() * lines + 14};
}

void ConsoleInput::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const QTextCursor cursor = textCursor();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QString code = toPlainText();
        if (shift) {
            newIndentedLine();
            return;
        }
        // Without a check, or with Ctrl held, this stays true and the code goes on to be
        // submitted.
        bool complete = true;
        if (!ctrl && m_isComplete)
            plexora::guarded("ConsoleInput.isComplete", [&] { complete = m_isComplete(code); });
        if (!complete) {
            newIndentedLine();
            return;
        }
        if (code.trimmed().isEmpty())
            return;
        Q_EMIT submitted(code);
        return;
    }
    case Qt::Key_Up:
        if (!cursor.block().previous().isValid() && walkHistory(-1))
            return;
        break;
    case Qt::Key_Down:
        if (!cursor.block().next().isValid() && walkHistory(+1))
            return;
        break;
    case Qt::Key_Tab:
        insertPlainText(QStringLiteral("    "));
        return;
    case Qt::Key_C:
        if (ctrl && !cursor.hasSelection()) {
            Q_EMIT interruptRequested();
            return;
        }
        break;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ConsoleInput::newIndentedLine()
{
    // Read before the newline goes in, while the cursor is still on the old line: "    if x:" has
    // 4 spaces and a colon, so the new line gets 8.
    const QString line = textCursor().block().text();
    QString indent;
    for (const QChar ch : line) {
        if (ch != QLatin1Char(' '))
            break;
        indent += ch;
    }
    if (line.trimmed().endsWith(QLatin1Char(':')))
        indent += QStringLiteral("    ");
    insertPlainText(QStringLiteral("\n") + indent);
    updateGeometry();
}

bool ConsoleInput::walkHistory(int step)
{
    if (!m_history || m_history->isEmpty())
        return false;
    // -1 means not walking. With 3 entries, the first Up saves the draft, starts from 3 and shows
    // entry 2; Down then reaches 3, restores the draft and returns to -1.
    if (m_historyIndex < 0) {
        if (step > 0)
            return false;
        m_draft = toPlainText();
        m_historyIndex = m_history->size();
    }
    const int next = m_historyIndex + step;
    // Already at the oldest entry: the key is used up and the text stays.
    if (next < 0)
        return true;
    m_historyIndex = next;
    setPlainText(next >= m_history->size() ? m_draft : m_history->at(next));
    if (next >= m_history->size())
        m_historyIndex = -1;
    moveCursor(QTextCursor::End);
    updateGeometry();
    return true;
}

} // namespace orvane
