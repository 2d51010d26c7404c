#include "core/image_reader/tiff_probe.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <vector>

namespace plexora::imaging {
namespace {

constexpr std::uint16_t kTagImageWidth = 256;
constexpr std::uint16_t kTagImageLength = 257;
constexpr std::uint16_t kTagBitsPerSample = 258;
constexpr std::uint16_t kTagCompression = 259;
constexpr std::uint16_t kTagPhotometric = 262;
constexpr std::uint16_t kTagStripOffsets = 273;
constexpr std::uint16_t kTagSamplesPerPixel = 277;
constexpr std::uint16_t kTagRowsPerStrip = 278;
constexpr std::uint16_t kTagStripByteCounts = 279;
constexpr std::uint16_t kTagPlanarConfiguration = 284;
constexpr std::uint16_t kTagTileWidth = 322;
constexpr std::uint16_t kTagTileLength = 323;
constexpr std::uint16_t kTagTileOffsets = 324;
constexpr std::uint16_t kTagTileByteCounts = 325;

constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint64_t kUncompressed = 1;
constexpr std::uint64_t kPlanesSeparate = 2;
constexpr std::uint64_t kMaxEntriesScanned = 256;
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// Reads `size` bytes starting at `data` as one unsigned number in the file's byte order.
std::uint64_t readNumber(const unsigned char* data, std::size_t size, bool littleEndian)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t index = littleEndian ? size - 1 - i : i;
        value = (value << 8) | data[index];
    }
    return value;
}

bool readExactly(std::ifstream& file, unsigned char* buffer, std::size_t size)
{
    file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
    return file.gcount() == static_cast<std::streamsize>(size);
}

// Declared sizes reach 2^32 on a side: products saturate instead of wrapping.
std::uint64_t times(std::uint64_t a, std::uint64_t b)
{
    return a != 0 && b > kNoLimit / a ? kNoLimit : a * b;
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

// Bytes per value of the integer types a layout is given in (BYTE, SHORT, LONG, IFD, LONG8,
// IFD8); 0 for any other type.
std::size_t valueSize(std::uint16_t type)
{
    switch (type) {
    case 1: return 1;
    case 3: return 2;
    case 4:
    case 13: return 4;
    case 16:
    case 18: return 8;
    default: return 0;
    }
}

/// Decoded images up to this size are never refused for their compressed data's size.
constexpr std::uint64_t kAlwaysDecodedBytes = 16u << 20;

/// The most decoded bytes one byte of data in `compression` can give, for rows of `rowBytes`; 0
/// when the segment table does not bound what the file holds.
std::uint64_t maxExpansion(std::uint64_t compression, std::uint64_t rowBytes)
{
    switch (compression) {
    case 2: // CCITT run lengths: every row takes at least a byte,
        return rowBytes;
    case 3: // and in the fax codings at least a bit.
    case 4:
        return times(8, rowBytes);
    case 5: // LZW: a code of at least 9 bits gives at most 4,096 bytes.
        return 4096;
    case 6: // Old-style JPEG may keep its data outside the strip table: the table bounds nothing.
        return 0;
    case 7: // JPEG: every 8 x 8 block of a component takes at least a bit.
        return 4096;
    case 8: // Deflate's longest run: 258 bytes from under two bits.
    case 32946:
        return 1032;
    case 32773: // PackBits: two bytes repeat one at most 128 times.
        return 64;
    default: // Any other scheme (zstd's run blocks expand the most): 128 KiB from four bytes.
        return 32768;
    }
}

struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint64_t count = 0;
    std::array<unsigned char, 8> field{}; ///< 4 bytes used in classic TIFF, 8 in BigTIFF
};

// The first image file directory: its entries in file order, at most kMaxEntriesScanned of them,
// and fewer when the directory is cut short.
class Directory {
public:
    /// Nullopt when the file cannot be opened or has no TIFF header and directory count.
    static std::optional<Directory> read(const std::string& fsPath);

    const Entry* find(std::uint16_t tag) const
    {
        const auto found = std::find_if(m_entries.begin(), m_entries.end(), [tag](const Entry& e) { return e.tag == tag; });
        return found == m_entries.end() ? nullptr : &*found;
    }

    /// The photometric value of tag 262 as the probe defines it.
    std::optional<std::uint64_t> photometric() const
    {
        const Entry* entry = find(kTagPhotometric);
        if (!entry)
            return std::nullopt;
        return readNumber(entry->field.data(), entry->type == kTypeShort ? 2 : m_fieldBytes, m_little);
    }

    /// The values of an integer entry, from its field or from the file; nullopt when they do not
    /// all lie within the file. The entry's type must have a valueSize.
    std::optional<std::vector<std::uint64_t>> values(const Entry& entry)
    {
        const std::size_t size = valueSize(entry.type);
        std::vector<unsigned char> raw;
        if (entry.count <= m_fieldBytes / size) {
            raw.assign(entry.field.begin(), entry.field.begin() + static_cast<std::ptrdiff_t>(entry.count * size));
        } else {
            const std::uint64_t offset = readNumber(entry.field.data(), m_fieldBytes, m_little);
            if (entry.count > m_fileSize / size || offset > m_fileSize || entry.count * size > m_fileSize - offset)
                return std::nullopt;
            const std::uint64_t bytes = entry.count * size;
            raw.resize(static_cast<std::size_t>(bytes));
            m_file.clear();
            m_file.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
            if (!readExactly(m_file, raw.data(), raw.size()))
                return std::nullopt;
        }
        std::vector<std::uint64_t> result(static_cast<std::size_t>(entry.count));
        for (std::size_t i = 0; i < result.size(); ++i)
            result[i] = readNumber(raw.data() + i * size, size, m_little);
        return result;
    }

    /// The first value of `tag`, when the directory has it with an integer type.
    std::optional<std::uint64_t> first(std::uint16_t tag)
    {
        const Entry* entry = find(tag);
        if (!entry || entry->count == 0 || valueSize(entry->type) == 0)
            return std::nullopt;
        const std::optional<std::vector<std::uint64_t>> all = values(*entry);
        return all ? std::optional<std::uint64_t>(all->front()) : std::nullopt;
    }

    std::uint64_t fileSize() const { return m_fileSize; }

private:
    std::ifstream m_file;
    std::uint64_t m_fileSize = 0;
    bool m_little = false;
    std::size_t m_fieldBytes = 4;
    std::vector<Entry> m_entries;
};

std::optional<Directory> Directory::read(const std::string& fsPath)
{
    // An embedded NUL would silently open a shorter path.
    if (fsPath.empty() || fsPath.find('\0') != std::string::npos)
        return std::nullopt;
    Directory dir;
    std::ifstream& file = dir.m_file;
    file.open(fsPath, std::ios::binary);
    if (!file)
        return std::nullopt;

    std::array<unsigned char, 16> header{};
    file.read(reinterpret_cast<char*>(header.data()), header.size());
    const auto headerSize = static_cast<std::size_t>(file.gcount());
    if (headerSize < 8)
        return std::nullopt;

    if (header[0] == 'I' && header[1] == 'I')
        dir.m_little = true;
    else if (!(header[0] == 'M' && header[1] == 'M'))
        return std::nullopt;

    const std::uint64_t magic = readNumber(&header[2], 2, dir.m_little);
    std::uint64_t directoryOffset = 0;
    std::size_t entrySize = 0;
    std::size_t countBytes = 0;
    if (magic == 42) {
        directoryOffset = readNumber(&header[4], 4, dir.m_little);
        entrySize = 12;
        countBytes = 2;
        dir.m_fieldBytes = 4;
    } else if (magic == 43) {
        if (headerSize < 16)
            return std::nullopt;
        directoryOffset = readNumber(&header[8], 8, dir.m_little);
        entrySize = 20;
        countBytes = 8;
        dir.m_fieldBytes = 8;
    } else {
        return std::nullopt;
    }

    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (end < 0)
        return std::nullopt;
    dir.m_fileSize = static_cast<std::uint64_t>(end);

    if (directoryOffset > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    file.clear();
    file.seekg(static_cast<std::streamoff>(directoryOffset), std::ios::beg);
    if (!file)
        return std::nullopt;
    std::array<unsigned char, 8> countBuffer{};
    if (!readExactly(file, countBuffer.data(), countBytes))
        return std::nullopt;
    const std::uint64_t entries = readNumber(countBuffer.data(), countBytes, dir.m_little);

    std::array<unsigned char, 20> raw{};
    for (std::uint64_t i = 0; i < entries && i < kMaxEntriesScanned; ++i) {
        if (!readExactly(file, raw.data(), entrySize))
            break;
        Entry entry;
        entry.tag = static_cast<std::uint16_t>(readNumber(&raw[0], 2, dir.m_little));
        entry.type = static_cast<std::uint16_t>(readNumber(&raw[2], 2, dir.m_little));
        entry.count = readNumber(&raw[4], dir.m_fieldBytes, dir.m_little);
        std::copy_n(raw.begin() + 4 + static_cast<std::ptrdiff_t>(dir.m_fieldBytes), dir.m_fieldBytes, entry.field.begin());
        dir.m_entries.push_back(entry);
    }
    return dir;
}

std::optional<std::string> shortfall(Directory& dir)
{
    const std::optional<std::uint64_t> width = dir.first(kTagImageWidth);
    const std::optional<std::uint64_t> length = dir.first(kTagImageLength);
    const std::uint64_t samples = dir.first(kTagSamplesPerPixel).value_or(1);
    const std::uint64_t bits = dir.first(kTagBitsPerSample).value_or(1);
    if (!width || !length || *width == 0 || *length == 0 || samples == 0 || bits == 0)
        return std::nullopt;
    const bool separatePlanes = dir.first(kTagPlanarConfiguration).value_or(1) == kPlanesSeparate;
    const bool uncompressed = dir.first(kTagCompression).value_or(kUncompressed) == kUncompressed;

    // A segment is a strip (whole rows) or a tile; with separate planes each plane has its own.
    const bool tiled = dir.find(kTagTileWidth) && dir.find(kTagTileLength);
    std::uint64_t segmentWidth = *width;
    std::uint64_t segmentRows = 0;
    std::uint64_t perPlane = 0;
    if (tiled) {
        segmentWidth = dir.first(kTagTileWidth).value_or(0);
        segmentRows = dir.first(kTagTileLength).value_or(0);
        if (segmentWidth == 0 || segmentRows == 0)
            return std::nullopt;
        perPlane = times(ceilDiv(*width, segmentWidth), ceilDiv(*length, segmentRows));
    } else {
        segmentRows = std::min(dir.first(kTagRowsPerStrip).value_or(*length), *length);
        if (segmentRows == 0)
            return std::nullopt;
        perPlane = ceilDiv(*length, segmentRows);
    }
    const std::uint64_t needed = times(perPlane, separatePlanes ? samples : 1);
    const Entry* offsetEntry = dir.find(tiled ? kTagTileOffsets : kTagStripOffsets);
    const Entry* countEntry = dir.find(tiled ? kTagTileByteCounts : kTagStripByteCounts);
    if (!offsetEntry || !countEntry || valueSize(offsetEntry->type) == 0 || valueSize(countEntry->type) == 0)
        return std::nullopt;

    const std::string kind = tiled ? "tile" : "strip";
    const std::uint64_t listed = std::min(offsetEntry->count, countEntry->count);
    if (listed < needed)
        return "it declares " + std::to_string(*width) + " x " + std::to_string(*length) + " pixels, but lists data for only "
               + std::to_string(listed) + " of the " + std::to_string(needed) + " " + kind + "s they need";
    const std::optional<std::vector<std::uint64_t>> offsets = dir.values(*offsetEntry);
    const std::optional<std::vector<std::uint64_t>> counts = dir.values(*countEntry);
    if (!offsets || !counts)
        return "its " + kind + " table lies past the end of the file";

    const std::uint64_t rowBytes = ceilDiv(times(times(segmentWidth, separatePlanes ? 1 : samples), bits), 8);
    std::uint64_t dataBytes = 0;
    for (std::uint64_t i = 0; i < needed; ++i) {
        const std::uint64_t offset = (*offsets)[static_cast<std::size_t>(i)];
        const std::uint64_t count = (*counts)[static_cast<std::size_t>(i)];
        const std::string which = kind + " " + std::to_string(i + 1) + " of " + std::to_string(needed);
        if (offset > dir.fileSize() || count > dir.fileSize() - offset)
            return which + " ends past the end of the file";
        dataBytes += count;
        if (!uncompressed || count == 0)
            continue;
        // The last strip of a plane holds only the rows that are left.
        const std::uint64_t firstRow = (i % perPlane) * segmentRows;
        const std::uint64_t rows = tiled ? segmentRows : std::min(segmentRows, *length - firstRow);
        const std::uint64_t pixelBytes = times(rowBytes, rows);
        if (count < pixelBytes)
            return "its uncompressed " + which + " holds " + std::to_string(count) + " bytes where its pixels take "
                   + std::to_string(pixelBytes);
    }
    if (uncompressed)
        return std::nullopt;
    // Compressed data holds at most its scheme's expansion of its bytes; empty segments, which
    // decoders fill with zeros, hold nothing. Small images are left to the decoders whatever
    // their data: they cost little even when damaged.
    const std::uint64_t planes = separatePlanes ? samples : 1;
    const std::uint64_t declared = tiled ? times(needed, times(rowBytes, segmentRows))
                                         : times(planes, times(rowBytes, *length));
    const std::uint64_t expansion = maxExpansion(dir.first(kTagCompression).value_or(kUncompressed), rowBytes);
    const std::uint64_t holdable = times(dataBytes, expansion);
    if (expansion > 0 && declared > kAlwaysDecodedBytes && declared > holdable)
        return "it declares " + std::to_string(*width) + " x " + std::to_string(*length) + " pixels ("
               + std::to_string(declared) + " bytes), but its " + std::to_string(needed) + " " + kind
               + (needed == 1 ? " holds" : "s hold") + " only " + std::to_string(dataBytes)
               + " bytes of compressed data, which cannot expand to more than " + std::to_string(holdable);
    return std::nullopt;
}

} // namespace

std::optional<std::uint64_t> probeTiffPhotometric(const std::string& fsPath) noexcept
{
    try {
        const std::optional<Directory> dir = Directory::read(fsPath);
        return dir ? dir->photometric() : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> tiffDataShortfall(const std::string& fsPath) noexcept
{
    try {
        std::optional<Directory> dir = Directory::read(fsPath);
        return dir ? shortfall(*dir) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace plexora::imaging
