#pragma once
// The scipy.ndimage enumeration table: which scipy.ndimage function parameters take one value out
// of a fixed set, and what that set is.
//
// scipy itself is not needed: the member values are the literal values scipy.ndimage accepts.
// The map's keys are (function name as scipy.ndimage spells it, parameter name); the registry
// registers it under the prefix "scipy.ndimage". The text enumerations derive from the plain
// Enum: a member is not equal to its text, its value is.
//
// Python face (module orvane_ext_plexora.core.ndimage_choices): InterpolationOrder (IntEnum),
// BoundaryMode and OutputType (Enum; no row leads to OutputType), the dict
// SCIPY_NDIMAGE_ENUM_PARAMETER_MAP (24 rows) and the exact-match lookups
// get_scipy_ndimage_enum_annotation / has_scipy_ndimage_enum_annotation.

#include "core/choice_registry/enum_table.hpp"

namespace plexora::choices {

const EnumTable& ndimageChoiceTable();

} // namespace plexora::choices
