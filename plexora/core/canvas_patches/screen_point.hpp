#pragma once
// Where the screen shows a point of a widget that may be embedded in a node.
//
// A widget embedded in a node lies in the canvas scene through its proxy; its own mapToGlobal
// places it as if it were an unscaled window, which is off by the view's zoom and scroll. Popups
// that belong to such a widget (the choice menus) open where the user sees the widget instead.

#include <QPoint>

class QWidget;

namespace plexora::canvas {

/// The screen position of `local` (in `widget`'s coordinates) as the user sees it: for a widget
/// whose window is embedded through a graphics proxy shown in a view, mapped through the proxy and
/// the (first) view, so at the view's zoom; for any other widget its mapToGlobal.
QPoint screenPointOf(const QWidget* widget, QPoint local);

} // namespace plexora::canvas
