/*
 * Converts the three enumerations to and from text through one name table each. Both directions
 * use an enumerator's numeric value as the table position, so each table must list its names in
 * declaration order and grow together with its enumeration.
 */
#include "core/tiered_layout/layout_types.hpp"

#include <array>

namespace plexora::layout {

namespace {

// The match is exact and case-sensitive, and its position becomes the enumerator: "LEFT" is found
// at 1, which is Direction::Left.
template <typename Enum, std::size_t N>
Enum parseMember(std::string_view text, const std::array<std::string_view, N>& names,
                 const char* enumName)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text)
            return static_cast<Enum>(i);
    }
    throw std::invalid_argument("'" + std::string(text) + "' is not a valid " + enumName);
}

constexpr std::array<std::string_view, 4> kDirectionNames{"RIGHT", "LEFT", "DOWN", "UP"};
constexpr std::array<std::string_view, 2> kPortSideNames{"WEST", "EAST"};
constexpr std::array<std::string_view, 2> kNodeKindNames{"NORMAL", "LONG_EDGE"};

}  // namespace

// The returned view points at a string literal, so it stays valid for the whole program.
std::string_view toText(Direction d) { return kDirectionNames[static_cast<std::size_t>(d)]; }
std::string_view toText(PortSide s) { return kPortSideNames[static_cast<std::size_t>(s)]; }
std::string_view toText(NodeKind k) { return kNodeKindNames[static_cast<std::size_t>(k)]; }

Direction directionFromText(std::string_view text)
{
    return parseMember<Direction>(text, kDirectionNames, "Direction");
}

PortSide portSideFromText(std::string_view text)
{
    return parseMember<PortSide>(text, kPortSideNames, "PortSide");
}

NodeKind nodeKindFromText(std::string_view text)
{
    return parseMember<NodeKind>(text, kNodeKindNames, "NodeKind");
}

}  // namespace plexora::layout
