/*
 * Fits a dock's window into the available area of its screen each time the dock starts to float;
 * docking it again triggers nothing.
 */
#include "ui/canvas_window/dock_placement.hpp"

#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace plexora::ui {
namespace {

void fitIntoScreen(QDockWidget& dock)
{
    QScreen* screen = dock.screen() ? dock.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The window manager's frame counts: it is what must stay on the screen.
    const QRect inner = dock.geometry();
    const QRect outer = dock.frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    // The size is cut before the position is clamped. In an area 1040 high starting at 0, a frame
    // 1200 high at top 100 becomes 1040 high, and the only top left to it is 0.
    QRect fitted(outer.topLeft(), outer.size().boundedTo(room.size()));
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), std::max(room.left(), room.right() - fitted.width() + 1)));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), std::max(room.top(), room.bottom() - fitted.height() + 1)));
    if (fitted != outer)
        dock.setGeometry(fitted.marginsRemoved(frame));
}

} // namespace

void keepFloatedDockOnScreen(QDockWidget& dock)
{
    QObject::connect(&dock, &QDockWidget::topLevelChanged, &dock, [&dock](bool floating) {
        if (floating)
            fitIntoScreen(dock);
    });
}

} // namespace plexora::ui
