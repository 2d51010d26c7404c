#pragma once
// PythonSyntaxHighlighter: colours Python source in a QTextDocument, one block (line) at a time.
//
// It does not parse Python. Each block gets a fixed sequence of regular-expression passes, each
// with one format, in a fixed precedence:
//   1. default format over the whole line;
//   2. triple-quoted strings (and a comment standing before an opening delimiter), which also
//      set the block state carried to the next line;
//   3. single-line strings, 4. comments (both recorded as spans), 5. decorators, 6. numbers,
//   7. words (keywords, literals, built-ins, self/cls), 8. def names, 9. class names.
// Every pass after 2 skips a match that overlaps a recorded string or comment span; a match that
// only touches a span is not covered.
//
// Block state: 0 the line ends outside any triple-quoted string, 1 inside one opened with three
// double quotes, 2 inside one opened with three apostrophes. A negative previous state counts as
// 0. The framework re-highlights following lines while their state changes.
//
// Patterns are Perl-compatible with Unicode-aware \w \d \s \b and leftmost-first alternation.
// Positions are UTF-16 units, as setFormat counts them. Nothing is reported and nothing fails:
// text that is not valid Python is coloured pass by pass. GUI thread only.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

namespace plexora::code_coloring {

class PythonSyntaxHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    enum BlockState {
        StateNormal = 0,       ///< the block ends outside any triple-quoted string
        StateTripleDouble = 1, ///< it ends inside a string opened with three double quotes
        StateTripleSingle = 2, ///< it ends inside a string opened with three apostrophes
    };

    /// Attaches to `document` (which becomes the Qt parent) when one is given; "light" selects the
    /// light palette, anything else the dark one. The framework runs the first pass later, from
    /// the event loop; the constructor itself highlights nothing.
    explicit PythonSyntaxHighlighter(QTextDocument* document = nullptr,
                                     const QString& theme = QStringLiteral("dark"));

    /// Applies the palette of `theme` and re-colours the whole document at once.
    void set_theme(const QString& theme = QStringLiteral("dark"));

    /// The resolved theme, always "light" or "dark".
    QString theme() const { return m_theme; }

protected:
    void highlightBlock(const QString& text) override;

private:
    /// A half-open range [start, end) of the current block that belongs to a string or comment.
    struct Span {
        int start;
        int end;
    };

    /// Resolves and stores the theme and rebuilds the eleven formats; does not re-highlight.
    void applyPalette(const QString& theme);

    /// First pass: colours triple-quoted strings (and a comment before an opening delimiter),
    /// sets the block state and returns the spans it coloured.
    QList<Span> applyMultilineStrings(const QString& text);

    /// The format of a classified word, or nullptr when the word keeps its format.
    const QTextCharFormat* formatForWord(const QString& word) const;

    QString m_theme;

    QTextCharFormat m_fmtDefault;
    QTextCharFormat m_fmtString;
    QTextCharFormat m_fmtComment;
    QTextCharFormat m_fmtNumber;
    QTextCharFormat m_fmtDecorator;
    QTextCharFormat m_fmtControl;
    QTextCharFormat m_fmtLiteral;
    QTextCharFormat m_fmtBuiltin;
    QTextCharFormat m_fmtSelf;
    QTextCharFormat m_fmtFunction;
    QTextCharFormat m_fmtClass;

    QRegularExpression m_reDecorator;
    QRegularExpression m_reNumber;
    QRegularExpression m_reWord;
    QRegularExpression m_reDef;
    QRegularExpression m_reClass;
    QRegularExpression m_reString;
    QRegularExpression m_reComment;
};

} // namespace plexora::code_coloring
