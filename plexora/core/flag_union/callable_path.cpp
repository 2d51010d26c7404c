/*
 * Derives an importable path from a node type's dotted identifier: split at the dots, drop the
 * segments that do not belong to the import, join again and correct the spelling of known
 * prefixes. Everything is plain string work except the upper-case test of a non-ASCII letter,
 * which asks Python.
 */
#include "core/flag_union/callable_path.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace plexora::flags {
namespace {

bool firstIsUpper(const std::string& text)
{
    if (text.empty())
        return false;
    // A first byte of 0x80 or more belongs to a multi-byte UTF-8 character, so Python decodes the
    // text and tests its first character.
    if (static_cast<unsigned char>(text[0]) < 0x80)
        return text[0] >= 'A' && text[0] <= 'Z';
    return py::str(text)[py::int_(0)].attr("isupper")().cast<bool>();
}

} // namespace

// With "pil." first, pil.image.open would become PIL.image.open and never reach its own entry.
const std::vector<std::pair<std::string, std::string>>& identifierImportRewrites()
{
    static const std::vector<std::pair<std::string, std::string>> rewrites = {
        {"pil.imagefilter.", "PIL.ImageFilter."}, {"pil.image.", "PIL.Image."}, {"pil.", "PIL."}};
    return rewrites;
}

std::string callablePathOfNodeType(const std::string& nodeType)
{
    if (nodeType.find('.') == std::string::npos)
        return {};
    std::vector<std::string> parts;
    for (std::size_t begin = 0;;) {
        const std::size_t dot = nodeType.find('.', begin);
        parts.push_back(nodeType.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin));
        if (dot == std::string::npos)
            break;
        begin = dot + 1;
    }
    const std::string& last = parts.back();
    if (last.ends_with("Node") || (firstIsUpper(last) && last.find('_') != std::string::npos))
        parts.pop_back();
    for (auto it = parts.begin(); it != parts.end(); ++it)
        if (*it == "functions") {
            parts.erase(it);
            break;
        }
    std::string path = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i)
        path += "." + parts[i];
    for (const auto& [prefix, replacement] : identifierImportRewrites()) {
        if (path.starts_with(prefix))
            return replacement + path.substr(prefix.size());
        // Catches a path that is the bare module: pil.image has no trailing dot, yet becomes
        // PIL.Image here before the shorter "pil." entry is tried.
        if (path == prefix.substr(0, prefix.size() - 1))
            return replacement.substr(0, replacement.size() - 1);
    }
    return path;
}

std::string modulePathOf(const std::string& callPath)
{
    const std::size_t dot = callPath.rfind('.');
    return dot == std::string::npos ? std::string() : callPath.substr(0, dot);
}

} // namespace plexora::flags
