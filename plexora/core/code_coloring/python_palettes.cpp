/*
 * Keeps each table in a function-local static that is built on the first call and handed out by
 * const reference. The word lists are the single source of the keyword and built-in names: the
 * membership tests fill their hash sets from them once and then answer from the sets. A colour
 * travels as text from paletteColour into makeFormat, which turns it into a character format.
 */
#include "core/code_coloring/python_palettes.hpp"

#include <QColor>
#include <QFont>
#include <QSet>

namespace plexora::code_coloring {
namespace {

// Each word is read as Latin-1, so a list entry outside that range would come out garbled.
QStringList toList(std::initializer_list<const char*> words)
{
    QStringList list;
    for (const char* word : words)
        list << QString::fromLatin1(word);
    return list;
}

} // namespace

// The row count is part of the return type. Fewer rows than declared would still compile and leave
// null pointers at the end of the array, so change the size and the rows together.
const std::array<PaletteRole, 11>& paletteRoles()
{
    static const std::array<PaletteRole, 11> roles{{
        {"default", "#D4D4D4", "#1E1E1E"},
        {"keyword", "#569CD6", "#0000FF"},
        {"control", "#C586C0", "#AF00DB"},
        {"builtin", "#DCDCAA", "#795E26"},
        {"string", "#CE9178", "#A31515"},
        {"number", "#B5CEA8", "#098658"},
        {"comment", "#6A9955", "#008000"},
        {"decorator", "#DCDCAA", "#795E26"},
        {"self", "#9CDCFE", "#001080"},
        {"class", "#4EC9B0", "#267F99"},
        {"function", "#DCDCAA", "#795E26"},
    }};
    return roles;
}

// The theme comparison is exact and case-sensitive: for the role default, "light" gives #1E1E1E,
// while "Light" falls to the dark #D4D4D4. An unknown role gives a null string.
QString paletteColour(const QString& theme, QLatin1String role)
{
    const bool light = theme == QLatin1String("light");
    for (const PaletteRole& entry : paletteRoles()) {
        if (role == QLatin1String(entry.role))
            return QString::fromLatin1(light ? entry.light : entry.dark);
    }
    return {};
}

const QStringList& controlKeywords()
{
    static const QStringList words = toList({
        "and", "as", "assert", "async", "await", "break", "class", "continue", "def", "del", "elif",
        "else", "except", "finally", "for", "from", "global", "if", "import", "in", "is", "lambda",
        "nonlocal", "not", "or", "pass", "raise", "return", "try", "while", "with", "yield",
    });
    return words;
}

const QStringList& literalKeywords()
{
    static const QStringList words = toList({"True", "False", "None"});
    return words;
}

const QStringList& builtinNames()
{
    static const QStringList words = toList({
        "abs", "all", "any", "bin", "bool", "bytearray", "bytes", "callable", "chr", "classmethod",
        "complex", "dict", "dir", "divmod", "enumerate", "eval", "filter", "float", "format",
        "frozenset", "getattr", "globals", "hasattr", "hash", "help", "hex", "id", "input", "int",
        "isinstance", "issubclass", "iter", "len", "list", "locals", "map", "max", "memoryview",
        "min", "next", "object", "oct", "open", "ord", "pow", "print", "property", "range", "repr",
        "reversed", "round", "set", "setattr", "slice", "sorted", "staticmethod", "str", "sum",
        "super", "tuple", "type", "vars", "zip",
    });
    return words;
}

// Both iterators must come from the same list, which holds because the accessor returns a
// reference to its static; a return by value would pair iterators of two temporaries.
bool isControlKeyword(const QString& word)
{
    static const QSet<QString> set(controlKeywords().cbegin(), controlKeywords().cend());
    return set.contains(word);
}

bool isLiteralKeyword(const QString& word)
{
    static const QSet<QString> set(literalKeywords().cbegin(), literalKeywords().cend());
    return set.contains(word);
}

bool isBuiltinName(const QString& word)
{
    static const QSet<QString> set(builtinNames().cbegin(), builtinNames().cend());
    return set.contains(word);
}

QTextCharFormat makeFormat(const QString& colour, bool bold, bool italic)
{
    QTextCharFormat format;
    format.setForeground(QColor(colour));
    // Weight and slant stay unset when not asked for, instead of being set to normal, so they do
    // not override the document's own font.
    if (bold)
        format.setFontWeight(QFont::Bold);
    if (italic)
        format.setFontItalic(true);
    return format;
}

} // namespace plexora::code_coloring
