// Embedding the widgets a frame is about to draw. A widget made while its node was built waits
// for its embedding (see NodeBaseWidget) until its node is drawn in full. Before the view paints
// an area it embeds the waiting widgets that meet it, so the frame draws them embedded and
// painting never changes what it paints. A node far out draws no widgets, and a frame the view
// paints itself (far_out_frame.cpp) draws only such nodes: nothing is embedded for them.
//
// The widgets so embedded are given back once they are well out of view (a quarter of the view
// past its edges, so a small pan back does not make them again), unless someone is at work in
// them (widget_life.hpp): a graph looked over part after part keeps Qt widgets for about one
// view of it.

#include <QGraphicsProxyWidget>
#include <QList>

#include <iterator>

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_scene.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

namespace nodegraph {

namespace {

// Qt paints an item whose area on screen, widened by up to two pixels for antialiasing, meets
// the area it paints.
constexpr int kPaintMargin = 2;

} // namespace

void NodeViewer::releaseWidgetsOutOfView()
{
    // Whether the user or the program is at work in a widget is the widget's own rule
    // (NodeBaseWidget::mayRelease); the view only tells which ones are out of view.
    if (m_drawnWidgets.isEmpty())
        return;
    const QRect view = viewport()->rect();
    const QRect kept = view.adjusted(-view.width() / 4, -view.height() / 4, view.width() / 4, view.height() / 4);
    const QRectF keptInScene = mapToScene(kept).boundingRect();
    for (auto it = m_drawnWidgets.begin(); it != m_drawnWidgets.end();) {
        NodeBaseWidget* widget = it->get();
        const bool gone = !widget || !widget->isEmbedded()
            || (!widget->sceneBoundingRect().intersects(keptInScene) && widget->release());
        it = gone ? m_drawnWidgets.erase(it) : std::next(it);
    }
}

void NodeViewer::keepTrackOf(NodeBaseWidget* widget)
{
    if (!widget->isEmbedded() || !widget->releasable())
        return;
    QPointer<NodeBaseWidget>& tracked = m_drawnWidgets[widget];
    if (!tracked)
        tracked = widget;
}

void NodeViewer::embedWidgetsToBeDrawn(const QRect& exposed)
{
    releaseWidgetsOutOfView();
    const QRect around = exposed.adjusted(-kPaintMargin, -kPaintMargin, kPaintMargin, kPaintMargin);
    QList<NodeBaseWidget*> waiting;
    // Qt's own order of the index: no sorting by stacking order.
    for (QGraphicsItem* item : m_scene->items(mapToScene(around).boundingRect(), Qt::IntersectsItemBoundingRect,
                                              Qt::SortOrder(-1))) {
        if (item->type() != QGraphicsProxyWidget::Type || !item->isVisible())
            continue;
        auto* widget = qobject_cast<NodeBaseWidget*>(static_cast<QGraphicsProxyWidget*>(item));
        if (!widget)
            continue;
        if (!widget->isEmbedded())
            waiting.append(widget);
        else
            keepTrackOf(widget);
    }
    for (NodeBaseWidget* widget : waiting) {
        if (NodeItem* node = NodeItem::owning(widget)) {
            // A node picks its drawing mode as it is painted: let it pick now. One whose switch
            // to the small drawing is queued hides its widgets right after this frame.
            node->auto_switch_mode();
            if (node->proxyMode() || node->proxySwitchPending())
                continue;
        }
        widget->embed();
        keepTrackOf(widget);
    }
}

} // namespace nodegraph
