#pragma once
// CodeViewEditor: a plain-text code view with a line-number gutter, light and dark looks, and
// line marks.
//
// It is a QPlainTextEdit, so everything Qt offers on one applies unchanged (read-only mode,
// placeholder, font, style sheet, document() for a syntax highlighter, textCursor()). A style sheet
// rule for "QPlainTextEdit" styles it. Lines never wrap: one text block is one line, so the line
// numbers used below are block numbers.
//
// Line marks are the editor's own extra selections: `highlight_line_ranges` replaces every earlier
// mark by exactly the lines of the given ranges, and `clear_line_highlights` removes them all. A
// mark spans the full width of its line. The theme colours the gutter, the marks and the
// current-line band; the text colours come from the style sheet and the highlighter.

#include <QList>
#include <QPair>
#include <QPlainTextEdit>
#include <QString>

namespace code_editor {

class LineNumberGutter;

/// Colours of the editor's own decorations for one theme.
struct CodeViewColors {
    QColor gutterBackground;
    QColor gutterText;
    QColor gutterMarkedText;
    QColor lineMark;
    QColor gutterSeparator;
};

class CodeViewEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    /// An editable, empty view in the dark theme.
    explicit CodeViewEditor(QWidget* parent = nullptr);

    /// "light" selects the light decorations; any other value the dark ones.
    void set_theme(const QString& theme);
    /// The theme identifier in use: "light" or "dark".
    QString theme() const { return m_theme; }

    /// Marks every line of the given ranges (0-based, first and last inclusive) and nothing else,
    /// replacing earlier marks. Ranges may overlap, repeat and come in any order; parts beyond the
    /// document are ignored, as is a range whose first line lies after its last. The view scrolls
    /// to the first marked line when it is out of sight.
    void highlight_line_ranges(const QList<QPair<int, int>>& ranges);
    /// Removes every line mark.
    void clear_line_highlights();
    /// The marked lines, ascending (the effect of the last call above).
    QList<int> markedLines() const { return m_markedLines; }

    /// Width the gutter needs for the current line count.
    int gutterWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class LineNumberGutter;
    void paintGutter(QPaintEvent* event);
    void updateGutterWidth();
    void updateGutter(const QRect& rect, int dy);
    void applyMarks();
    void scrollToLine(int line);

    LineNumberGutter* m_gutter;
    QString m_theme;
    CodeViewColors m_colors;
    QList<int> m_markedLines;
};

} // namespace code_editor
