#pragma once
// The Pillow enumeration table: which Pillow image function parameters take one value out of a
// fixed set, and what that set is.
//
// Pillow itself is not needed: each integer value is that of the Pillow constant of the same
// name and each text value is the Pillow mode name. The map's keys are (function name without
// module or class prefix, parameter name); the registry registers it under the prefix "PIL".
// ImageMode derives from the plain Enum: a member is not equal to its text, its value is.
//
// Python face (module orvane_ext_plexora.core.pillow_choices): ResampleFilters, FlipMode,
// DitherMode and QuantizeMethod (IntEnum), ImageMode (Enum), the dict PIL_ENUM_PARAMETER_MAP
// (8 rows) and the exact-match lookups get_pil_enum_annotation / has_pil_enum_annotation.

#include "core/choice_registry/enum_table.hpp"

namespace plexora::choices {

const EnumTable& pillowChoiceTable();

} // namespace plexora::choices
