#pragma once
// The OpenCV enumeration table: which OpenCV function parameters take one of a fixed set of named
// constants, and the nine integer enumerations of those constants.
//
// OpenCV itself is not needed: every member carries the published value of the OpenCV constant
// of the same name, so a member stands in for that constant wherever OpenCV takes an integer.
// The map's keys are (function name as OpenCV spells it, parameter name); the registry registers
// the map under the prefix "cv2". Three members are aliases (a repeated value): COLOR_RGB2BGR,
// COLOR_RGBA2BGR and BORDER_DEFAULT.
//
// Python face (module orvane_ext_plexora.core.opencv_choices): the classes ImreadModes,
// ImwriteFlags, ColorConversionCodes, InterpolationFlags, ThresholdTypes, AdaptiveThresholdTypes,
// MorphTypes, MorphShapes and BorderTypes (IntEnum), the dict CV2_ENUM_PARAMETER_MAP (20 rows) and
// the exact-match lookups get_cv2_enum_annotation / has_cv2_enum_annotation.

#include "core/choice_registry/enum_table.hpp"

namespace plexora::choices {

const EnumTable& opencvChoiceTable();

} // namespace plexora::choices
