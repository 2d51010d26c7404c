// The framework's own input handling of NodeViewer (the defaults behind its hook slots), the live
// connection and the pipe slicer.

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>

#include "nodegraph/constants.hpp"
#include "nodegraph/view/abstract_node_item.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_scene.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"
#include "common/log.hpp"

namespace nodegraph {

namespace {

// A press and release closer than this (view pixels) count as a click, not a drag.
constexpr int kClickSlop = 4;
// Rubber bands smaller than this (view pixels) are not applied.
constexpr int kMinBand = 5;

// Accepts a null `to`, because callers pass the result of a cast that fails for items that are not
// ports. The lock is tested on `to` alone, so the order of the arguments matters.
bool canConnect(const PortItem* from, const PortItem* to)
{
    return from && to && from != to && from->port_type() != to->port_type()
        && from->node() != to->node() && !to->locked();
}

} // namespace

// Takes the modifiers from the event instead of pairing key presses with releases, so a key let go
// while another window had the focus is corrected by the next event handled here.
void NodeViewer::syncModifiers(Qt::KeyboardModifiers modifiers)
{
    ALT_state = modifiers.testFlag(Qt::AltModifier);
    CTRL_state = modifiers.testFlag(Qt::ControlModifier);
    SHIFT_state = modifiers.testFlag(Qt::ShiftModifier);
}

// Buttons are cleared along with the keys: once the focus is gone, the matching release may never
// arrive here, and a flag left set would turn the next move into a drag.
void NodeViewer::clear_key_state()
{
    ALT_state = CTRL_state = SHIFT_state = false;
    LMB_state = RMB_state = MMB_state = false;
    m_cursorText->setVisible(false);
}

void NodeViewer::qtSceneMousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_scene->qtMousePressEvent(event);
}

// --- view-level mouse ---------------------------------------------------------------------

void NodeViewer::defaultMousePressEvent(NodeViewer& viewer, QMouseEvent* event)
{
    viewer.syncModifiers(event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton: viewer.LMB_state = true; break;
    case Qt::RightButton: viewer.RMB_state = true; break;
    case Qt::MiddleButton: viewer.MMB_state = true; break;
    default: break;
    }
    // originPos stays put until the next press: it anchors the rubber band and decides click or
    // drag on release. previousPos moves along with the pointer.
    viewer.originPos = viewer.previousPos = event->position().toPoint();
    // Taken before Qt handles the press and changes the selection; modified clicks and modified
    // bands are both worked out from this snapshot.
    std::tie(viewer.prevSelectionNodes, viewer.prevSelectionPipes) = viewer.selected_items();
    const QPointF mapPos = viewer.mapToScene(viewer.originPos);

    // Has to come before the panning test, which Alt with the left button would also satisfy. The
    // slicer starts as a path of no length, and its first point is read back on each move.
    if (viewer.LMB_state && viewer.ALT_state && viewer.SHIFT_state) {
        if (viewer.pipe_slicing) {
            viewer.slicerPipe()->draw_path(mapPos, mapPos);
            viewer.slicerPipe()->setVisible(true);
        }
        return;
    }
    if (viewer.MMB_state || (viewer.LMB_state && viewer.ALT_state)) {
        viewer.setPanning(true);
        viewer.viewport()->setCursor(Qt::ClosedHandCursor);
        return;
    }
    // Returning before Qt's handler leaves the selection as it was; the context menu is requested
    // on release.
    if (viewer.RMB_state) {
        return;
    }
    const bool onItem =
        !viewer.itemsNear(mapPos, NodeKind | PortKind | PipeKind, 6, 6).isEmpty();
    // The band is only armed here, with an empty rectangle; it shows once a move makes it larger
    // than kMinBand. While a live connection is shown, the press belongs to that connection.
    if (viewer.LMB_state && !onItem && !viewer.livePipe()->isVisible()) {
        viewer.rubberBand()->isActive = true;
        viewer.rubberBand()->setGeometry(QRect(viewer.originPos, QSize()));
    }
    // Drops a selection left by an earlier click whose release never came, so that this press's
    // release does not restore it.
    viewer.m_clickSelection.reset();
    const bool modified = viewer.LMB_state && (viewer.SHIFT_state || viewer.CTRL_state);
    // Qt's own press selects the node it grabs alone; a Shift or Ctrl click keeps the rest, and
    // its change is reported once, below.
    if (modified) {
        ++viewer.m_selectionBatch;
    }
    viewer.qtMousePressEvent(event);
    if (modified) {
        --viewer.m_selectionBatch;
        // After the press, the grabber is the item that took it. The cast gives null on empty
        // canvas and for a grabber that is not a node, such as a pipe.
        auto* clicked = dynamic_cast<AbstractNodeItem*>(viewer.scene()->mouseGrabberItem());
        if (clicked && !viewer.livePipe()->isVisible()) {
            viewer.applyModifiedClick(clicked);
        } else if (viewer.SHIFT_state) {
            // Shift extends a band from empty canvas: keep the earlier selection.
            for (AbstractNodeItem* node : viewer.prevSelectionNodes) {
                node->setSelected(true);
            }
        }
        viewer.onSceneSelectionChanged();
    }
    // Recorded once the selection has settled, so the release handler can tell which of the
    // selected nodes were dragged and where they started.
    viewer.nodePositions.clear();
    for (AbstractNodeItem* node : viewer.selected_nodes()) {
        viewer.recordNodePosition(node, node->xy_pos());
    }
}

void NodeViewer::defaultMouseMoveEvent(NodeViewer& viewer, QMouseEvent* event)
{
    viewer.syncModifiers(event->modifiers());
    const QPoint pos = event->position().toPoint();

    if (viewer.slicerPipe()->isVisible() && viewer.LMB_state) {
        const QPointF start = viewer.slicerPipe()->path().pointAtPercent(0.0);
        viewer.slicerPipe()->draw_path(start, viewer.mapToScene(pos));
        viewer.previousPos = pos;
        return;
    }
    if (viewer.panning()) {
        // Both points are mapped to the scene before subtracting, so the canvas follows the
        // pointer by the same distance at any zoom.
        const QPointF delta = viewer.mapToScene(viewer.previousPos) - viewer.mapToScene(pos);
        viewer.setViewerPan(delta.x(), delta.y());
        viewer.previousPos = pos;
        return;
    }
    ViewerRubberBand* band = viewer.rubberBand();
    if (viewer.LMB_state && band->isActive) {
        const QRect rect = QRect(viewer.originPos, pos).normalized();
        // The longer side decides: a band 3 wide and 40 high is applied, one 3 by 4 is not.
        // normalized() lets the drag run up or left of the press point.
        if (std::max(rect.width(), rect.height()) > kMinBand) {
            band->setGeometry(rect);
            band->show();
            QPainterPath area;
            area.addRect(viewer.mapToScene(rect).boundingRect());
            // Each move selects afresh from the current band, so nodes it no longer touches drop
            // out when the band shrinks.
            viewer.nodeScene()->setSelectionArea(area, Qt::ReplaceSelection,
                                                 Qt::IntersectsItemShape);
            if (viewer.SHIFT_state || viewer.CTRL_state) {
                // Read before the earlier nodes are selected again, or they would count as part of
                // the band. With A and B selected at the press and a band over B and C, Shift
                // gives A, B and C; Ctrl selects all three and then takes out B and C, leaving A.
                // With both keys held, Ctrl's result stands.
                const QList<AbstractNodeItem*> inBand = viewer.selected_nodes();
                for (AbstractNodeItem* node : viewer.prevSelectionNodes) {
                    node->setSelected(true);
                }
                if (viewer.CTRL_state) {
                    for (AbstractNodeItem* node : inBand) {
                        node->setSelected(false);
                    }
                }
            }
        }
        viewer.previousPos = pos;
        return;
    }
    viewer.previousPos = pos;
    viewer.qtMouseMoveEvent(event);
}

void NodeViewer::defaultMouseReleaseEvent(NodeViewer& viewer, QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The distance is the sum of both axes: 2 across and 1 down is 3 and counts as a click, 2 and
    // 2 is 4 and counts as a drag.
    const bool click = (pos - viewer.originPos).manhattanLength() < kClickSlop;

    if (viewer.slicerPipe()->isVisible()) {
        QList<PortItemPair> sliced;
        const QPainterPath cut = viewer.slicerPipe()->path();
        for (QGraphicsItem* item : viewer.nodeScene()->items(cut, Qt::IntersectsItemShape,
                                                             Qt::DescendingOrder)) {
            auto* pipe = qgraphicsitem_cast<PipeItem*>(item);
            // Leaves out the live pipe and any pipe lacking one of its ports, since neither stands
            // for a connection that could be cut. The pairs are collected first and sent in one
            // signal, output before input.
            if (pipe && pipe != viewer.livePipe() && pipe->input_port() && pipe->output_port()) {
                sliced.append(PortItemPair(pipe->output_port(), pipe->input_port()));
            }
        }
        viewer.slicerPipe()->setVisible(false);
        if (!sliced.isEmpty()) {
            Q_EMIT viewer.connection_sliced(sliced);
        }
    }
    ViewerRubberBand* band = viewer.rubberBand();
    if (band->isActive) {
        band->isActive = false;
        band->hide();
    }
    if (viewer.panning()) {
        viewer.setPanning(false);
        viewer.viewport()->unsetCursor();
    }
    // Worked out before the next line clears the flags; the menu itself is requested last, after
    // the selection and the moves are settled.
    const bool rightClick = viewer.RMB_state && event->button() == Qt::RightButton && click;
    viewer.LMB_state = viewer.RMB_state = viewer.MMB_state = false;

    // Qt's release may change the selection again, since a click without movement can select the
    // clicked node alone. The selection made at the press is therefore put back afterwards, with
    // the pipes as they were before the release. The exchange empties the field, so it serves one
    // release.
    if (const auto kept = std::exchange(viewer.m_clickSelection, std::nullopt)) {
        const QList<PipeItem*> pipes = viewer.selected_pipes();
        viewer.qtMouseReleaseEvent(event);
        viewer.selectOnly(*kept, pipes);
    } else {
        viewer.qtMouseReleaseEvent(event);
    }

    QList<NodePosition> moved;
    for (const NodePosition& entry : viewer.nodePositions) {
        // Membership is tested before the node is touched, because a node may have left the viewer
        // since the press. The entry holds the old position, which is what the signal carries.
        if (viewer.all_nodes().contains(entry.first) && entry.first->xy_pos() != entry.second) {
            moved.append(entry);
        }
    }
    viewer.nodePositions.clear();
    if (!moved.isEmpty()) {
        // A node dropped onto another pipe's direction arrow moves the arrow off it (its own pipes
        // were redrawn on the way).
        for (const NodePosition& entry : moved) {
            for (QGraphicsItem* item : viewer.scene()->items(entry.first->sceneBoundingRect(), Qt::IntersectsItemBoundingRect)) {
                if (item->type() == PipeItem::Type && item->isVisible())
                    static_cast<PipeItem*>(item)->draw_direction_pointer();
            }
        }
        Q_EMIT viewer.moved_nodes(moved);
    }
    if (rightClick) {
        const auto near = viewer.itemsNear(viewer.mapToScene(pos), NodeKind, 2, 2);
        auto* node = near.isEmpty() ? nullptr : dynamic_cast<AbstractNodeItem*>(near.first());
        Q_EMIT viewer.context_menu_requested(viewer.mapToGlobal(pos), node);
    }
}

// --- scene-level mouse ------------------------------------------------------------------

void NodeViewer::defaultSceneMousePressEvent(NodeViewer& viewer, QGraphicsSceneMouseEvent* event)
{
    viewer.syncModifiers(event->modifiers());
    if (viewer.ALT_state && viewer.SHIFT_state) {
        return;
    }
    // A press with any button while the live pipe is shown drops that pipe here instead of
    // starting another.
    if (viewer.livePipe()->isVisible()) {
        viewer.apply_live_connection(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        for (QGraphicsItem* item : viewer.itemsNear(event->scenePos(), PortKind, 5, 5)) {
            auto* port = qgraphicsitem_cast<PortItem*>(item);
            // A locked port is passed over, so another port within reach can still start the drag.
            if (!port || port->locked()) {
                continue;
            }
            // A single-connection port hands its pipe over to the drag.
            if (!port->multi_connection() && !port->connected_ports().isEmpty()) {
                // Must be read before the pipes are deleted. It is what lets a drop in the same
                // place, a mere click or Escape restore the connection.
                viewer.detachedPort = port->connected_ports().first();
                const QList<PipeItem*> pipes = port->connected_pipes();
                for (PipeItem* pipe : pipes) {
                    pipe->delete_();
                }
            }
            viewer.start_live_connection(port);
            // start_live_connection draws only as far as the port's own centre; this stretches the
            // pipe to the pointer at once.
            viewer.updateLiveConnection(event->scenePos());
            return;
        }
    }
    if (event->button() == Qt::LeftButton) {
        // A pipe on top (not under a node) gives its nearest end to the drag.
        const auto near = viewer.itemsNear(event->scenePos(), NodeKind | PipeKind, 5, 5);
        // Only the topmost hit counts: with a node above the pipe, the press goes on to Qt. It
        // does so too when detach_pipe_end refuses, for example because of a lock.
        if (!near.isEmpty() && near.first()->type() == PipeItem::Type
            && viewer.detach_pipe_end(static_cast<PipeItem*>(near.first()), event->scenePos())) {
            return;
        }
    }
    if (event->button() == Qt::RightButton) {
        return;
    }
    viewer.qtSceneMousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        const auto near = viewer.itemsNear(event->scenePos(), NodeKind, 2, 2);
        if (!near.isEmpty()) {
            Q_EMIT viewer.node_selected(dynamic_cast<AbstractNodeItem*>(near.first())->id());
        }
    }
}

// Works from the selection before the press, not from what Qt made of it. With A and B selected,
// Shift on C gives A, B and C, and Shift on A leaves B. Ctrl only takes away: on A it leaves B, on
// C it changes nothing.
void NodeViewer::applyModifiedClick(AbstractNodeItem* clicked)
{
    QList<AbstractNodeItem*> nodes = prevSelectionNodes;
    const bool wasSelected = nodes.removeAll(clicked) > 0;
    if (SHIFT_state && !wasSelected) {
        nodes.append(clicked);
    }
    selectOnly(nodes, prevSelectionPipes);
    // Kept for the release handler, which applies it again after Qt's own release.
    m_clickSelection = nodes;
}

void NodeViewer::selectOnly(const QList<AbstractNodeItem*>& nodes, const QList<PipeItem*>& pipes)
{
    // The items change one at a time; the raised count marks them as one batch, and the report
    // follows once it is lowered again.
    ++m_selectionBatch;
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        // For a selected item that is neither pipe nor node the cast gives null, which the list
        // does not hold, so the item is unselected.
        const bool keep = item->type() == PipeItem::Type ? pipes.contains(static_cast<PipeItem*>(item))
                                                         : nodes.contains(dynamic_cast<AbstractNodeItem*>(item));
        if (!keep) {
            item->setSelected(false);
        }
    }
    for (AbstractNodeItem* node : nodes) {
        // The list may date from before the press, so a node that is no longer in the viewer is
        // skipped without being touched.
        if (m_nodes.contains(node)) {
            node->setSelected(true);
        }
    }
    for (PipeItem* pipe : pipes) {
        if (pipe->scene() == m_scene) {
            pipe->setSelected(true);
        }
    }
    --m_selectionBatch;
    onSceneSelectionChanged();
}

void NodeViewer::defaultSceneMouseReleaseEvent(NodeViewer& viewer, QGraphicsSceneMouseEvent* event)
{
    // Called on every scene release; without a live connection it returns at once.
    viewer.apply_live_connection(event);
}

// --- live connection --------------------------------------------------------------------

void NodeViewer::start_live_connection(PortItem* port)
{
    if (!port) {
        return;
    }
    // Callers set detachedPort themselves, before or after this call. The one live pipe is reused,
    // so it takes over the current direction and style at each start.
    startPort = port;
    m_livePipe->set_layout_direction(m_layoutDirection);
    m_livePipe->set_pipe_layout(m_pipeStyle);
    m_livePipe->draw_path(port, nullptr, port->sceneCenter());
    m_livePipe->setVisible(true);
}

void NodeViewer::updateLiveConnection(const QPointF& scenePos)
{
    if (!startPort || !m_livePipe->isVisible()) {
        return;
    }
    m_livePipe->draw_path(startPort, nullptr, scenePos);
}

void NodeViewer::apply_live_connection(QGraphicsSceneMouseEvent* event)
{
    if (event) {
        apply_live_connection(event->scenePos());
    }
}

// Turns the drop into one of four results: the old pipe restored, a connection to `target`, the
// old pipe's end moved to `newEnd`, or a plain disconnection. The drag is ended first, and the
// rest works on copies, because end_live_connection clears the ports and flags.
void NodeViewer::apply_live_connection(const QPointF& scenePos)
{
    if (!m_livePipe->isVisible() || !startPort) {
        return;
    }
    PortItem* start = startPort;
    PortItem* detached = detachedPort;
    const bool keepOld = m_livePipe->shift_selected;
    const bool pipeTaken = std::exchange(m_pipeTaken, false);
    end_live_connection();

    // Measured in view pixels against the press point, so zoom does not alter what counts as a
    // click. Only a drag that took over an existing pipe gets here.
    if (detached && (mapFromScene(scenePos) - originPos).manhattanLength() < kClickSlop) {
        // A click, not a drag: the pipe stays, and a click on the pipe itself selects it, as a
        // click selects a node.
        PipeItem* pipe = keepOld ? nullptr : start->connect_to(detached);
        if (pipeTaken && !pipe) {
            // With Shift held the old pipe was never deleted, so it is looked up among the pipes
            // of `start`. Either end may match, as `start` can be an input or an output.
            for (PipeItem* kept : start->connected_pipes()) {
                pipe = kept->input_port() == detached || kept->output_port() == detached ? kept : pipe;
            }
        }
        if (pipeTaken) {
            // The far end, highlighted while the drag held it, is not under the pointer.
            start->set_hovered(false);
            if (pipe) {
                m_scene->clearSelection();
                pipe->setSelected(true);
            }
        }
        return;
    }
    const QList<QGraphicsItem*> near = itemsNear(scenePos, PortKind, 5, 5);
    PortItem* target = nullptr;
    // A pipe handed over by its port (pressed on a connected single-connection port) and
    // dropped on another port of that kind moves its end there, from the port it stays on.
    PortItem* newEnd = nullptr;
    bool droppedOnStart = false;
    // Say the drag took the pipe from output A to input C, with C as `start` and A as `detached`.
    // Dropped on output B, `target` is B and C is connected to B. Dropped on input D,
    // canConnect(C, D) fails but canConnect(A, D) holds, so `newEnd` is D and A is connected to D.
    for (QGraphicsItem* item : near) {
        auto* port = qgraphicsitem_cast<PortItem*>(item);
        droppedOnStart = droppedOnStart || port == start;
        if (!target && canConnect(start, port)) {
            target = port;
        }
        if (!newEnd && detached && !keepOld && port != start && canConnect(detached, port)) {
            newEnd = port;
        }
    }
    // The drag ends: the ports it highlighted lose the highlight unless the pointer is on them
    // (no hover leaves them while a button is held).
    for (PortItem* port : {start, detached}) {
        if (port && !near.contains(port)) {
            port->set_hovered(false);
        }
    }
    QList<PortItemPair> disconnected;
    QList<PortItemPair> connected;
    if (detached && (target == detached || (!target && droppedOnStart))) {
        // Dropped back where it came from: nothing changes, show the pipe again (unless it
        // stayed all along).
        if (!keepOld) {
            // Only the pipe is made again; connection_changed is not sent, since the connection
            // ends up as it was.
            start->connect_to(detached);
        }
        return;
    }
    // A drop on empty canvas fills this list alone and so disconnects. When Shift kept the old
    // pipe, the list stays empty and the drop can only add a connection.
    if (detached && !keepOld) {
        disconnected.append(PortItemPair(start, detached));
    }
    if (target) {
        connected.append(PortItemPair(start, target));
    } else if (newEnd) {
        connected.append(PortItemPair(detached, newEnd));
    }
    // Both lists travel in one signal, so a moved pipe reaches the receiver as a single change. A
    // new drag dropped on nothing sends none.
    if (!disconnected.isEmpty() || !connected.isEmpty()) {
        Q_EMIT connection_changed(disconnected, connected);
    }
}

// Starts a drag from an existing pipe. `grabbed` is the end that stays connected and becomes
// startPort; the opposite port becomes detachedPort. Returns false, with nothing changed, when no
// port is found or that port is locked.
bool NodeViewer::detach_pipe_end(PipeItem* pipe, const QPointF& scenePos)
{
    PortItem* grabbed = pipe->port_from_pos(scenePos, true);
    if (!grabbed || grabbed->locked()) {
        return false;
    }
    grabbed->set_hovered(true);
    m_pipeTaken = true;
    // Both ports are taken from the pipe before it is deleted below.
    detachedPort = grabbed->port_type() == PortTypeEnum::IN ? pipe->output_port() : pipe->input_port();
    start_live_connection(grabbed);
    m_livePipe->draw_path(startPort, nullptr, scenePos);
    if (SHIFT_state) {
        // Marks the old pipe as kept: the drop and Escape read this flag to know that there is
        // nothing to restore or disconnect.
        m_livePipe->shift_selected = true;
        return true;
    }
    pipe->delete_();
    return true;
}

// Resets all the state of a drag, so callers that still need the ports or the Shift flag copy them
// first.
void NodeViewer::end_live_connection()
{
    m_livePipe->setVisible(false);
    m_livePipe->setPath(QPainterPath());
    m_livePipe->shift_selected = false;
    startPort = nullptr;
    detachedPort = nullptr;
    m_pipeTaken = false;
}

// --- keys, resize, focus, OpenGL ----------------------------------------------------------

void NodeViewer::defaultKeyPressEvent(NodeViewer& viewer, QKeyEvent* event)
{
    viewer.syncModifiers(event->modifiers());
    // Escape cancels the drag: the state is copied, the drag ended, and a pipe it had taken is
    // connected again unless Shift kept it. The key goes no further; without a live connection it
    // reaches Qt as usual.
    if (event->key() == Qt::Key_Escape && viewer.livePipe()->isVisible()) {
        PortItem* start = viewer.startPort;
        PortItem* detached = viewer.detachedPort;
        const bool keepOld = viewer.livePipe()->shift_selected;
        viewer.end_live_connection();
        for (PortItem* port : {start, detached}) {
            if (port) {
                port->set_hovered(false);
            }
        }
        if (start && detached && !keepOld) {
            start->connect_to(detached);
        }
        return;
    }
    viewer.qtKeyPressEvent(event);
}

void NodeViewer::defaultResizeEvent(NodeViewer& viewer, QResizeEvent* event)
{
    // A view squeezed below 2 pixels either way leaves the last size unchanged, so the stored size
    // is never a collapsed one.
    if (viewer.width() >= 2 && viewer.height() >= 2) {
        viewer.setLastSize(viewer.size());
    }
    viewer.qtResizeEvent(event);
}

void NodeViewer::defaultUseOpenGL(NodeViewer&)
{
    plexora::log::info("NodeViewer: no OpenGL viewport in this build; keeping the software viewport");
}

void NodeViewer::defaultFocusOutEvent(NodeViewer& viewer, QFocusEvent* event)
{
    viewer.clear_key_state();
    viewer.qtFocusOutEvent(event);
}

} // namespace nodegraph
