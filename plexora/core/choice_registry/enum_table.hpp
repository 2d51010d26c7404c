#pragma once
// The shape every enumeration table module shares: enumeration classes (name, documentation,
// members in definition order with integer or text values) and the rows of one parameter map
// (function name, parameter name, enumeration class). Plain constant data; enum_table_python.hpp
// turns a table into its module's Python face.
//
// Shared by opencv_choices, ndimage_choices and pillow_choices.

#include <span>

namespace plexora::choices {

/// An enumeration member: `text` is null for an integer member, else the member's text value.
struct EnumMember {
    const char* name;
    long long number;
    const char* text;
};

struct EnumDefinition {
    const char* className;
    const char* doc;
    bool integer; ///< IntEnum (members equal their integers) or plain Enum (text values)
    std::span<const EnumMember> members;
};

struct MapRow {
    const char* function;
    const char* parameter;
    const char* enumClass; ///< one of the table's class names
};

/// Names and documentation of the table's map and its two lookups.
struct TableFace {
    const char* mapName;
    const char* getName;
    const char* getDoc;
    const char* hasName;
    const char* hasDoc;
};

struct EnumTable {
    const char* moduleDoc;
    std::span<const EnumDefinition> enums;
    std::span<const MapRow> rows;
    TableFace face;
};

} // namespace plexora::choices
