// Mouse moves of the canvas view: they carry out the mode the press chose (slicing, zoom, pan,
// node drag, rubber band) and highlight the pipe under a single dragged node. The framework's own
// move handler is never called; where the move is handed on, it goes to Qt's graphics view.

#include "core/canvas_patches/viewer_input.hpp"

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QGraphicsTextItem>
#include <QMouseEvent>
#include <QPainterPath>

#include <algorithm>

namespace plexora::canvas::input {

namespace {

using nodegraph::AbstractNodeItem;
using nodegraph::NodeViewer;
using nodegraph::PipeItem;

/// Highlights the first visible pipe under `node` that is attached to neither of its ports.
void collisionTest(NodeViewer& viewer, AbstractNodeItem* node)
{
    for (QGraphicsItem* item : node->collidingItems()) {
        if (item->type() != PipeItem::Type || !item->isVisible())
            continue;
        auto* pipe = static_cast<PipeItem*>(item);
        if (!pipe->input_port())
            continue;
        if (pipe->input_port()->node() == node
            || (pipe->output_port() && pipe->output_port()->node() == node))
            continue;
        pipe->setSelected(true);
        viewer.COLLIDING_state = true;
        return;
    }
}

void rubberBandMove(NodeViewer& viewer, const QPoint& pos)
{
    const QRect rect = QRect(viewer.originPos, pos).normalized();
    if (std::max(rect.width(), rect.height()) <= 5)
        return;
    if (!viewer.rubberBand()->isVisible())
        viewer.rubberBand()->show();
    const QRectF mapRect = viewer.mapToScene(rect).boundingRect();
    QPainterPath path;
    path.addRect(mapRect);
    viewer.rubberBand()->setGeometry(rect);
    viewer.scene()->setSelectionArea(path);
    viewer.scene()->update(mapRect);
    if (viewer.SHIFT_state || viewer.CTRL_state) {
        const auto [nodes, pipes] = viewer.selected_items();
        for (AbstractNodeItem* node : viewer.prevSelectionNodes)
            node->set_selected(true);
        if (viewer.CTRL_state) {
            for (PipeItem* pipe : pipes)
                pipe->setSelected(false);
            for (AbstractNodeItem* node : nodes)
                node->set_selected(false);
        }
    }
}

} // namespace

void mouseMove(NodeViewer& viewer, QMouseEvent* event)
{
    viewer.syncModifiers(event->modifiers());
    const QPoint pos = event->position().toPoint();

    if (viewer.ALT_state && viewer.SHIFT_state) {
        if (viewer.pipe_slicing && viewer.LMB_state && viewer.slicerPipe()->isVisible()) {
            const QPointF start = viewer.slicerPipe()->path().pointAtPercent(0.0);
            viewer.slicerPipe()->draw_path(start, viewer.mapToScene(viewer.previousPos));
            viewer.slicerPipe()->show();
        }
        viewer.previousPos = pos;
        viewer.qtMouseMoveEvent(event);
        return;
    }
    if (viewer.MMB_state && viewer.ALT_state) {
        const int dx = pos.x() - viewer.previousPos.x();
        viewer.setViewerZoom(dx > 0 ? 0.1 : -0.1, 0.05, pos);
    } else if (lmbPan(viewer) && viewer.LMB_state) {
        const QPointF delta = viewer.mapToScene(viewer.previousPos) - viewer.mapToScene(pos);
        viewer.setViewerPan(delta.x(), delta.y());
        viewer.previousPos = pos;
        return;
    } else if (mmbDrag(viewer) && viewer.MMB_state) {
        const QPointF delta = viewer.mapToScene(pos) - viewer.mapToScene(viewer.previousPos);
        for (AbstractNodeItem* node : viewer.selected_nodes())
            node->set_xy_pos(node->xy_pos() + delta);
        viewer.previousPos = pos;
        viewer.COLLIDING_state = false;
        const auto [nodes, pipes] = viewer.selected_items();
        if (nodes.size() == 1 && viewer.pipe_collision) {
            for (PipeItem* pipe : pipes)
                pipe->setSelected(false);
            collisionTest(viewer, nodes.first());
        }
        return;
    }

    if (!viewer.ALT_state && (viewer.SHIFT_state || viewer.CTRL_state) && !viewer.livePipe()->isVisible())
        viewer.cursorText()->setPos(viewer.mapToScene(pos));

    const bool selecting = (viewer.MMB_state && !viewer.ALT_state)
        || (viewer.LMB_state && viewer.ALT_state && !viewer.SHIFT_state) || (viewer.LMB_state && !lmbPan(viewer));
    if (selecting && viewer.rubberBand()->isActive) {
        rubberBandMove(viewer, pos);
        viewer.previousPos = pos;
        viewer.qtMouseMoveEvent(event);
        return;
    }
    if (selecting && viewer.LMB_state && !viewer.ALT_state) {
        viewer.COLLIDING_state = false;
        const auto [nodes, pipes] = viewer.selected_items();
        if (nodes.size() == 1) {
            for (PipeItem* pipe : pipes)
                pipe->setSelected(false);
            if (viewer.pipe_collision)
                collisionTest(viewer, nodes.first());
        }
    }
    // Qt's own handling, never the framework's move: that one pans while the middle button is
    // down, and the Alt + middle-button zoom above must not pan.
    viewer.previousPos = pos;
    viewer.qtMouseMoveEvent(event);
}

} // namespace plexora::canvas::input
