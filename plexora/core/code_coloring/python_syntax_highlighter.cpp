/*
 * Colours a block by painting over it repeatedly, so the order of the passes is their precedence:
 * a later setFormat replaces an earlier one. highlightBlock lays down the default colour and lets
 * applyMultilineStrings read the previous block's state and set this one's. The spans that come
 * back, extended by the string and comment passes, make later passes skip those ranges. Formats
 * and patterns are members prepared in the constructor, and a theme change rebuilds the formats
 * alone.
 */
#include "core/code_coloring/python_syntax_highlighter.hpp"

#include "core/code_coloring/python_palettes.hpp"

#include <QRegularExpressionMatchIterator>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace plexora::code_coloring {
namespace {

const QString kTripleDouble = QStringLiteral("\"\"\"");
const QString kTripleSingle = QStringLiteral("'''");
// Added to step past an opening delimiter and subtracted to get back to its start, so both
// delimiters must have this length.
constexpr int kDelimiterLength = 3;

QRegularExpression compile(const char* pattern)
{
    // Unicode-aware \w \d \s \b, as the highlighted source is Unicode text.
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

/// Calls `visit` for each successive non-overlapping match, left to right.
void forEachMatch(const QRegularExpression& pattern, const QString& text,
                  const std::function<void(const QRegularExpressionMatch&)>& visit)
{
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext())
        visit(it.next());
}

} // namespace

// The base constructor attaches the document before the formats and patterns below exist. That
// works because the framework queues the first highlighting for the event loop instead of running
// it here.
PythonSyntaxHighlighter::PythonSyntaxHighlighter(QTextDocument* document, const QString& theme)
    : QSyntaxHighlighter(document)
{
    applyPalette(theme);
    m_reDecorator = compile(R"(@[A-Za-z_][\w.]*)");
    // The order of the alternatives matters, since the first that fits wins: with plain digits
    // first, 0xFF would match only its 0, and 1.5 only its 1. The lookbehind refuses a start right
    // after a word character or a dot, so x1 holds no number.
    m_reNumber = compile(R"((?<![\w.])(?:0[xX][0-9A-Fa-f]+|0[bB][01]+|0[oO][0-7]+)"
                         R"(|\d+\.\d*(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?|\d+(?:[eE][+-]?\d+)?))");
    m_reWord = compile(R"(\b[A-Za-z_][\w]*\b)");
    // In this pattern and the class one, definitionPass relies on the keyword opening the match
    // and on group 1 being the name.
    m_reDef = compile(R"(\bdef\s+([A-Za-z_][\w]*))");
    m_reClass = compile(R"(\bclass\s+([A-Za-z_][\w]*))");
    // A backslash always consumes the character after it, so an escaped quote does not end the
    // string. The closing quote must be in the same block, or nothing matches. Two-letter prefixes
    // work although single letters are tried first: for rb the r alone is not followed by a quote,
    // and the engine backtracks.
    m_reString = compile(R"((?:[rRuUfFbB]|[fF][rR]|[rR][fF]|[bB][rR]|[rR][bB])?)"
                         R"((?:"(?:\\.|[^"\\])*"|(?:\'(?:\\.|[^\'\\])*\')))");
    m_reComment = compile(R"(#.*$)");
}

void PythonSyntaxHighlighter::set_theme(const QString& theme)
{
    applyPalette(theme);
    // Text that is already coloured holds copies of the old formats, so new members alone would
    // change nothing on screen.
    rehighlight();
}

void PythonSyntaxHighlighter::applyPalette(const QString& theme)
{
    // Must be set before the formats are built, because the lambda below reads m_theme.
    m_theme = theme == QLatin1String("light") ? QStringLiteral("light") : QStringLiteral("dark");
    const auto colour = [this](const char* role) { return paletteColour(m_theme, QLatin1String(role)); };
    m_fmtDefault = makeFormat(colour("default"));
    m_fmtString = makeFormat(colour("string"));
    m_fmtComment = makeFormat(colour("comment"), false, true);
    m_fmtNumber = makeFormat(colour("number"));
    m_fmtDecorator = makeFormat(colour("decorator"));
    m_fmtControl = makeFormat(colour("control"), true);
    m_fmtLiteral = makeFormat(colour("keyword"));
    m_fmtBuiltin = makeFormat(colour("builtin"));
    m_fmtSelf = makeFormat(colour("self"));
    m_fmtFunction = makeFormat(colour("function"));
    m_fmtClass = makeFormat(colour("class"));
}

// The word sets do not overlap, so the order of the tests does not affect the result. The pointer
// refers to a member that applyPalette assigns in place.
const QTextCharFormat* PythonSyntaxHighlighter::formatForWord(const QString& word) const
{
    // The fixed Python 3.11 reserved-word list: no word beyond the control and literal sets.
    if (isControlKeyword(word))
        return &m_fmtControl;
    if (isLiteralKeyword(word))
        return &m_fmtLiteral;
    if (isBuiltinName(word))
        return &m_fmtBuiltin;
    if (word == QLatin1String("self") || word == QLatin1String("cls"))
        return &m_fmtSelf;
    return nullptr;
}

// Walks the line as a small state machine; each turn either returns or moves pos forward. For x =
// """a""" + '''b (18 characters) the opener at 4 and the closer at 8 give the span [4, 11). The
// search resumes at 11, finds the apostrophes at 14 and no closer, records [14, 18) and leaves
// StateTripleSingle for the next block.
QList<PythonSyntaxHighlighter::Span> PythonSyntaxHighlighter::applyMultilineStrings(const QString& text)
{
    const int length = int(text.size());
    QList<Span> spans;
    // The framework reports -1 when there is no previous block.
    int state = std::max(previousBlockState(), int(StateNormal));
    int pos = 0;
    while (true) {
        if (state == StateNormal) {
            const int dbl = int(text.indexOf(kTripleDouble, pos));
            const int sgl = int(text.indexOf(kTripleSingle, pos));
            int nextPos = -1;
            int nextState = StateNormal;
            // The earlier delimiter opens the string; the other kind is then plain content until
            // the matching closer.
            if (dbl >= 0 && (sgl < 0 || dbl <= sgl)) {
                nextPos = dbl;
                nextState = StateTripleDouble;
            } else if (sgl >= 0) {
                nextPos = sgl;
                nextState = StateTripleSingle;
            } else {
                setCurrentBlockState(StateNormal);
                return spans;
            }
            // A number sign before the delimiter makes the rest of the line a comment, and the
            // delimiter inside it opens nothing.
            const int hash = int(text.indexOf(QLatin1Char('#'), pos));
            if (hash >= 0 && hash < nextPos) {
                setFormat(hash, length - hash, m_fmtComment);
                spans.append({hash, length});
                setCurrentBlockState(StateNormal);
                return spans;
            }
            state = nextState;
            // At least 3 after any opener, which leaves pos 0 free to mean a string carried over
            // from an earlier block.
            pos = nextPos + kDelimiterLength;
        } else {
            // pos 0: the block began inside a string opened on an earlier block.
            const int start = pos == 0 ? 0 : pos - kDelimiterLength;
            const QString& closer = state == StateTripleDouble ? kTripleDouble : kTripleSingle;
            const int close = int(text.indexOf(closer, pos));
            // Without a closer the state is passed on unchanged. An empty line inside a string
            // takes this path too and so keeps the string open.
            if (close < 0) {
                setFormat(start, length - start, m_fmtString);
                spans.append({start, length});
                setCurrentBlockState(state);
                return spans;
            }
            const int end = close + kDelimiterLength;
            setFormat(start, end - start, m_fmtString);
            spans.append({start, end});
            state = StateNormal;
            pos = end;
        }
    }
}

void PythonSyntaxHighlighter::highlightBlock(const QString& text)
{
    setFormat(0, int(text.size()), m_fmtDefault);
    QList<Span> spans = applyMultilineStrings(text);

    // Ranges are half-open: with a span [4, 11), a match [10, 12) is covered and a match [11, 13)
    // is not.
    const auto covered = [&spans](int start, int end) {
        for (const Span& span : spans) {
            if (start < span.end && end > span.start)
                return true;
        }
        return false;
    };
    // Colours every uncovered match of `pattern` with `format`; `record` adds it to the spans.
    const auto pass = [&](const QRegularExpression& pattern, const QTextCharFormat& format, bool record) {
        forEachMatch(pattern, text, [&](const QRegularExpressionMatch& match) {
            const int start = int(match.capturedStart());
            const int end = int(match.capturedEnd());
            // A partial overlap drops the whole match; the part outside the span is not coloured
            // either.
            if (covered(start, end))
                return;
            setFormat(start, end - start, format);
            if (record)
                spans.append({start, end});
        });
    };

    pass(m_reString, m_fmtString, true);
    pass(m_reComment, m_fmtComment, true);
    // Decorators are not recorded, so the word pass can repaint parts of them: in @property the
    // name gets the built-in format, whose colour equals the decorator's in both palettes.
    pass(m_reDecorator, m_fmtDecorator, false);
    pass(m_reNumber, m_fmtNumber, false);

    forEachMatch(m_reWord, text, [&](const QRegularExpressionMatch& match) {
        const int start = int(match.capturedStart());
        const int end = int(match.capturedEnd());
        if (covered(start, end))
            return;
        if (const QTextCharFormat* format = formatForWord(match.captured()))
            setFormat(start, end - start, *format);
    });

    // Definitions last: the defined name wins over a built-in colour the word pass gave it.
    const auto definitionPass = [&](const QRegularExpression& pattern, int keywordLength,
                                    const QTextCharFormat& nameFormat) {
        forEachMatch(pattern, text, [&](const QRegularExpressionMatch& match) {
            const int start = int(match.capturedStart());
            if (covered(start, int(match.capturedEnd())))
                return;
            setFormat(start, keywordLength, m_fmtControl);
            setFormat(int(match.capturedStart(1)), int(match.capturedLength(1)), nameFormat);
        });
    };
    // For "class list:" the word pass has given list the built-in colour; the class pass then
    // paints [0, 5) as control and [6, 10) as class name.
    definitionPass(m_reDef, 3, m_fmtFunction);
    definitionPass(m_reClass, 5, m_fmtClass);
}

} // namespace plexora::code_coloring
