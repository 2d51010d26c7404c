#pragma once
// JsonSyntaxHighlighter: colours JSON text in a QTextDocument, one block (line) at a time.
//
// It neither parses nor validates: every line is scanned with four regular expressions,
// independently of every other line (no block state), so text that is not valid JSON is still
// coloured token by token and nothing is reported. Passes, in order:
//   1. default format over the whole line;
//   2. strings: a string whose next non-blank character on the same line is ":" is a key,
//      every other one a string value; every string span is recorded;
//   3. numbers, 4. the literals true/false/null, 5. the structural characters {}[]:, (bold);
//      each skips a match that overlaps a recorded string span (touching is not overlapping).
// Positions are UTF-16 units, as setFormat counts them. GUI thread only.

#include <QLatin1String>
#include <QRegularExpression>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <array>

class QTextDocument;

namespace plexora::json_coloring {

/// One palette role and its colour in each theme.
struct JsonPaletteRole {
    const char* role;
    const char* dark;
    const char* light;
};

/// The six roles in palette order: default, key, string, number, literal, punctuation.
/// Punctuation has the default colour and differs from it only by its bold weight.
const std::array<JsonPaletteRole, 6>& jsonPaletteRoles();

class JsonSyntaxHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    /// Attaches to `document` (which becomes the Qt parent) when one is given; "light" selects the
    /// light palette, anything else the dark one. The framework runs the first pass later.
    explicit JsonSyntaxHighlighter(QTextDocument* document = nullptr,
                                   const QString& theme = QStringLiteral("dark"));

    /// Applies the palette of `theme` and re-colours the whole document at once.
    void set_theme(const QString& theme = QStringLiteral("dark"));

    /// The resolved theme, always "light" or "dark".
    QString theme() const { return m_theme; }

protected:
    void highlightBlock(const QString& text) override;

private:
    /// Resolves and stores the theme and rebuilds the six formats; does not re-highlight.
    void applyPalette(const QString& theme);

    QString m_theme;

    QTextCharFormat m_fmtDefault;
    QTextCharFormat m_fmtKey;
    QTextCharFormat m_fmtString;
    QTextCharFormat m_fmtNumber;
    QTextCharFormat m_fmtLiteral;
    QTextCharFormat m_fmtPunct;

    QRegularExpression m_reString;
    QRegularExpression m_reNumber;
    QRegularExpression m_reLiteral;
    QRegularExpression m_rePunct;
};

} // namespace plexora::json_coloring
