/*
 * Supplies the static data behind the Pillow choice enumerations and their parameter map. Member
 * arrays feed named definitions, map rows refer to those definitions by name, and the accessor
 * returns both with the Python names and help texts as one table built on first use. Four
 * enumerations hold numbers and ImageMode holds texts.
 */
#include "core/pillow_choices/pillow_choices.hpp"

namespace plexora::choices {
namespace {

// Definition order, not value order: the order users see the choices in.
constexpr EnumMember kResampleFilters[] = {
    {"NEAREST", 0, nullptr},
    {"BOX", 4, nullptr},
    {"BILINEAR", 2, nullptr},
    {"HAMMING", 5, nullptr},
    {"BICUBIC", 3, nullptr},
    {"LANCZOS", 1, nullptr},
};

// The rotations are counterclockwise, as in Pillow, so ROTATE_90 turns the image a quarter to the
// left.
constexpr EnumMember kFlipMode[] = {
    {"FLIP_LEFT_RIGHT", 0, nullptr},
    {"FLIP_TOP_BOTTOM", 1, nullptr},
    {"ROTATE_90", 2, nullptr},
    {"ROTATE_180", 3, nullptr},
    {"ROTATE_270", 4, nullptr},
    {"TRANSPOSE", 5, nullptr},
    {"TRANSVERSE", 6, nullptr},
};

// The text is the value and must match Pillow's spelling exactly, including the mixed case of
// YCbCr. The number is 0 in each row and is not the value.
constexpr EnumMember kImageMode[] = {
    {"RGB", 0, "RGB"},   {"RGBA", 0, "RGBA"},   {"L", 0, "L"},     {"LA", 0, "LA"},
    {"P", 0, "P"},       {"CMYK", 0, "CMYK"},   {"YCbCr", 0, "YCbCr"}, {"LAB", 0, "LAB"},
    {"HSV", 0, "HSV"},   {"I", 0, "I"},         {"F", 0, "F"},
};

// The jump from 0 to 3 is Pillow's own numbering: 1 and 2 belong to its ORDERED and RASTERIZE
// constants, which are not offered here.
constexpr EnumMember kDitherMode[] = {
    {"NONE", 0, nullptr},
    {"FLOYDSTEINBERG", 3, nullptr},
};

// LIBIMAGEQUANT works only when Pillow was built with that library; otherwise quantize raises an
// error.
constexpr EnumMember kQuantizeMethod[] = {
    {"MEDIANCUT", 0, nullptr},
    {"MAXCOVERAGE", 1, nullptr},
    {"FASTOCTREE", 2, nullptr},
    {"LIBIMAGEQUANT", 3, nullptr},
};

const EnumDefinition kEnums[] = {
    {"ResampleFilters", "PIL resampling filters for image resizing and transformation.", true, kResampleFilters},
    {"FlipMode", "Image flip/transpose modes.", true, kFlipMode},
    {"ImageMode", "PIL image modes.", false, kImageMode},
    {"DitherMode", "Dithering modes for quantization.", true, kDitherMode},
    {"QuantizeMethod", "Quantization methods.", true, kQuantizeMethod},
};

// The function is part of the key because method occurs twice: 1 means FLIP_TOP_BOTTOM for
// transpose but MAXCOVERAGE for quantize.
constexpr MapRow kRows[] = {
    {"resize", "resample", "ResampleFilters"},
    {"thumbnail", "resample", "ResampleFilters"},
    {"transform", "resample", "ResampleFilters"},
    {"rotate", "resample", "ResampleFilters"},
    {"transpose", "method", "FlipMode"},
    {"convert", "mode", "ImageMode"},
    {"quantize", "dither", "DitherMode"},
    {"quantize", "method", "QuantizeMethod"},
};

} // namespace

const EnumTable& pillowChoiceTable()
{
    // Built on the first call and then shared, so callers may keep the reference.
    static const EnumTable table{
        "Enum parameter mappings for PIL/Pillow functions.\n\n"
        "Defines enum types and parameter mappings for PIL functions so that the node editor can\n"
        "offer combo-box widgets for them.",
        kEnums,
        kRows,
        {"PIL_ENUM_PARAMETER_MAP", "get_pil_enum_annotation",
         "Get the enum type for a PIL function parameter.\n\n"
         "Args:\n"
         "    func_name: Name of the PIL function (e.g., 'resize')\n"
         "    param_name: Name of the parameter (e.g., 'resample')\n\n"
         "Returns:\n"
         "    Enum class if mapping exists, None otherwise",
         "has_pil_enum_annotation",
         "Check if a PIL function parameter has an enum mapping.\n\n"
         "Args:\n"
         "    func_name: Name of the PIL function\n"
         "    param_name: Name of the parameter\n\n"
         "Returns:\n"
         "    True if mapping exists"},
    };
    return table;
}

} // namespace plexora::choices
