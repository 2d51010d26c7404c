/*
 * Paints square and triangular ports. Both painters hand drawPort a callback that draws just the
 * outline, while drawPort checks the rectangle, picks pen and brush from the port's state and
 * brackets the drawing with save and restore. A bad colour entry or other standard exception ends
 * in a debug message, so it does not leave the paint call.
 */
#include "core/callableblock/port_shapes.hpp"

#include "support/log.hpp"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <functional>
#include <stdexcept>

namespace plexora::callable {

namespace {

// The fallback serves just a missing key. An entry that is present but malformed throws, and
// drawPort then leaves the port undrawn.
QColor colorOf(const QVariantMap& info, const QString& key, const QColor& fallback)
{
    const auto it = info.find(key);
    if (it == info.end())
        return fallback;
    if (it->canConvert<QColor>() && it->typeId() == QMetaType::QColor)
        return it->value<QColor>();
    const QVariantList parts = it->toList();
    if (parts.size() != 3 && parts.size() != 4)
        throw std::invalid_argument(key.toStdString() + " is not a colour tuple");
    // Alpha starts at 255, so three parts such as 10, 20, 30 give an opaque colour and a fourth
    // replaces it.
    int channels[4] = {0, 0, 0, 255};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        channels[i] = parts[i].toInt(&ok);
        if (!ok)
            throw std::invalid_argument(key.toStdString() + " is not a colour tuple");
    }
    return QColor(channels[0], channels[1], channels[2], channels[3]);
}

void drawPort(const char* name, QPainter* painter, const QRectF& rect, const QVariantMap& info,
              const std::function<void(QPainter*)>& shape)
{
    if (!painter || rect.isNull() || rect.isEmpty())
        return;
    try {
        painter->save();
        QColor fill;
        QColor outline;
        // Hovered wins over connected, and neither branch reads the port's own colours, so a
        // malformed colour entry matters just for a plain port.
        if (info.value(QStringLiteral("hovered")).toBool()) {
            fill = QColor(14, 45, 59);
            outline = QColor(136, 255, 35, 255);
        } else if (info.value(QStringLiteral("connected")).toBool()) {
            fill = QColor(195, 60, 60);
            outline = QColor(200, 130, 70);
        } else {
            fill = colorOf(info, QStringLiteral("color"), QColor(0, 0, 0));
            outline = colorOf(info, QStringLiteral("border_color"), QColor(255, 255, 255));
        }
        QPen pen(outline, 1.8);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(fill);
        shape(painter);
        painter->restore();
    } catch (const std::exception& error) {
        plexora::log::debug(std::string(name) + " error (suppressed): " + error.what());
        // Balances the save() above when the shape or a colour throws; otherwise the pen and brush
        // would leak into later painting.
        painter->restore();
    }
}

} // namespace

void drawSquarePort(QPainter* painter, const QRectF& rect, const QVariantMap& info)
{
    drawPort("draw_square_port", painter, rect, info, [&rect](QPainter* p) { p->drawRect(rect); });
}

void drawTrianglePort(QPainter* painter, const QRectF& rect, const QVariantMap& info)
{
    drawPort("draw_triangle_port", painter, rect, info, [&rect](QPainter* p) {
        // Half the height, rounded down, sets the size, and the width affects just the centre. A
        // 22 by 22 rectangle at the origin gives s = 11 and the corners (0, 22), (11, 0) and (22,
        // 22).
        const int s = static_cast<int>(rect.height() / 2);
        QPolygonF triangle;
        triangle << QPointF(-s, s) << QPointF(0, -s) << QPointF(s, s);
        QTransform transform;
        transform.translate(rect.center().x(), rect.center().y());
        p->drawPolygon(transform.map(triangle));
    });
}

} // namespace plexora::callable
