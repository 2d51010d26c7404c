/*
 * Supplies the static data behind the OpenCV choice enumerations and their parameter map. Member
 * arrays become named integer definitions, and map rows point function and parameter pairs at
 * those names. The pair is the key because a parameter name alone is ambiguous: flags means
 * reading modes for imread but interpolation for warpAffine. The accessor combines definitions,
 * rows, Python names and help texts in one table that is created on first use and then shared.
 */
#include "core/opencv_choices/opencv_choices.hpp"

namespace plexora::choices {
namespace {

// Apart from -1 these are bit flags, and OpenCV reads a sum of them as a combination. The reduced
// colour modes are such sums: IMREAD_REDUCED_COLOR_2 is 16 + 1, the half-size bit plus
// IMREAD_COLOR, while 16 alone gives the grayscale form. Other sums, such as 2 + 4 = 6, have no
// member, and ImreadModes(6) raises ValueError in Python.
constexpr EnumMember kImreadModes[] = {
    {"IMREAD_UNCHANGED", -1, nullptr},
    {"IMREAD_GRAYSCALE", 0, nullptr},
    {"IMREAD_COLOR", 1, nullptr},
    {"IMREAD_ANYDEPTH", 2, nullptr},
    {"IMREAD_ANYCOLOR", 4, nullptr},
    {"IMREAD_LOAD_GDAL", 8, nullptr},
    {"IMREAD_REDUCED_GRAYSCALE_2", 16, nullptr},
    {"IMREAD_REDUCED_COLOR_2", 17, nullptr},
    {"IMREAD_REDUCED_GRAYSCALE_4", 32, nullptr},
    {"IMREAD_REDUCED_COLOR_4", 33, nullptr},
    {"IMREAD_REDUCED_GRAYSCALE_8", 64, nullptr},
    {"IMREAD_REDUCED_COLOR_8", 65, nullptr},
    {"IMREAD_IGNORE_ORIENTATION", 128, nullptr},
};

// These are keys, not bits to combine: 3 is IMWRITE_JPEG_OPTIMIZE, not quality plus progressive.
// imwrite takes keys and settings in turn, so [1, 90] asks for JPEG quality 90. The enumeration is
// defined for use by name, as no map row leads to it.
constexpr EnumMember kImwriteFlags[] = {
    {"IMWRITE_JPEG_QUALITY", 1, nullptr},
    {"IMWRITE_JPEG_PROGRESSIVE", 2, nullptr},
    {"IMWRITE_JPEG_OPTIMIZE", 3, nullptr},
    {"IMWRITE_JPEG_RST_INTERVAL", 4, nullptr},
    {"IMWRITE_JPEG_LUMA_QUALITY", 5, nullptr},
    {"IMWRITE_JPEG_CHROMA_QUALITY", 6, nullptr},
    {"IMWRITE_PNG_COMPRESSION", 16, nullptr},
    {"IMWRITE_PNG_STRATEGY", 17, nullptr},
    {"IMWRITE_PNG_BILEVEL", 18, nullptr},
    {"IMWRITE_WEBP_QUALITY", 64, nullptr},
};

// Alphabetical by name; COLOR_RGB2BGR and COLOR_RGBA2BGR repeat earlier values and are aliases.
constexpr EnumMember kColorConversionCodes[] = {
    {"COLOR_BGR2BGRA", 0, nullptr},
    {"COLOR_BGR2GRAY", 6, nullptr},
    {"COLOR_BGR2RGB", 4, nullptr},
    {"COLOR_BGRA2BGR", 1, nullptr},
    {"COLOR_BGRA2GRAY", 10, nullptr},
    {"COLOR_BGRA2RGB", 3, nullptr},
    {"COLOR_GRAY2BGR", 8, nullptr},
    {"COLOR_GRAY2BGRA", 9, nullptr},
    {"COLOR_RGB2BGR", 4, nullptr},
    {"COLOR_RGB2GRAY", 7, nullptr},
    {"COLOR_RGBA2BGR", 3, nullptr},
    {"COLOR_RGBA2GRAY", 11, nullptr},
};

// Shared by functions that name the parameter differently: resize and remap call it interpolation,
// warpAffine and warpPerspective call it flags. A new function needs a row with its own spelling
// of the parameter.
constexpr EnumMember kInterpolationFlags[] = {
    {"INTER_NEAREST", 0, nullptr},
    {"INTER_LINEAR", 1, nullptr},
    {"INTER_CUBIC", 2, nullptr},
    {"INTER_AREA", 3, nullptr},
    {"INTER_LANCZOS4", 4, nullptr},
    {"INTER_LINEAR_EXACT", 5, nullptr},
    {"INTER_NEAREST_EXACT", 6, nullptr},
};

// The values 0 to 4 are exclusive methods, while 8 and 16 are flags that ask OpenCV to compute the
// threshold itself and are added to a method. THRESH_OTSU alone therefore acts as binary, since
// THRESH_BINARY is 0. Inverted Otsu is 1 + 8 = 9, which is no member, so it has to be passed as a
// plain integer.
constexpr EnumMember kThresholdTypes[] = {
    {"THRESH_BINARY", 0, nullptr},
    {"THRESH_BINARY_INV", 1, nullptr},
    {"THRESH_TRUNC", 2, nullptr},
    {"THRESH_TOZERO", 3, nullptr},
    {"THRESH_TOZERO_INV", 4, nullptr},
    {"THRESH_OTSU", 8, nullptr},
    {"THRESH_TRIANGLE", 16, nullptr},
};

// adaptiveThreshold accepts only these two methods; any other value makes it raise.
constexpr EnumMember kAdaptiveThresholdTypes[] = {
    {"ADAPTIVE_THRESH_MEAN_C", 0, nullptr},
    {"ADAPTIVE_THRESH_GAUSSIAN_C", 1, nullptr},
};

// Operations for morphologyEx. Its op parameter also accepts plain erosion and dilation, which is
// why 0 and 1 are listed beside the compound operations.
constexpr EnumMember kMorphTypes[] = {
    {"MORPH_ERODE", 0, nullptr},
    {"MORPH_DILATE", 1, nullptr},
    {"MORPH_OPEN", 2, nullptr},
    {"MORPH_CLOSE", 3, nullptr},
    {"MORPH_GRADIENT", 4, nullptr},
    {"MORPH_TOPHAT", 5, nullptr},
    {"MORPH_BLACKHAT", 6, nullptr},
};

// Kept apart from the operations above because the numbers overlap: 0 is MORPH_RECT here and
// MORPH_ERODE there, and in a single IntEnum the later name would become an alias of the earlier
// one.
constexpr EnumMember kMorphShapes[] = {
    {"MORPH_RECT", 0, nullptr},
    {"MORPH_CROSS", 1, nullptr},
    {"MORPH_ELLIPSE", 2, nullptr},
};

// BORDER_DEFAULT repeats BORDER_REFLECT_101 and is its alias.
constexpr EnumMember kBorderTypes[] = {
    {"BORDER_CONSTANT", 0, nullptr},
    {"BORDER_REPLICATE", 1, nullptr},
    {"BORDER_REFLECT", 2, nullptr},
    {"BORDER_WRAP", 3, nullptr},
    {"BORDER_REFLECT_101", 4, nullptr},
    {"BORDER_TRANSPARENT", 5, nullptr},
    {"BORDER_DEFAULT", 4, nullptr},
    {"BORDER_ISOLATED", 16, nullptr},
};

// The flag is true throughout, so the members are IntEnum members and can be passed to OpenCV
// directly as integers. The first text is what the map rows repeat, as with threshold, where the
// rows for type and type_param both name ThresholdTypes; a rename here has to be carried into
// those rows.
const EnumDefinition kEnums[] = {
    {"ImreadModes", "OpenCV image reading modes", true, kImreadModes},
    {"ImwriteFlags", "OpenCV image writing flags", true, kImwriteFlags},
    {"ColorConversionCodes", "OpenCV color conversion codes", true, kColorConversionCodes},
    {"InterpolationFlags", "OpenCV interpolation methods", true, kInterpolationFlags},
    {"ThresholdTypes", "OpenCV threshold types", true, kThresholdTypes},
    {"AdaptiveThresholdTypes", "OpenCV adaptive threshold methods", true, kAdaptiveThresholdTypes},
    {"MorphTypes", "OpenCV morphological operation types", true, kMorphTypes},
    {"MorphShapes", "OpenCV morphological kernel shapes", true, kMorphShapes},
    {"BorderTypes", "OpenCV border extrapolation methods", true, kBorderTypes},
};

// imwrite's params (a list of flag/value pairs) and Canny's L2gradient (a boolean) take no single
// enumeration member, so they have no row: a choice list would only offer values that fail.
constexpr MapRow kRows[] = {
    {"imread", "flags", "ImreadModes"},
    {"cvtColor", "code", "ColorConversionCodes"},
    {"resize", "interpolation", "InterpolationFlags"},
    {"warpAffine", "flags", "InterpolationFlags"},
    {"warpPerspective", "flags", "InterpolationFlags"},
    {"remap", "interpolation", "InterpolationFlags"},
    {"threshold", "type", "ThresholdTypes"},
    {"threshold", "type_param", "ThresholdTypes"},
    {"adaptiveThreshold", "adaptiveMethod", "AdaptiveThresholdTypes"},
    {"morphologyEx", "op", "MorphTypes"},
    {"getStructuringElement", "shape", "MorphShapes"},
    {"erode", "borderType", "BorderTypes"},
    {"dilate", "borderType", "BorderTypes"},
    {"blur", "borderType", "BorderTypes"},
    {"GaussianBlur", "borderType", "BorderTypes"},
    {"bilateralFilter", "borderType", "BorderTypes"},
    {"filter2D", "borderType", "BorderTypes"},
    {"Sobel", "borderType", "BorderTypes"},
    {"Scharr", "borderType", "BorderTypes"},
    {"Laplacian", "borderType", "BorderTypes"},
};

} // namespace

const EnumTable& opencvChoiceTable()
{
    // The last group is positional: map name, getter name, getter help, checker name, checker
    // help. All five are plain texts, so a swapped pair would still compile and show up only in
    // Python.
    static const EnumTable table{
        "OpenCV Enum Parameter Mapping\n\n"
        "OpenCV's functions carry no type annotations, so parameters that take one of a group of\n"
        "constants are mapped here by hand to that group, so that the editor can offer combo-box\n"
        "widgets for them. This module provides such mappings for common OpenCV functions.",
        kEnums,
        kRows,
        {"CV2_ENUM_PARAMETER_MAP", "get_cv2_enum_annotation",
         "Get the enum type for a cv2 function parameter.\n\n"
         "Args:\n"
         "    func_name: Name of the cv2 function (e.g., 'imread')\n"
         "    param_name: Name of the parameter (e.g., 'flags')\n\n"
         "Returns:\n"
         "    Enum class if mapping exists, None otherwise",
         "has_cv2_enum_annotation",
         "Check if a cv2 function parameter has an enum mapping.\n\n"
         "Args:\n"
         "    func_name: Name of the cv2 function\n"
         "    param_name: Name of the parameter\n\n"
         "Returns:\n"
         "    True if mapping exists"},
    };
    return table;
}

} // namespace plexora::choices
