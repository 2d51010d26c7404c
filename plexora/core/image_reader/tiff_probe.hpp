#pragma once
// Looks into the first image file directory of a classic TIFF or BigTIFF file, without any image
// library: the PhotometricInterpretation value (tag 262), and whether the image data the file
// holds can make up the image size the directory declares. Pure C++: no interpreter needed.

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

/// Why the file at `fsPath` cannot hold the first image its directory declares, in words for the
/// user ("it declares 8 x 11337737 pixels, but lists data for only 1 of the 1417218 strips they
/// need"): its strip or tile table lists fewer segments than the declared size needs, or lies past
/// the end of the file; a segment ends past the end of the file; an uncompressed segment holds
/// fewer bytes than its pixels take (an empty segment is one the format leaves out, not a short
/// one); or an image of more than 16 MiB is compressed into fewer bytes than its scheme can expand
/// to its size (empty segments count as no data; old-style JPEG, whose data may lie outside its
/// strip table, is left to the decoders). Nullopt when the data can hold the declared size, and when the file is no TIFF whose
/// first directory gives a width, a length and a strip or tile table (the decoders judge those).
/// Reads only the directory and its tables, never the image data. Never throws.
std::optional<std::string> tiffDataShortfall(const std::string& fsPath) noexcept;

} // namespace plexora::imaging
