#pragma once
// Reads the PhotometricInterpretation value (tag 262) from the first image file directory of a
// classic TIFF or BigTIFF file, without any image library. Pure C++: no interpreter needed.

#include <cstdint>
#include <optional>
#include <string>

namespace plexora::imaging {

/// TIFF PhotometricInterpretation of colour-filter-array images.
inline constexpr std::uint64_t kPhotometricCfa = 32803;

/// The photometric value of the file at `fsPath` (a file-system path in bytes), or nullopt when
/// it cannot be determined: missing or unreadable file, not a TIFF header, a truncated
/// directory, or no tag 262 among the first 256 entries. Never throws.
std::optional<std::uint64_t> probeTiffPhotometric(const std::string& fsPath) noexcept;

} // namespace plexora::imaging
