#pragma once
// Port painters for the framework's `painter_func` option: a square (the function node's "switch")
// and a triangle. Hovered ports fill dark teal with a green outline, connected ports red with an
// orange outline, plain ports use the port's own colours; the painter's state is restored after.

#include "support/export.hpp"

#include <QRectF>
#include <QVariantMap>

class QPainter;

namespace plexora::callable {

/// "color"/"border_color" entries may be QColor or a list of 3 or 4 integers.
PLEXORA_API void drawSquarePort(QPainter* painter, const QRectF& rect, const QVariantMap& info);
PLEXORA_API void drawTrianglePort(QPainter* painter, const QRectF& rect, const QVariantMap& info);

} // namespace plexora::callable
