/*
 * Colours a document line by line from regular-expression rules and the palette of the current
 * theme. Each line first gets the rules in the order they were added, then a second pass, if
 * enabled, paints triple-quoted strings over them. The block state links the lines: it records
 * which triple quote is still open at the end of a line, and the next line starts from it.
 */
#include "host/rule_highlighter.hpp"

#include "host/host_styles.hpp"

namespace orvane {
namespace {

// Block states: 0 = normal, 1 = inside '''...''', 2 = inside """...""".
const QString kQuotes[] = {QString(), QStringLiteral("'''"), QStringLiteral("\"\"\"")};

} // namespace

RuleHighlighter::RuleHighlighter(QTextDocument* document, const QString& theme)
    : QSyntaxHighlighter(document),
      m_theme(theme == QLatin1String("light") ? QStringLiteral("light") : QStringLiteral("dark"))
{
}

void RuleHighlighter::set_theme(const QString& theme)
{
    m_theme = theme == QLatin1String("light") ? QStringLiteral("light") : QStringLiteral("dark");
    rehighlight();
}

void RuleHighlighter::addRule(const QString& pattern, Role role, int group, bool bold)
{
    m_rules.push_back({QRegularExpression(pattern), role, group, bold});
}

QTextCharFormat RuleHighlighter::formatFor(Role role, bool bold) const
{
    // The palette is looked up anew for each format, so a theme change needs no more than the new
    // name and a rehighlight.
    const HostPalette palette = hostPalette(m_theme);
    QTextCharFormat format;
    switch (role) {
    case Role::Keyword: format.setForeground(palette.keyword); break;
    case Role::Builtin: format.setForeground(palette.number); break;
    case Role::String: format.setForeground(palette.string); break;
    case Role::Comment: format.setForeground(palette.comment); format.setFontItalic(true); break;
    case Role::Number: format.setForeground(palette.number); break;
    case Role::Function: format.setForeground(palette.function); break;
    case Role::Decorator: format.setForeground(palette.decorator); break;
    case Role::Heading: format.setForeground(palette.accent); break;
    case Role::Muted: format.setForeground(palette.mutedText); break;
    }
    if (bold)
        format.setFontWeight(QFont::Bold);
    return format;
}

void RuleHighlighter::highlightBlock(const QString& text)
{
    for (const Rule& rule : m_rules) {
        auto matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            // setFormat replaces the format set before, so the rule added later wins where matches
            // overlap. Group 0 stands for the whole match.
            setFormat(match.capturedStart(rule.group), match.capturedLength(rule.group),
                      formatFor(rule.role, rule.bold));
        }
    }
    setCurrentBlockState(0);
    if (m_multiLineStrings)
        highlightOpenString(text);
}

// Colours triple-quoted strings, continuing one left open by the previous line.
int RuleHighlighter::highlightOpenString(const QString& text)
{
    const QTextCharFormat stringFormat = formatFor(Role::String, false);
    int start = 0;
    // Qt reports -1 when there is no previous line or it has no state yet; that counts as normal
    // text.
    int state = std::max(0, previousBlockState());
    // The comparison includes the end so that an empty line inside an open string still enters the
    // loop and passes the state on.
    while (start <= text.size()) {
        if (state == 0) {
            const int single = text.indexOf(kQuotes[1], start);
            const int dbl = text.indexOf(kQuotes[2], start);
            if (single < 0 && dbl < 0)
                break;
            // A quote inside a comment opens nothing.
            const int opening = single < 0 ? dbl : (dbl < 0 ? single : std::min(single, dbl));
            const int hash = text.indexOf(QLatin1Char('#'), start);
            // In `x = 1  # """` no quote stands before the hash, so the search stops and the line
            // ends in the normal state.
            if (hash >= 0 && hash < opening) {
                const QStringView before = QStringView(text).mid(start, hash - start);
                if (!before.contains(QLatin1Char('\'')) && !before.contains(QLatin1Char('"')))
                    break;
            }
            // The quote that comes first opens the string, and only the same kind can close it.
            state = opening == single ? 1 : 2;
            // The search starts behind the three opening quotes so that they are not taken for the
            // closing ones. In `a = """b"""` the opening is 4 and the close 8, so 7 characters are
            // coloured and the scan goes on at 11.
            const int close = text.indexOf(kQuotes[state], opening + 3);
            if (close < 0) {
                setFormat(opening, text.size() - opening, stringFormat);
                setCurrentBlockState(state);
                return state;
            }
            setFormat(opening, close + 3 - opening, stringFormat);
            start = close + 3;
            state = 0;
        } else {
            const int close = text.indexOf(kQuotes[state], start);
            if (close < 0) {
                // Without a closing quote the whole line belongs to the string, and the same state
                // goes on to the next line.
                setFormat(start, text.size() - start, stringFormat);
                setCurrentBlockState(state);
                return state;
            }
            setFormat(start, close + 3 - start, stringFormat);
            start = close + 3;
            state = 0;
        }
    }
    setCurrentBlockState(0);
    return 0;
}

} // namespace orvane
