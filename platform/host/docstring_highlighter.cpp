/*
 * Feeds a fixed set of regular expressions, each paired with a colour role, to the RuleHighlighter
 * base, which receives the document and the theme.
 */
#include "host/docstring_highlighter.hpp"

namespace orvane {

DocstringHighlighter::DocstringHighlighter(QTextDocument* document, const QString& theme)
    : RuleHighlighter(document, theme)
{
    // A signature: name(...) at the start of a line.
    addRule(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_.]*)\\s*\\("), Role::Function, 1, true);
    // The heading must fill the line, with or without a colon: "Returns:" matches, "Returns the
    // sum" does not.
    addRule(QStringLiteral("^\\s*(Parameters|Returns|Yields|Raises|Notes|Examples|Example|See Also|"
                           "References|Attributes|Methods|Warnings|Other Parameters|Args|Arguments|"
                           "Keyword Arguments|Return|Signature|Error|Description)\\s*:?\\s*$"),
            Role::Heading, 1, true);
    addRule(QStringLiteral("^\\s*[-=~]{3,}\\s*$"), Role::Muted);
    // Whitespace must follow the colon, so "axis : int" matches and "axis:int" does not.
    addRule(QStringLiteral("^\\s*(\\*{0,2}[A-Za-z_][A-Za-z0-9_]*)\\s*:\\s"), Role::Keyword, 1);
    addRule(QStringLiteral("\\b(None|True|False|int|float|str|bool|array_like|ndarray|optional|default)\\b"),
            Role::Builtin);
    addRule(QStringLiteral("\\b[0-9]+(?:\\.[0-9]+)?\\b"), Role::Number);
    addRule(QStringLiteral("\"[^\"]*\"|'[^']*'"), Role::String);
    addRule(QStringLiteral("`[^`]+`"), Role::Decorator);
    addRule(QStringLiteral("^\\s*(>>>|\\.\\.\\.)"), Role::Comment, 1);
}

} // namespace orvane
