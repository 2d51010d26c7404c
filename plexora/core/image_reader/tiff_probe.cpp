#include "core/image_reader/tiff_probe.hpp"

#include <array>
#include <fstream>

namespace plexora::imaging {
namespace {

constexpr std::uint16_t kTagPhotometric = 262;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint64_t kMaxEntriesScanned = 256;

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

} // namespace

std::optional<std::uint64_t> probeTiffPhotometric(const std::string& fsPath) noexcept
{
    // An embedded NUL would silently open a shorter path.
    if (fsPath.empty() || fsPath.find('\0') != std::string::npos)
        return std::nullopt;
    try {
        std::ifstream file(fsPath, std::ios::binary);
        if (!file)
            return std::nullopt;

        std::array<unsigned char, 16> header{};
        file.read(reinterpret_cast<char*>(header.data()), header.size());
        const auto headerSize = static_cast<std::size_t>(file.gcount());
        if (headerSize < 8)
            return std::nullopt;

        bool little = false;
        if (header[0] == 'I' && header[1] == 'I')
            little = true;
        else if (!(header[0] == 'M' && header[1] == 'M'))
            return std::nullopt;

        const std::uint64_t magic = readNumber(&header[2], 2, little);
        std::uint64_t directoryOffset = 0;
        std::size_t entrySize = 0;
        std::size_t countBytes = 0;
        std::size_t valueOffset = 0;
        std::size_t valueBytes = 0;
        if (magic == 42) {
            directoryOffset = readNumber(&header[4], 4, little);
            entrySize = 12;
            countBytes = 2;
            valueOffset = 8;
            valueBytes = 4;
        } else if (magic == 43) {
            if (headerSize < 16)
                return std::nullopt;
            directoryOffset = readNumber(&header[8], 8, little);
            entrySize = 20;
            countBytes = 8;
            valueOffset = 12;
            valueBytes = 8;
        } else {
            return std::nullopt;
        }

        if (directoryOffset > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        file.clear();
        file.seekg(static_cast<std::streamoff>(directoryOffset), std::ios::beg);
        if (!file)
            return std::nullopt;
        std::array<unsigned char, 8> countBuffer{};
        if (!readExactly(file, countBuffer.data(), countBytes))
            return std::nullopt;
        const std::uint64_t entries = readNumber(countBuffer.data(), countBytes, little);

        std::array<unsigned char, 20> entry{};
        for (std::uint64_t i = 0; i < entries && i < kMaxEntriesScanned; ++i) {
            if (!readExactly(file, entry.data(), entrySize))
                return std::nullopt;
            if (readNumber(&entry[0], 2, little) != kTagPhotometric)
                continue;
            if (readNumber(&entry[2], 2, little) == kTypeShort)
                return readNumber(&entry[valueOffset], 2, little);
            return readNumber(&entry[valueOffset], valueBytes, little);
        }
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace plexora::imaging
