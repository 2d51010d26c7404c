#pragma once
// The canvas's mouse and key mapping, shared by the press, move, scene and key handlers:
//   left drag on empty canvas pans; middle drag (and Alt + left) selects, rubber-bands and drags
//   nodes; Alt + middle drag zooms; Alt + Shift + left drag slices pipes.
// A press chooses the mode of the moves that follow; two flags of our own on the viewer record
// the pan and node-drag modes (the rest is the framework's viewer input state).

#include <QList>
#include <QPointF>

#include <memory>

class QGraphicsItem;
class QMouseEvent;

namespace nodegraph {
class NodeViewer;
} // namespace nodegraph

namespace plexora::canvas::input {

/// A left-button press started a pan of the empty canvas.
bool lmbPan(const nodegraph::NodeViewer& viewer);
void setLmbPan(nodegraph::NodeViewer& viewer, bool on);
/// A middle-button press started dragging nodes.
bool mmbDrag(const nodegraph::NodeViewer& viewer);
void setMmbDrag(nodegraph::NodeViewer& viewer, bool on);

/// Node items (backdrops included), ports and pipes within 20 x 20 of a scene point, topmost first.
QList<QGraphicsItem*> hitGraphItems(const nodegraph::NodeViewer& viewer, const QPointF& mapPos);
/// A left-button press at the place of `event`, with Alt taken out of its modifiers.
std::unique_ptr<QMouseEvent> makeLeftPress(const QMouseEvent* event);

/// The adjusted move handler. It replaces the framework's move completely (which pans on any
/// middle-button drag): moves it does not handle go to Qt's own graphics view handling.
void mouseMove(nodegraph::NodeViewer& viewer, QMouseEvent* event);

} // namespace plexora::canvas::input
