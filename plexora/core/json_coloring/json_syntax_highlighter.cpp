/*
 * Resolves a theme name into six text formats and paints each line with them in layers, a later
 * setFormat replacing an earlier one. applyPalette fills the formats from the shared role table
 * and has to run before the first highlightBlock, which the constructor sees to. highlightBlock
 * keeps nothing between lines; within a line it finds strings first, because their spans decide
 * which later matches are dropped.
 */
#include "core/json_coloring/json_syntax_highlighter.hpp"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRegularExpressionMatchIterator>
#include <QTextDocument>

namespace plexora::json_coloring {
namespace {

struct Span {
    qsizetype start;
    qsizetype end;
};

QRegularExpression compile(const char* pattern)
{
    // Unicode-aware \w \d \b: keys and values are Unicode text.
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

QTextCharFormat makeFormat(const char* colour, bool bold = false)
{
    QTextCharFormat format;
    format.setForeground(QColor(QString::fromLatin1(colour)));
    if (bold)
        format.setFontWeight(QFont::Bold);
    return format;
}

} // namespace

const std::array<JsonPaletteRole, 6>& jsonPaletteRoles()
{
    // applyPalette picks these rows by index, so a row that moves here must move there too.
    static const std::array<JsonPaletteRole, 6> roles{{
        {"default", "#D4D4D4", "#1E1E1E"},
        {"key", "#9CDCFE", "#0451A5"},
        {"string", "#CE9178", "#A31515"},
        {"number", "#B5CEA8", "#098658"},
        {"literal", "#569CD6", "#0000FF"},
        {"punctuation", "#D4D4D4", "#1E1E1E"},
    }};
    return roles;
}

JsonSyntaxHighlighter::JsonSyntaxHighlighter(QTextDocument* document, const QString& theme)
    : QSyntaxHighlighter(document)
{
    applyPalette(theme);
    // A backslash is taken together with the character after it, so in "a\"b" the inner quote does
    // not end the string. A string left open on its line matches nothing here.
    m_reString = compile(R"("(?:\\.|[^"\\])*")");
    // The lookbehind stops a match from starting inside a word or after a dot: a12 gives nothing,
    // and 01 gives only the 0.
    m_reNumber = compile(R"((?<![\w.])(?:-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?))");
    m_reLiteral = compile(R"(\b(?:true|false|null)\b)");
    m_rePunct = compile(R"([{}\[\]:,])");
}

void JsonSyntaxHighlighter::set_theme(const QString& theme)
{
    applyPalette(theme);
    rehighlight();
}

void JsonSyntaxHighlighter::applyPalette(const QString& theme)
{
    const bool light = theme == QLatin1String("light");
    m_theme = light ? QStringLiteral("light") : QStringLiteral("dark");
    const auto& roles = jsonPaletteRoles();
    const auto colour = [&](std::size_t index) { return light ? roles[index].light : roles[index].dark; };
    m_fmtDefault = makeFormat(colour(0));
    m_fmtKey = makeFormat(colour(1));
    m_fmtString = makeFormat(colour(2));
    m_fmtNumber = makeFormat(colour(3));
    m_fmtLiteral = makeFormat(colour(4));
    m_fmtPunct = makeFormat(colour(5), true);
}

void JsonSyntaxHighlighter::highlightBlock(const QString& text)
{
    setFormat(0, int(text.size()), m_fmtDefault);

    QList<Span> stringSpans;
    for (auto it = m_reString.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        stringSpans.append({start, end});
        // A key is recognised by the colon alone, and only on the same line.
        qsizetype next = end;
        // For "a" : 1 the match ends at 3, the blank is skipped to 4, and the colon there makes it
        // a key.
        while (next < text.size() && text.at(next).isSpace())
            ++next;
        const bool key = next < text.size() && text.at(next) == QLatin1Char(':');
        setFormat(int(start), int(end - start), key ? m_fmtKey : m_fmtString);
    }

    // Spans are half-open: a string at 0 to 3 and a colon at 3 to 4 do not overlap, so the colon
    // keeps its own format.
    const auto covered = [&stringSpans](qsizetype start, qsizetype end) {
        for (const Span& span : stringSpans) {
            if (start < span.end && end > span.start)
                return true;
        }
        return false;
    };
    const auto pass = [&](const QRegularExpression& pattern, const QTextCharFormat& format) {
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (!covered(match.capturedStart(), match.capturedEnd()))
                setFormat(int(match.capturedStart()), int(match.capturedLength()), format);
        }
    };
    pass(m_reNumber, m_fmtNumber);
    pass(m_reLiteral, m_fmtLiteral);
    pass(m_rePunct, m_fmtPunct);
}

} // namespace plexora::json_coloring
