#pragma once
// The framework's constants. Each group is a namespace of named values, so callers write
// `ViewerEnum::GRID_DISPLAY_DOTS` and read the number directly (it is what the Python side calls
// the member's `value`).

#include <QColor>

namespace nodegraph {

/// An RGBA colour as the framework stores it (integers 0..255).
struct Rgba {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;

    constexpr bool operator==(const Rgba&) const = default;
    QColor toColor() const { return QColor(r, g, b, a); }
};

namespace ViewerEnum {
inline constexpr Rgba BACKGROUND_COLOR{35, 35, 35, 255};
inline constexpr Rgba GRID_COLOR{45, 45, 45, 255};
/// Border colour of embedded node widgets.
inline constexpr Rgba ITEM_BORDER_COLOR{65, 65, 65, 255};
inline constexpr int GRID_DISPLAY_NONE = 0;  ///< no grid
inline constexpr int GRID_DISPLAY_DOTS = 1;  ///< a dot at every grid crossing
inline constexpr int GRID_DISPLAY_LINES = 2; ///< grid lines
inline constexpr int GRID_SIZE = 50;         ///< grid spacing in scene units
} // namespace ViewerEnum

namespace NodeEnum {
inline constexpr Rgba COLOR{13, 18, 23, 255};
inline constexpr Rgba BORDER_COLOR{74, 84, 85, 255};
inline constexpr Rgba TEXT_COLOR{255, 255, 255, 180};
inline constexpr Rgba SELECTED_COLOR{255, 255, 255, 30};
inline constexpr Rgba SELECTED_BORDER_COLOR{254, 207, 42, 255};
inline constexpr double WIDTH = 160.0;
inline constexpr double HEIGHT = 60.0;
} // namespace NodeEnum

namespace PortEnum {
inline constexpr int SIZE = 22; ///< port item size in scene units
inline constexpr Rgba COLOR{49, 115, 100, 255};
inline constexpr Rgba BORDER_COLOR{29, 202, 151, 255};
inline constexpr Rgba ACTIVE_COLOR{14, 45, 59, 255};
inline constexpr Rgba ACTIVE_BORDER_COLOR{107, 166, 193, 255};
inline constexpr Rgba HOVER_COLOR{17, 43, 82, 255};
inline constexpr Rgba HOVER_BORDER_COLOR{136, 255, 35, 255};
} // namespace PortEnum

namespace PortTypeEnum {
inline constexpr int IN = 1;  ///< input port
inline constexpr int OUT = 2; ///< output port
} // namespace PortTypeEnum

namespace PipeLayoutEnum {
inline constexpr int STRAIGHT = 0; ///< straight line between the ports
inline constexpr int CURVED = 1;   ///< cubic curve (default)
inline constexpr int ANGLE = 2;    ///< right-angled segments
} // namespace PipeLayoutEnum

namespace LayoutDirectionEnum {
inline constexpr int HORIZONTAL = 0; ///< inputs left, outputs right
inline constexpr int VERTICAL = 1;   ///< inputs on top, outputs below
} // namespace LayoutDirectionEnum

/// Editor kind of a node property in the properties panel.
namespace NodePropWidgetEnum {
inline constexpr int HIDDEN = 0;         ///< not shown
inline constexpr int QLABEL = 2;         ///< read-only text
inline constexpr int QLINE_EDIT = 3;     ///< single-line text
inline constexpr int QTEXT_EDIT = 4;     ///< multi-line text
inline constexpr int QCOMBO_BOX = 5;     ///< choice among "items"
inline constexpr int QCHECK_BOX = 6;     ///< boolean
inline constexpr int QSPIN_BOX = 7;      ///< integer
inline constexpr int QDOUBLESPIN_BOX = 8; ///< floating point
inline constexpr int COLOR_PICKER = 9;   ///< RGB colour
inline constexpr int COLOR4_PICKER = 10; ///< RGBA colour
inline constexpr int SLIDER = 11;        ///< integer within "range"
inline constexpr int DOUBLE_SLIDER = 12; ///< floating point within "range"
inline constexpr int FILE_OPEN = 13;     ///< path of an existing file
inline constexpr int FILE_SAVE = 14;     ///< path to save to
inline constexpr int VECTOR2 = 15;       ///< two numbers
inline constexpr int VECTOR3 = 16;       ///< three numbers
inline constexpr int VECTOR4 = 17;       ///< four numbers
} // namespace NodePropWidgetEnum

} // namespace nodegraph
