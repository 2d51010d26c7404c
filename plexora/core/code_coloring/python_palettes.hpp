#pragma once
// The constant tables of the script highlighter: the two colour palettes and the word sets that
// classify identifiers. Built once per process and never changed.

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>

#include <array>

namespace plexora::code_coloring {

/// One palette role and its colour ("#" and six upper-case hex digits) in each theme.
struct PaletteRole {
    const char* role;
    const char* dark;
    const char* light;
};

/// The eleven roles in palette order: default, keyword, control, builtin, string, number,
/// comment, decorator, self, class, function. "keyword" colours the literal keywords
/// True/False/None; "control" every other reserved word.
const std::array<PaletteRole, 11>& paletteRoles();

/// The colour text of `role` in the palette of `theme` ("light" exactly, else dark).
QString paletteColour(const QString& theme, QLatin1String role);

/// Reserved words of Python 3.11 other than True, False and None (32 words).
const QStringList& controlKeywords();
/// True, False, None.
const QStringList& literalKeywords();
/// The 63 built-in function and type names that get the built-in colour.
const QStringList& builtinNames();

bool isControlKeyword(const QString& word);
bool isLiteralKeyword(const QString& word);
bool isBuiltinName(const QString& word);

/// A format with the colour as foreground; bold sets weight Bold (700), italic the italic slant.
/// Nothing else is set, so the editor's font family, size and background show through.
QTextCharFormat makeFormat(const QString& colour, bool bold = false, bool italic = false);

} // namespace plexora::code_coloring
