/*
 * Supplies the static data behind the scipy.ndimage choice enumerations and their parameter map.
 * Member rows are gathered into named definitions, and a map row ties a function and parameter to
 * a definition by repeating its name as text. The accessor joins both arrays with the Python names
 * and help texts in one table, built on the first call and shared by later ones.
 */
#include "core/ndimage_choices/ndimage_choices.hpp"

namespace plexora::choices {
namespace {

// The values are spline degrees, so CUBIC hands scipy the number 3. A null third field marks a
// member whose value is the number.
constexpr EnumMember kInterpolationOrder[] = {
    {"NEAREST", 0, nullptr},
    {"LINEAR", 1, nullptr},
    {"QUADRATIC", 2, nullptr},
    {"CUBIC", 3, nullptr},
    {"QUARTIC", 4, nullptr},
    {"QUINTIC", 5, nullptr},
};

// Here the text is the value and the number stays 0; as values, equal zeros would make the later
// members aliases of REFLECT. NEAREST means the text "nearest" here, not order 0 as above.
constexpr EnumMember kBoundaryMode[] = {
    {"REFLECT", 0, "reflect"},
    {"CONSTANT", 0, "constant"},
    {"NEAREST", 0, "nearest"},
    {"MIRROR", 0, "mirror"},
    {"WRAP", 0, "wrap"},
};

// The texts are NumPy dtype names, so a member's value can be given wherever a dtype is accepted.
constexpr EnumMember kOutputType[] = {
    {"FLOAT32", 0, "float32"},
    {"FLOAT64", 0, "float64"},
    {"INT32", 0, "int32"},
    {"INT64", 0, "int64"},
    {"UINT8", 0, "uint8"},
    {"UINT16", 0, "uint16"},
};

// The flag selects IntEnum (true) or plain Enum (false) and must agree with the member rows:
// numbers for true, texts for false. The map rows spell these names again, and the compiler does
// not compare the two, so rename both together.
const EnumDefinition kEnums[] = {
    {"InterpolationOrder", "Interpolation order for scipy.ndimage transformation functions.", true,
     kInterpolationOrder},
    {"BoundaryMode", "Boundary/padding modes for scipy.ndimage functions.", false, kBoundaryMode},
    {"OutputType", "Common output data types.", false, kOutputType},
};

// The seven order rows, then the seventeen mode rows.
constexpr MapRow kRows[] = {
    {"zoom", "order", "InterpolationOrder"},
    {"rotate", "order", "InterpolationOrder"},
    {"affine_transform", "order", "InterpolationOrder"},
    {"map_coordinates", "order", "InterpolationOrder"},
    {"spline_filter", "order", "InterpolationOrder"},
    {"shift", "order", "InterpolationOrder"},
    {"geometric_transform", "order", "InterpolationOrder"},
    {"zoom", "mode", "BoundaryMode"},
    {"rotate", "mode", "BoundaryMode"},
    {"affine_transform", "mode", "BoundaryMode"},
    {"shift", "mode", "BoundaryMode"},
    {"gaussian_filter", "mode", "BoundaryMode"},
    {"uniform_filter", "mode", "BoundaryMode"},
    {"median_filter", "mode", "BoundaryMode"},
    {"maximum_filter", "mode", "BoundaryMode"},
    {"minimum_filter", "mode", "BoundaryMode"},
    {"rank_filter", "mode", "BoundaryMode"},
    {"percentile_filter", "mode", "BoundaryMode"},
    {"convolve", "mode", "BoundaryMode"},
    {"correlate", "mode", "BoundaryMode"},
    {"gaussian_laplace", "mode", "BoundaryMode"},
    {"laplace", "mode", "BoundaryMode"},
    {"sobel", "mode", "BoundaryMode"},
    {"prewitt", "mode", "BoundaryMode"},
};

} // namespace

const EnumTable& ndimageChoiceTable()
{
    // Initialised once, even when first calls race, so the returned reference stays valid until
    // static destruction at exit.
    static const EnumTable table{
        "Enum parameter mappings for scipy.ndimage functions.\n\n"
        "Defines enum types and parameter mappings for scipy.ndimage functions so that the node\n"
        "editor can offer combo-box widgets for them.",
        kEnums,
        kRows,
        {"SCIPY_NDIMAGE_ENUM_PARAMETER_MAP", "get_scipy_ndimage_enum_annotation",
         "Get the enum type for a scipy.ndimage function parameter.\n\n"
         "Args:\n"
         "    func_name: Name of the scipy.ndimage function\n"
         "    param_name: Name of the parameter\n\n"
         "Returns:\n"
         "    Enum class if mapping exists, None otherwise",
         "has_scipy_ndimage_enum_annotation",
         "Check if a scipy.ndimage function parameter has an enum mapping.\n\n"
         "Args:\n"
         "    func_name: Name of the scipy.ndimage function\n"
         "    param_name: Name of the parameter\n\n"
         "Returns:\n"
         "    True if mapping exists"},
    };
    return table;
}

} // namespace plexora::choices
