/*
 * Colours Python source by giving the rule-based base class a list of regular expressions with
 * colour roles. The order of the calls matters: where two rules match the same characters the
 * later one wins, so a keyword inside a string ends up in the string colour.
 */
#include "host/python_highlighter.hpp"

namespace orvane {

PythonHighlighter::PythonHighlighter(QTextDocument* document, const QString& theme)
    : RuleHighlighter(document, theme)
{
    addRule(QStringLiteral("\\b(False|None|True|and|as|assert|async|await|break|class|continue|def|del|"
                           "elif|else|except|finally|for|from|global|if|import|in|is|lambda|match|case|"
                           "nonlocal|not|or|pass|raise|return|try|while|with|yield)\\b"),
            Role::Keyword);
    addRule(QStringLiteral("\\b(print|len|range|enumerate|zip|map|filter|list|dict|set|tuple|int|float|"
                           "str|bool|bytes|isinstance|type|super|open|sum|min|max|abs|sorted|repr|"
                           "getattr|setattr|hasattr|self)\\b"),
            Role::Builtin);
    // Only capture group 1 is coloured, so in "def run" the name gets the function colour while
    // "def" keeps its keyword colour.
    addRule(QStringLiteral("\\b(?:def|class)\\s+([A-Za-z_][A-Za-z0-9_]*)"), Role::Function, 1);
    addRule(QStringLiteral("^\\s*@[A-Za-z_][A-Za-z0-9_.]*"), Role::Decorator);
    addRule(QStringLiteral("\\b(?:0[xX][0-9a-fA-F_]+|[0-9][0-9_]*\\.?[0-9_]*(?:[eE][-+]?[0-9]+)?j?)\\b"),
            Role::Number);
    addRule(QStringLiteral("[rbfRBF]{0,2}\"(?:[^\"\\\\]|\\\\.)*\"|[rbfRBF]{0,2}'(?:[^'\\\\]|\\\\.)*'"), Role::String);
    addRule(QStringLiteral("#[^\\n]*$"), Role::Comment);
    setMultiLineStrings(true);
}

} // namespace orvane
