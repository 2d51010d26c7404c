#pragma once
// The canvas's own node item layout: the node size in the horizontal layout and the stacking of
// embedded widgets. The arithmetic works on plain measurements so it can be checked on its own;
// the node item adjustments measure the item and apply the results.

#include <QSizeF>
#include <QString>

#include <vector>

namespace nodegraph {
class NodeItem;
} // namespace nodegraph

namespace plexora::canvas {

/// One port of a node as the size calculation sees it.
struct PortMeasure {
    bool portVisible = true;
    double portWidth = 0.0;
    double portHeight = 0.0;
    bool labelVisible = true;
    double labelWidth = 0.0;
};

/// What the horizontal size depends on; `widgets` holds the sizes of the visible widgets only.
struct HorizontalMeasures {
    double textWidth = 0.0; ///< the title's width with the badge room on both sides
    double textHeight = 0.0;
    std::vector<PortMeasure> inputs;
    std::vector<PortMeasure> outputs;
    std::vector<QSizeF> widgets;
};

/// Room a centred title leaves on each side for the badge drawn beside it in the title band
/// (status at the left, information at the right): the badge and its margins.
inline constexpr double kTitleBadgeRoom = 24.0;
/// Scene units between consecutive visible embedded widgets.
inline constexpr double kWidgetSpacing = 1.0;
/// Scene units between a port's dot centre edge and its label (the framework's label placement).
inline constexpr double kPortLabelGap = 2.0;
/// Least room between an embedded widget and a port label beside it.
inline constexpr double kWidgetLabelClearance = 6.0;
/// Distance of a side-aligned widget from the node's edge (see horizontalWidgetPlacement).
inline constexpr double kWidgetEdgeInset = 10.0;

/// Width and height of a node in the horizontal layout. The width also leaves the widget column,
/// placed as horizontalWidgetPlacement places it, clear of the port labels on both sides (by
/// kWidgetLabelClearance) and inside the node, so no widget covers a label.
QSizeF horizontalNodeSize(const HorizontalMeasures& measures);
/// Measures a node item (ports and labels in map order, visible widgets in stacking order).
HorizontalMeasures measureHorizontal(const nodegraph::NodeItem& item);

/// Tops of a vertical widget stack centred on `centreY + vOffset`.
std::vector<double> verticalWidgetTops(double centreY, double vOffset, const std::vector<double>& heights);

/// Where a widget goes across the node in the horizontal layout, and its title alignment.
struct HorizontalPlacement {
    double x = 0.0;
    QString align;
};
HorizontalPlacement horizontalWidgetPlacement(double rectLeft, double rectRight, double centreX,
                                              double widgetWidth, bool anyInput, bool anyOutput);

} // namespace plexora::canvas
