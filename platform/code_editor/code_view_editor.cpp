/*
 * Draws line numbers in a strip beside a plain-text view and keeps chosen lines tinted. The list
 * of marked lines is the shared state: a highlight call fills it, applyMarks turns it into extra
 * selections for the text, and paintGutter reads it to pick each number's colour. The strip is a
 * separate widget, so a change of marks or colours needs both applyMarks and a repaint of the
 * strip. Qt's block-count, update and resize notifications keep its width, scroll offset and
 * geometry in step with the text.
 */
#include "code_editor/code_view_editor.hpp"

#include "code_editor/line_number_gutter.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <set>

namespace code_editor {
namespace {

constexpr int kGutterPadding = 8;

CodeViewColors colorsFor(const QString& theme)
{
    // The values fill CodeViewColors by position, so their order must follow the struct's fields.
    // The fourth, the line mark, has an alpha below 255 and so blends with what lies beneath it.
    if (theme == QLatin1String("light"))
        return {QColor(0xf3, 0xf4, 0xf6), QColor(0x9a, 0xa0, 0xa8), QColor(0x1f, 0x5f, 0xbf),
                QColor(0x2f, 0x7c, 0xf6, 48), QColor(0xdd, 0xe0, 0xe4)};
    return {QColor(0x1e, 0x20, 0x24), QColor(0x6b, 0x72, 0x7d), QColor(0x8c, 0xc4, 0xff),
            QColor(0x3d, 0x8b, 0xfd, 64), QColor(0x2c, 0x2f, 0x35)};
}

} // namespace

CodeViewEditor::CodeViewEditor(QWidget* parent)
    : QPlainTextEdit(parent), m_gutter(new LineNumberGutter(this)), m_theme(QStringLiteral("dark")),
      m_colors(colorsFor(m_theme))
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateGutterWidth(); });
    // Marks belong to line numbers: re-applied when the text is replaced or edited.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_markedLines.isEmpty())
            applyMarks();
    });
    connect(this, &QPlainTextEdit::updateRequest, this,
            [this](const QRect& rect, int dy) { updateGutter(rect, dy); });
    updateGutterWidth();
}

void CodeViewEditor::set_theme(const QString& theme)
{
    m_theme = theme == QLatin1String("light") ? QStringLiteral("light") : QStringLiteral("dark");
    // The mark colour is copied into each extra selection, so existing marks must be rebuilt after
    // this; the gutter reads m_colors as it paints and needs only a repaint.
    m_colors = colorsFor(m_theme);
    applyMarks();
    m_gutter->update();
}

void CodeViewEditor::highlight_line_ranges(const QList<QPair<int, int>>& ranges)
{
    const int lineCount = document()->blockCount();
    // The set merges overlapping or repeated ranges and yields the lines in ascending order.
    std::set<int> lines;
    for (const auto& [first, last] : ranges) {
        // Clamping before the loop bounds the work by the document's size: in a 10-line document
        // the range (-3, 1000000) becomes 0 to 9, and a range wholly outside or reversed runs no
        // iteration.
        const int from = std::max(first, 0);
        const int to = std::min(last, lineCount - 1);
        for (int line = from; line <= to; ++line)
            lines.insert(line);
    }
    m_markedLines = QList<int>(lines.begin(), lines.end());
    applyMarks();
    m_gutter->update();
    if (!ranges.isEmpty() && !m_markedLines.isEmpty()) {
        // Scroll to the first line of the first range that marks anything.
        for (const auto& [first, last] : ranges) {
            if (first <= last && last >= 0 && first < lineCount) {
                scrollToLine(std::max(first, 0));
                break;
            }
        }
    }
}

void CodeViewEditor::clear_line_highlights()
{
    m_markedLines.clear();
    applyMarks();
    m_gutter->update();
}

void CodeViewEditor::applyMarks()
{
    const int lineCount = document()->blockCount();
    m_markedLines.erase(std::remove_if(m_markedLines.begin(), m_markedLines.end(),
                                       [lineCount](int line) { return line >= lineCount; }),
                        m_markedLines.end());
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(m_markedLines.size());
    for (int line : m_markedLines) {
        QTextBlock block = document()->findBlockByNumber(line);
        if (!block.isValid())
            continue;
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(m_colors.lineMark);
        // The cursor below selects no text, so it is this property that makes the background show,
        // across the whole line.
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        mark.cursor = QTextCursor(block);
        selections.append(mark);
    }
    setExtraSelections(selections);
}

void CodeViewEditor::scrollToLine(int line)
{
    const int firstVisible = firstVisibleBlock().blockNumber();
    // The inner max avoids a division by zero, and the outer one counts at least one line even in
    // a viewport shorter than a line.
    const int visibleLines = std::max(1, viewport()->height() / std::max(1, fontMetrics().height()));
    if (line >= firstVisible && line < firstVisible + visibleLines - 1)
        return;
    // The scroll bar counts lines here because nothing wraps, so this leaves two lines of context
    // above the target.
    verticalScrollBar()->setValue(std::max(0, line - 2));
}

int CodeViewEditor::gutterWidth() const
{
    int digits = 1;
    // Counts decimal digits by division: 1000 passes through 1000, 100 and 10, giving 4. The
    // minimum of 3 below keeps the width steady up to 999 lines.
    for (int count = std::max(1, blockCount()); count >= 10; count /= 10)
        ++digits;
    digits = std::max(digits, 3);
    return 2 * kGutterPadding + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void CodeViewEditor::updateGutterWidth() { setViewportMargins(gutterWidth(), 0, 0, 0); }

void CodeViewEditor::updateGutter(const QRect& rect, int dy)
{
    // A non-zero dy means the text moved by that many pixels, so the strip's content is shifted
    // along with it; otherwise only the band level with the changed area is repainted.
    if (dy != 0)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        updateGutterWidth();
}

void CodeViewEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // Fills the left margin that updateGutterWidth reserves, using the same width, so the strip
    // stays beside the text.
    m_gutter->setGeometry(QRect(area.left(), area.top(), gutterWidth(), area.height()));
}

void CodeViewEditor::paintGutter(QPaintEvent* event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), m_colors.gutterBackground);
    painter.setPen(m_colors.gutterSeparator);
    painter.drawLine(m_gutter->width() - 1, event->rect().top(), m_gutter->width() - 1,
                     event->rect().bottom());
    painter.setFont(font());

    const std::set<int> marked(m_markedLines.begin(), m_markedLines.end());
    QTextBlock block = firstVisibleBlock();
    // The content offset turns document coordinates into viewport ones; each later block's top is
    // then the previous block's bottom.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int lineHeight = fontMetrics().height();
    // Stops at the first block below the exposed area, so the cost depends on what is on screen,
    // not on the document's length.
    while (block.isValid() && top <= event->rect().bottom()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        if (block.isVisible() && bottom >= event->rect().top()) {
            const bool isMarked = marked.count(block.blockNumber()) > 0;
            painter.setPen(isMarked ? m_colors.gutterMarkedText : m_colors.gutterText);
            painter.drawText(0, top, m_gutter->width() - kGutterPadding, lineHeight,
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top = bottom;
    }
}

} // namespace code_editor
