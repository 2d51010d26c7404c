#pragma once
// The panel's constants and its two colour palettes. Every renderer and the panel's style sheet
// take their colours from a palette; a theme identifier picks one ("light" exactly gives the light
// palette, anything else the dark one). The palettes never change after load.

#include <QString>

#include <array>
#include <string_view>

namespace plexora::docs {

inline constexpr int kPanelWidth = 400;     ///< fixed panel width, px
inline constexpr int kHoverMargin = 20;     ///< keep-open tolerance around panel and source, px
inline constexpr int kPanelGap = 6;         ///< horizontal gap between source and panel, px
inline constexpr int kInfoIconSize = 18;    ///< information badge edge, logical px

struct PaletteEntry {
    std::string_view key;
    std::string_view color;   ///< a CSS colour text, used verbatim
};

/// 28 entries, in the same key order in both palettes.
using Palette = std::array<PaletteEntry, 28>;

const Palette& darkPalette();
const Palette& lightPalette();

/// The palette of a theme identifier.
const Palette& paletteFor(const QString& theme);

/// The colour of `key` (which must be one of the 28).
QString paletteColor(const Palette& palette, std::string_view key);

} // namespace plexora::docs
