// Presses, releases, scene presses, moves and keys of the canvas view (the mapping is described in
// viewer_input.hpp). The replaced handlers are kept and delegated to: the view-level press for
// every press the mapping leaves to it, the release for every release, the scene-level press for a
// plain left press, the move for every move the mapping does not handle, and the key press for
// every key.

#include "core/canvas_patches/patch_list.hpp"
#include "core/canvas_patches/viewer_input.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/view/backdrop_node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <functional>

namespace plexora::canvas::input {

namespace {

using nodegraph::AbstractNodeItem;
using nodegraph::BackdropNodeItem;
using nodegraph::NodeViewer;
using nodegraph::PipeItem;
using nodegraph::PortItem;

using ViewerMouseFn = std::function<void(NodeViewer&, QMouseEvent*)>;
using SceneMouseFn = std::function<void(NodeViewer&, QGraphicsSceneMouseEvent*)>;

// These hold what replace() returned for each hook. The handlers below call them without a null
// check, so viewerMouseButtons() has to fill them before any event arrives.
ViewerMouseFn s_origPress;
ViewerMouseFn s_origRelease;
SceneMouseFn s_origScenePress;
std::function<void(NodeViewer&, QKeyEvent*)> s_origKeyPress;

// Both names are dynamic Qt properties on the viewer, so each view keeps its own flags. A view
// that has had no press yet has no such property, which reads as an invalid QVariant and so as
// false.
constexpr const char* kLmbPan = "_plx_lmb_pan";
constexpr const char* kMmbDrag = "_plx_mmb_drag";

PipeItem* asPipe(QGraphicsItem* item)
{
    return item && item->type() == PipeItem::Type ? static_cast<PipeItem*>(item) : nullptr;
}

PortItem* asPort(QGraphicsItem* item)
{
    return item && item->type() == PortItem::Type ? static_cast<PortItem*>(item) : nullptr;
}

QStringList idsOf(const QList<AbstractNodeItem*>& nodes)
{
    QStringList ids;
    for (const AbstractNodeItem* node : nodes)
        ids.append(node->id());
    return ids;
}

// Skips null and keeps the order of first insertion. selectPath gathers nodes from overlapping
// sources, for example a selected node inside a backdrop, and each must be listed once.
void addOnce(QList<AbstractNodeItem*>& list, AbstractNodeItem* item)
{
    if (item && !list.contains(item))
        list.append(item);
}

/// Left press on empty canvas without modifiers: clear the selection and pan.
void startPan(NodeViewer& viewer)
{
    setLmbPan(viewer, true);
    const auto [nodes, pipes] = viewer.selected_items();
    // The ids are taken before anything is deselected, as the signal at the end reports them as
    // the previous selection.
    const QStringList previousIds = idsOf(nodes);
    if (!nodes.isEmpty() || !pipes.isEmpty()) {
        // The change is announced once, below, with what was selected before.
        const QSignalBlocker quiet(&viewer);
        viewer.scene()->clearSelection();
        for (AbstractNodeItem* node : nodes)
            node->set_selected(false);
        for (PipeItem* pipe : pipes)
            pipe->setSelected(false);
    }
    if (QGraphicsItem* focus = viewer.scene()->focusItem())
        focus->clearFocus();
    viewer.setFocus(Qt::MouseFocusReason);
    // The blocker above has gone out of scope, so this signal gets through. Clearing a selection
    // that held pipes only announces nothing.
    if (!previousIds.isEmpty())
        Q_EMIT viewer.node_selection_changed({}, previousIds);
}

/// Middle press (or Alt + left): select, rubber-band, connect from a pipe or drag nodes.
void selectPath(NodeViewer& viewer, QMouseEvent* event, const QPointF& mapPos, bool mmbSelect)
{
    // This search takes items of any kind, while mousePress tests for nodes, ports and pipes only.
    // An item of another kind near the press is therefore enough to prevent a rubber band.
    const QList<QGraphicsItem*> items = viewer.itemsNear(mapPos, NodeViewer::AnyKind, 20, 20);
    QList<PipeItem*> pipes;
    QList<AbstractNodeItem*> nodes;
    BackdropNodeItem* backdrop = nullptr;
    // A backdrop is an AbstractNodeItem too, so it must be tested before the general node cast.
    // Otherwise it would land in nodes and be toggled like an ordinary node, without its contents.
    for (QGraphicsItem* item : items) {
        if (PipeItem* pipe = asPipe(item)) {
            pipes.append(pipe);
        } else if (auto* frame = dynamic_cast<BackdropNodeItem*>(item)) {
            backdrop = frame;
        } else if (auto* node = dynamic_cast<AbstractNodeItem*>(item)) {
            nodes.append(node);
        }
    }
    QList<AbstractNodeItem*> selection;
    const bool backdropOnTop = !items.isEmpty() && backdrop && items.first() == backdrop;
    if (viewer.SHIFT_state) {
        if (backdropOnTop) {
            backdrop->set_selected(!backdrop->selected());
            // The backdrop's new state is imposed on its contents rather than toggling each of
            // them. If the backdrop and node A are off and node B is on, all three end up on.
            const bool on = backdrop->selected();
            if (on)
                addOnce(selection, backdrop);
            for (AbstractNodeItem* node : backdrop->get_nodes()) {
                node->set_selected(on);
                if (on)
                    addOnce(selection, node);
            }
        } else {
            for (AbstractNodeItem* node : nodes) {
                node->set_selected(!node->selected());
                if (node->selected())
                    addOnce(selection, node);
            }
        }
    } else if (viewer.CTRL_state) {
        if (backdropOnTop) {
            backdrop->set_selected(false);
        } else {
            for (AbstractNodeItem* node : nodes)
                node->set_selected(false);
        }
    } else {
        // Without modifiers nothing is selected here; the list only says whose positions to
        // record. A backdrop brings its contents along, while a node under the pointer counts only
        // if it was already selected.
        if (backdrop) {
            addOnce(selection, backdrop);
            for (AbstractNodeItem* node : backdrop->get_nodes())
                addOnce(selection, node);
        }
        for (AbstractNodeItem* node : nodes) {
            if (node->selected())
                addOnce(selection, node);
        }
    }
    for (AbstractNodeItem* node : viewer.selected_nodes())
        addOnce(selection, node);
    // Start positions must be recorded now, before any move changes xy_pos().
    for (AbstractNodeItem* node : selection)
        viewer.recordNodePosition(node, node->xy_pos());

    // Nothing is near the press, so a rubber band is armed at the press point but not shown.
    // mouseMove tests isActive, and the band appears once the drag is more than 5 pixels wide or
    // high.
    if (items.isEmpty()) {
        const QRect rect = QRect(viewer.previousPos, QSize()).normalized();
        viewer.scene()->update(viewer.mapToScene(rect).boundingRect());
        viewer.rubberBand()->setGeometry(rect);
        viewer.rubberBand()->isActive = true;
    }
    // Ctrl only deselects or rubber-bands. Handing the press on to Qt would let it change the
    // selection again.
    if (viewer.CTRL_state)
        return;
    if (viewer.SHIFT_state) {
        // With Shift, a press on a pipe starts another connection from one of its ports, and the
        // pipe itself stays. This needs an unlocked port that accepts several connections. The
        // modifier hint is cleared first so that it does not linger beside the live pipe.
        if (!pipes.isEmpty()) {
            PipeItem* pipe = pipes.first();
            pipe->reset();
            PortItem* port = pipe->port_from_pos(mapPos, true);
            if (port && !port->locked() && port->multi_connection()) {
                viewer.cursorText()->setPlainText(QString());
                viewer.cursorText()->setVisible(false);
                viewer.start_live_connection(port);
            }
        }
        return;
    }
    if (viewer.livePipe()->isVisible())
        return;
    // Only the middle button sets the drag flag, since mouseMove then moves the selected nodes
    // itself. If nothing was selected, selection is empty and the nodes under the pointer have
    // their positions recorded instead.
    if (mmbSelect && (!nodes.isEmpty() || backdrop)) {
        setMmbDrag(viewer, true);
        const QList<AbstractNodeItem*> dragged = selection.isEmpty() ? nodes : selection;
        for (AbstractNodeItem* node : dragged)
            viewer.recordNodePosition(node, node->xy_pos());
    }
    // Let Qt select and grab the items as for a plain left press.
    const std::unique_ptr<QMouseEvent> press = makeLeftPress(event);
    viewer.qtMousePressEvent(press.get());
    // A press that took a port or a pipe end drags that, not the nodes around it.
    if (viewer.livePipe()->isVisible())
        setMmbDrag(viewer, false);
}

// Works in a fixed order: modifiers, flags, button and positions are brought up to date first,
// because the mode tests and selectPath read them from the viewer. The first matching mode then
// takes the press: slicer, pan, the replaced handler, or selectPath.
void mousePress(NodeViewer& viewer, QMouseEvent* event)
{
    viewer.syncModifiers(event->modifiers());
    // Each press starts with neither mode, so a flag left over from an earlier press cannot steer
    // the coming moves.
    setLmbPan(viewer, false);
    setMmbDrag(viewer, false);
    switch (event->button()) {
    case Qt::LeftButton: viewer.LMB_state = true; break;
    case Qt::RightButton: viewer.RMB_state = true; break;
    case Qt::MiddleButton: viewer.MMB_state = true; break;
    default: break;
    }
    // originPos stays the fixed corner of a rubber band, while previousPos advances with each move
    // to give the step since the last one.
    viewer.originPos = viewer.previousPos = event->position().toPoint();
    // Must be taken before selectPath changes the selection: a rubber band with Shift reselects
    // these nodes on each move.
    std::tie(viewer.prevSelectionNodes, viewer.prevSelectionPipes) = viewer.selected_items();
    const QPointF mapPos = viewer.mapToScene(event->position().toPoint());

    // The path starts with no length. mouseMove keeps its first point and redraws to the pointer,
    // but only while the slicer is visible. This comes before the hit test, so a slice may begin
    // on top of a node.
    if (viewer.pipe_slicing && viewer.ALT_state && viewer.SHIFT_state && viewer.LMB_state) {
        viewer.slicerPipe()->draw_path(mapPos, mapPos);
        viewer.slicerPipe()->setVisible(true);
        return;
    }
    const QList<QGraphicsItem*> hits = hitGraphItems(viewer, mapPos);
    // Alt + middle matches neither flag and goes to the replaced handler, leaving the zoom to
    // mouseMove. Shift + middle matches mmbSelect and toggles. Alt + Shift + left with slicing
    // turned off also goes to the replaced handler.
    const bool altSelect = viewer.LMB_state && viewer.ALT_state && !viewer.SHIFT_state;
    const bool mmbSelect = viewer.MMB_state && !viewer.ALT_state;
    if (viewer.LMB_state && !viewer.ALT_state && !viewer.SHIFT_state && !viewer.CTRL_state && hits.isEmpty()) {
        startPan(viewer);
        return;
    }
    if (!mmbSelect && !altSelect) {
        s_origPress(viewer, event);
        return;
    }
    selectPath(viewer, event, mapPos, mmbSelect);
}

void mouseRelease(NodeViewer& viewer, QMouseEvent* event)
{
    setLmbPan(viewer, false);
    setMmbDrag(viewer, false);
    s_origRelease(viewer, event);
}

// Decides what a press does to the items under it. The order matters: slicing and panning leave
// the scene alone, a visible live pipe takes the click, and a port wins over a node or pipe at the
// same place.
void scenePress(NodeViewer& viewer, QGraphicsSceneMouseEvent* event)
{
    viewer.syncModifiers(event->modifiers());
    if (viewer.ALT_state && viewer.SHIFT_state)
        return;
    if (lmbPan(viewer))
        return;
    if (viewer.livePipe()->isVisible()) {
        viewer.apply_live_connection(event);
        return;
    }
    const QPointF pos = event->scenePos();
    PortItem* port = nullptr;
    PipeItem* pipe = nullptr;
    AbstractNodeItem* node = nullptr;
    // Keeps the first item of each kind, so one press can find a port, a pipe and a node together.
    // The area is 5 x 5, tighter than the view-level search.
    for (QGraphicsItem* item : viewer.itemsNear(pos, NodeViewer::AnyKind, 5, 5)) {
        if (!port)
            port = asPort(item);
        if (!pipe)
            pipe = asPipe(item);
        if (!node)
            node = dynamic_cast<AbstractNodeItem*>(item);
    }
    if (port && event->button() == Qt::LeftButton && !viewer.ALT_state) {
        if (port->locked())
            return;
        // A port that takes a single connection gives up its pipe to the new one. The partner is
        // noted in detachedPort while the port still lists it, because the pipes are deleted
        // further down.
        const QList<PortItem*> partners = port->connected_ports();
        if (!port->multi_connection() && !partners.isEmpty())
            viewer.detachedPort = partners.first();
        viewer.start_live_connection(port);
        if (!port->multi_connection()) {
            const QList<PipeItem*> pipes = port->connected_pipes();
            for (PipeItem* connected : pipes)
                connected->delete_();
        }
        return;
    }
    const bool dragPress = event->button() == Qt::MiddleButton
        || (event->button() == Qt::LeftButton && viewer.ALT_state);
    // A plain left press goes to the replaced handler; other buttons, such as the right one, do
    // nothing in the scene.
    if (!dragPress) {
        if (event->button() == Qt::LeftButton)
            s_origScenePress(viewer, event);
        return;
    }
    if (node) {
        for (QGraphicsItem* item : viewer.itemsNear(pos, NodeViewer::NodeKind, 3, 3)) {
            if (auto* near = dynamic_cast<AbstractNodeItem*>(item))
                viewer.recordNodePosition(near, near->xy_pos());
        }
        Q_EMIT viewer.node_selected(node->id());
        // An ordinary node hides a pipe beneath it from the press. A backdrop does not, so a pipe
        // lying over one can still be pulled off.
        if (!dynamic_cast<BackdropNodeItem*>(node))
            return;
    }
    // A middle or Alt + left press on a pipe takes the end nearest the press off and drags it.
    if (pipe)
        viewer.detach_pipe_end(pipe, pos);
}

// The pair Alt + Shift is tested first, as the Alt test would catch it otherwise. Ctrl + Shift
// gives the Shift hint, matching selectPath, which also tests Shift first.
QString modifierHint(const NodeViewer& viewer)
{
    if (viewer.ALT_state && viewer.SHIFT_state)
        return viewer.pipe_slicing ? QStringLiteral("\n    ALT + SHIFT:\n    Pipe Slicer Enabled") : QString();
    if (viewer.ALT_state)
        return QStringLiteral("\n    ALT + LMB:\n    Select / Move Nodes");
    if (viewer.SHIFT_state)
        return QStringLiteral("\n    SHIFT:\n    Toggle/Extend Selection");
    if (viewer.CTRL_state)
        return QStringLiteral("\n    CTRL:\n    Deselect Nodes");
    return {};
}

void keyPress(NodeViewer& viewer, QKeyEvent* event)
{
    viewer.syncModifiers(event->modifiers());
    // While a connection is being dragged the cursor text is left as it is, and the key goes
    // straight on.
    if (viewer.livePipe()->isVisible()) {
        s_origKeyPress(viewer, event);
        return;
    }
    // Hidden on each key press, so a key without modifiers removes an earlier hint.
    viewer.cursorText()->setVisible(false);
    const QString hint = modifierHint(viewer);
    if (!hint.isEmpty()) {
        viewer.cursorText()->setPlainText(hint);
        viewer.cursorText()->setPos(viewer.mapToScene(viewer.previousPos));
        viewer.cursorText()->setVisible(true);
    }
    s_origKeyPress(viewer, event);
}

} // namespace

bool lmbPan(const NodeViewer& viewer)
{
    return viewer.property(kLmbPan).toBool();
}

void setLmbPan(NodeViewer& viewer, bool on)
{
    viewer.setProperty(kLmbPan, on);
}

bool mmbDrag(const NodeViewer& viewer)
{
    return viewer.property(kMmbDrag).toBool();
}

void setMmbDrag(NodeViewer& viewer, bool on)
{
    viewer.setProperty(kMmbDrag, on);
}

QList<QGraphicsItem*> hitGraphItems(const NodeViewer& viewer, const QPointF& mapPos)
{
    return viewer.itemsNear(mapPos, NodeViewer::NodeKind | NodeViewer::PortKind | NodeViewer::PipeKind, 20, 20);
}

// The event type and both positions are kept. Without Alt, scenePress treats the press as a plain
// left one, which can start a connection from a port. The caller owns the event.
std::unique_ptr<QMouseEvent> makeLeftPress(const QMouseEvent* event)
{
    return std::make_unique<QMouseEvent>(event->type(), event->position(), event->globalPosition(), Qt::LeftButton,
                                         Qt::LeftButton, event->modifiers() & ~Qt::AltModifier);
}

} // namespace plexora::canvas::input

namespace plexora::canvas::patches {

void viewerMouseButtons()
{
    auto& hooks = nodegraph::NodeViewer::hooks();
    // One mark on the press hook stands for all five replacements. A second run would store
    // mousePress itself in s_origPress, and each delegated press would then call itself without
    // end.
    if (hooks.mousePressEvent.hasMark("_plx_mouse_patched"))
        return;
    input::s_origPress = hooks.mousePressEvent.replace(&input::mousePress);
    // The move replaces the framework's own completely (see mouseMove): nothing to delegate to.
    hooks.mouseMoveEvent.replace(&input::mouseMove);
    input::s_origRelease = hooks.mouseReleaseEvent.replace(&input::mouseRelease);
    input::s_origScenePress = hooks.sceneMousePressEvent.replace(&input::scenePress);
    input::s_origKeyPress = hooks.keyPressEvent.replace(&input::keyPress);
    hooks.mousePressEvent.setMark("_plx_mouse_patched");
}

} // namespace plexora::canvas::patches
