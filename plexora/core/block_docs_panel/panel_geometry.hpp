#pragma once
// The arithmetic of the panel's placement and keep-open zone, apart from any widget so that it
// can be checked exactly. Rectangles follow Qt's inclusive convention (right = left + width - 1);
// all coordinates are global pixels.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace plexora::docs {

/// Top-left of a panel of `panel` size beside `point`: `kPanelGap` to its right, or ending
/// `kPanelGap` before it when x + width would pass `available`'s right edge; vertical start
/// `startY`. Clamped into `available`, top and left last, so an oversized panel sits at its
/// top-left.
QPoint placeBesidePoint(QPoint point, QSize panel, const QRect& available, int startY);

/// Top-left of a panel following the cursor height `cursorY` beside `source`: right of it, or
/// left of its left edge when there is no room; clamped like placeBesidePoint.
QPoint followPosition(const QRect& source, QSize panel, const QRect& available, int cursorY);

/// Whether a panel at `current` moves to `target`: more than 4 px apart on either axis.
bool worthMoving(QPoint current, QPoint target);

/// The source area grown by `kHoverMargin` on the side that faces the panel only (right when the
/// panel's centre is at or right of the source's centre, else left).
QRect bridgedSourceArea(const QRect& source, const QRect& panelFrame);

/// The panel grown by `kHoverMargin` on all sides.
QRect panelZone(const QRect& panelFrame);

/// The panel height for a laid-out page height: the page plus 40 px, fraction dropped, within
/// [160, maxHeight] (160 wins over a smaller bound).
int fittedPanelHeight(double laidOutHeight, int maxHeight);

} // namespace plexora::docs
