/*
 * Converts a point in a widget to a screen position, going through the graphics proxy and the
 * scene's first view if the widget's window is embedded and shown, and through the widget's own
 * mapping otherwise.
 */
#include "core/canvas_patches/screen_point.hpp"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

namespace plexora::canvas {

QPoint screenPointOf(const QWidget* widget, QPoint local)
{
    const QWidget* frame = widget->window();
    const QGraphicsProxyWidget* proxy = frame->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
        return widget->mapToGlobal(local);
    const QGraphicsView* view = proxy->scene()->views().first();
    const QPointF inFrame = widget->mapTo(frame, QPointF(local));
    // mapFromScene yields viewport coordinates, so the viewport does the final step.
    return view->viewport()->mapToGlobal(view->mapFromScene(proxy->mapToScene(inFrame)));
}

} // namespace plexora::canvas
