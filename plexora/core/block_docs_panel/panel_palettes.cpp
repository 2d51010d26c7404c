/*
 * Holds the dark and the light colour table and looks colours up in them. A theme text selects a
 * reference to one of the two tables, and a key is then searched in that table to give its colour
 * text as a QString. Nothing here changes after it is built, so calls need no order and a returned
 * table reference stays valid for the rest of the program.
 */
#include "core/block_docs_panel/panel_palettes.hpp"

#include <stdexcept>
#include <string>

namespace plexora::docs {

const Palette& darkPalette()
{
    // The array has a fixed length of 28: one entry too many fails to compile, but one too few
    // compiles and leaves an empty key and colour at the end.
    static constexpr Palette palette{{
        {"kw", "#C586C0"},
        {"builtin", "#DCDCAA"},
        {"string", "#CE9178"},
        {"number", "#B5CEA8"},
        {"comment", "#6A9955"},
        {"param", "#9CDCFE"},
        {"type", "#4EC9B0"},
        {"heading", "#DCDCAA"},
        {"default", "#D4D4D4"},
        {"title", "#ffffff"},
        {"subtitle", "rgba(255,255,255,0.55)"},
        {"body", "#c8c8d0"},
        {"muted", "#888888"},
        {"accent", "#7ec4ff"},
        {"code_bg", "rgba(0,0,0,0.30)"},
        {"error_title", "#FF8A80"},
        {"error_sub", "rgba(255,200,200,0.55)"},
        {"exc", "#F48771"},
        {"hint_bg", "rgba(206,145,120,0.12)"},
        {"hint_border", "#CE9178"},
        {"hint_fg", "#E8C4A8"},
        {"inline_code_bg", "rgba(255,255,255,0.10)"},
        {"panel_bg", "rgba(30, 30, 36, 246)"},
        {"panel_border", "rgba(120, 120, 150, 140)"},
        {"panel_fg", "#dddddd"},
        {"scroll", "#5a5a6a"},
        {"error_bg", "rgba(40, 24, 24, 248)"},
        {"error_border", "rgba(211, 47, 47, 180)"},
    }};
    return palette;
}

const Palette& lightPalette()
{
    // A key added or renamed here needs the same change in the dark table; otherwise paletteColor
    // throws under one theme only.
    static constexpr Palette palette{{
        {"kw", "#AF00DB"},
        {"builtin", "#795E26"},
        {"string", "#A31515"},
        {"number", "#098658"},
        {"comment", "#008000"},
        {"param", "#001080"},
        {"type", "#267F99"},
        {"heading", "#0451A5"},
        {"default", "#1e1e1e"},
        {"title", "#1a1a1a"},
        {"subtitle", "#666666"},
        {"body", "#333333"},
        {"muted", "#777777"},
        {"accent", "#0451A5"},
        {"code_bg", "rgba(0,0,0,0.06)"},
        {"error_title", "#C62828"},
        {"error_sub", "#8D4A4A"},
        {"exc", "#C62828"},
        {"hint_bg", "rgba(163,21,21,0.08)"},
        {"hint_border", "#A31515"},
        {"hint_fg", "#6A1A1A"},
        {"inline_code_bg", "rgba(0,0,0,0.06)"},
        {"panel_bg", "rgba(250, 250, 252, 248)"},
        {"panel_border", "rgba(160, 160, 175, 180)"},
        {"panel_fg", "#1a1a1a"},
        {"scroll", "#c0c0c8"},
        {"error_bg", "rgba(255, 236, 236, 248)"},
        {"error_border", "rgba(198, 40, 40, 180)"},
    }};
    return palette;
}

const Palette& paletteFor(const QString& theme)
{
    // The match is case-sensitive, so "Light" and an empty text both give the dark table.
    return theme == QLatin1String("light") ? lightPalette() : darkPalette();
}

QString paletteColor(const Palette& palette, std::string_view key)
{
    // The length is passed along because a string_view need not end in a null character.
    for (const PaletteEntry& entry : palette)
        if (entry.key == key)
            return QString::fromLatin1(entry.color.data(), static_cast<qsizetype>(entry.color.size()));
    // An unknown key throws instead of giving an empty colour that would slip unseen into a style
    // sheet.
    throw std::out_of_range("no palette colour named " + std::string(key));
}

} // namespace plexora::docs
