/*
 * Handles Return in a plain text editor as an event filter. For a plain Return or Enter press, it
 * takes the text left of the cursor, derives a line break and indentation from that text alone,
 * and inserts them in place of the editor's own line break. Other events pass through unchanged.
 */
#include "host/scribepad_indent.hpp"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace orvane {
namespace {

constexpr int kIndentWidth = 4;

// The code of a line without a trailing comment (a "#" outside quotes) and trailing blanks.
QString codePart(const QString& line)
{
    // A null quote means the scan is outside a string, the only state in which "#" starts a
    // comment.
    QChar quote;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            // Skips the escaped character: in 'it\'s # 1' the middle quote does not close the
            // string, so the "#" stays text.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('#')) {
            return line.left(i).trimmed();
        }
    }
    return line.trimmed();
}

} // namespace

void ScribepadIndent::install(QPlainTextEdit* editor) { editor->installEventFilter(new ScribepadIndent(editor)); }

QString ScribepadIndent::lineBreakAfter(const QString& lineBeforeCursor)
{
    qsizetype width = 0;
    while (width < lineBeforeCursor.size()
           && (lineBeforeCursor[width] == QLatin1Char(' ') || lineBeforeCursor[width] == QLatin1Char('\t')))
        ++width;
    QString indent = lineBeforeCursor.left(width);
    // For "    if x:  # why" the code part is "if x:", so the new line gets 4 + 4 = 8 spaces.
    if (codePart(lineBeforeCursor).endsWith(QLatin1Char(':')))
        indent += QString(kIndentWidth, QLatin1Char(' '));
    return QLatin1Char('\n') + indent;
}

bool ScribepadIndent::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* editor = qobject_cast<QPlainTextEdit*>(watched);
    // Enter on the keypad carries KeypadModifier, so that one is masked out; Return with Shift,
    // Ctrl or Alt stays with the editor.
    if (!editor || editor->isReadOnly() || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QTextCursor cursor = editor->textCursor();
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    cursor.insertText(lineBreakAfter(before));
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
    // Consumes the key press; otherwise the editor would add a second line break.
    return true;
}

} // namespace orvane
