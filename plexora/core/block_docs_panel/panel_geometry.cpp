/*
 * Pure arithmetic for placing and sizing the panel and for the areas in which the cursor keeps it
 * open. Both placing functions prefer the right side, flip to the left when the panel would not
 * fit, and then clamp into the available area.
 */
#include "core/block_docs_panel/panel_geometry.hpp"

#include "core/block_docs_panel/panel_palettes.hpp"

#include <algorithm>
#include <cstdlib>

namespace plexora::docs {
namespace {

/// Clamps into the area; the lower bound is applied last.
QPoint clampInto(int x, int y, QSize panel, const QRect& available)
{
    x = std::max(available.left(), std::min(x, available.right() - panel.width() + 1));
    y = std::max(available.top(), std::min(y, available.bottom() - panel.height() + 1));
    return {x, y};
}

} // namespace

QPoint placeBesidePoint(QPoint point, QSize panel, const QRect& available, int startY)
{
    int x = point.x() + kPanelGap;
    if (x + panel.width() > available.right())
        x = point.x() - panel.width() - kPanelGap;
    return clampInto(x, startY, panel, available);
}

// Centres the panel vertically on the cursor: cursorY 500 and a height of 300 give a top of 350
// before clamping.
QPoint followPosition(const QRect& source, QSize panel, const QRect& available, int cursorY)
{
    int x = source.right() + kPanelGap;
    if (x + panel.width() > available.right())
        x = source.left() - panel.width() - kPanelGap;
    return clampInto(x, cursorY - panel.height() / 2, panel, available);
}

bool worthMoving(QPoint current, QPoint target)
{
    // Shifts of up to 4 pixels on both axes are ignored; 5 on either one counts.
    return std::abs(target.x() - current.x()) > 4 || std::abs(target.y() - current.y()) > 4;
}

QRect bridgedSourceArea(const QRect& source, const QRect& panelFrame)
{
    // Only the side facing the panel grows, covering the gap the cursor crosses; equal centres
    // count as the panel being on the right.
    if (panelFrame.center().x() >= source.center().x())
        return source.adjusted(0, 0, kHoverMargin, 0);
    return source.adjusted(-kHoverMargin, 0, 0, 0);
}

QRect panelZone(const QRect& panelFrame)
{
    return panelFrame.adjusted(-kHoverMargin, -kHoverMargin, kHoverMargin, kHoverMargin);
}

int fittedPanelHeight(double laidOutHeight, int maxHeight)
{
    const int height = static_cast<int>(laidOutHeight) + 40;
    // The minimum wins over maxHeight: 300.7 gives 340 if allowed, while a maxHeight of 120 still
    // gives 160.
    return std::max(160, std::min(height, maxHeight));
}

} // namespace plexora::docs
