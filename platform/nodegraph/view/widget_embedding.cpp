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
//
// Both happen between frames as far as they can: after a frame that showed another area, the
// view tends its widgets on the coming turns of the event loop, a few milliseconds' worth per
// turn. It gives back those well out of view and embeds the waiting ones just beyond its edges,
// nearest first, so that a pan finds them made, and its frames neither make nor delete Qt
// widgets (a column of nodes coming into view at half zoom holds dozens).

#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QList>

#include <algorithm>
#include <iterator>
#include <utility>

#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_scene.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "common/guard.hpp"

namespace nodegraph {

namespace {

// Qt paints an item whose area on screen, widened by up to two pixels for antialiasing, meets
// the area it paints.
constexpr int kPaintMargin = 2;
// How far beyond the view's edges widgets are embedded ahead, as a share of the view (well
// inside the quarter past which they are given back).
constexpr int kAheadShareOfView = 8;
// The time tending the widgets takes at most in one turn of the event loop: a frame at half
// zoom takes about as long, and both fit between two moves of a drag.
constexpr qint64 kTendingTurnMs = 5;

/// How far `box` lies from `area`, squared (0 where they meet).
double squaredDistance(const QRectF& box, const QRectF& area)
{
    const double dx = std::max({0.0, area.left() - box.right(), box.left() - area.right()});
    const double dy = std::max({0.0, area.top() - box.bottom(), box.top() - area.bottom()});
    return dx * dx + dy * dy;
}

} // namespace

bool NodeViewer::releaseWidgetsOutOfView(const QElapsedTimer& spent)
{
    // Whether the user or the program is at work in a widget is the widget's own rule
    // (NodeBaseWidget::mayRelease); the view only tells which ones are out of view.
    const QRect view = viewport()->rect();
    const QRect kept = view.adjusted(-view.width() / 4, -view.height() / 4, view.width() / 4, view.height() / 4);
    const QRectF keptInScene = mapToScene(kept).boundingRect();
    // Each turn looks at one at least.
    for (auto it = m_drawnWidgets.begin(); it != m_drawnWidgets.end();) {
        NodeBaseWidget* widget = it->get();
        const bool gone = !widget || !widget->isEmbedded()
            || (!widget->sceneBoundingRect().intersects(keptInScene) && widget->release());
        it = gone ? m_drawnWidgets.erase(it) : std::next(it);
        if (spent.elapsed() >= kTendingTurnMs && it != m_drawnWidgets.end())
            return false;
    }
    return true;
}

void NodeViewer::keepTrackOf(NodeBaseWidget* widget)
{
    if (!widget->isEmbedded() || !widget->releasable())
        return;
    QPointer<NodeBaseWidget>& tracked = m_drawnWidgets[widget];
    if (!tracked)
        tracked = widget;
}

QList<NodeBaseWidget*> NodeViewer::waitingWidgetsIn(const QRectF& area)
{
    QList<NodeBaseWidget*> waiting;
    // Qt's own order of the index: no sorting by stacking order.
    for (QGraphicsItem* item : m_scene->items(area, Qt::IntersectsItemBoundingRect, Qt::SortOrder(-1))) {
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
    return waiting;
}

void NodeViewer::embedForDrawing(NodeBaseWidget* widget)
{
    if (NodeItem* node = NodeItem::owning(widget)) {
        // A node picks its drawing mode as it is painted: let it pick now. One whose switch
        // to the small drawing is queued hides its widgets right after this frame.
        node->auto_switch_mode();
        if (node->proxyMode() || node->proxySwitchPending())
            return;
    }
    widget->embed();
    keepTrackOf(widget);
}

void NodeViewer::embedWidgetsToBeDrawn(const QRect& exposed)
{
    const QRect around = exposed.adjusted(-kPaintMargin, -kPaintMargin, kPaintMargin, kPaintMargin);
    for (NodeBaseWidget* widget : waitingWidgetsIn(mapToScene(around).boundingRect()))
        embedForDrawing(widget);
    if (mapToScene(viewport()->rect()).boundingRect() != m_widgetsTendedFor)
        queueTendingWidgets();
}

void NodeViewer::queueTendingWidgets()
{
    if (m_tendingQueued)
        return;
    m_tendingQueued = true;
    // Never in the middle of long work on the graph: it is half done then.
    GraphWork::soon(this, [this] {
        m_tendingQueued = false;
        plexora::guarded("NodeViewer::tendWidgetsAroundView", [this] { tendWidgetsAroundView(); });
    });
}

void NodeViewer::tendWidgetsAroundView()
{
    QElapsedTimer spent;
    spent.start();
    if (releaseWidgetsOutOfView(spent) && embedWidgetsAhead(spent))
        m_widgetsTendedFor = mapToScene(viewport()->rect()).boundingRect();
    else
        queueTendingWidgets();
}

bool NodeViewer::embedWidgetsAhead(const QElapsedTimer& spent)
{
    const QRect view = viewport()->rect();
    const QRect ahead = view.adjusted(-view.width() / kAheadShareOfView, -view.height() / kAheadShareOfView,
                                      view.width() / kAheadShareOfView, view.height() / kAheadShareOfView);
    const QRectF shown = mapToScene(view).boundingRect();
    std::vector<std::pair<double, QPointer<NodeBaseWidget>>> waiting;
    for (NodeBaseWidget* widget : waitingWidgetsIn(mapToScene(ahead).boundingRect()))
        waiting.emplace_back(squaredDistance(widget->sceneBoundingRect(), shown), widget);
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A widget that left meanwhile (its node deleted while another was embedded) is passed over.
    // Each turn embeds one at least, however long the search took.
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (const QPointer<NodeBaseWidget>& widget = waiting[i].second; widget && !widget->isEmbedded())
            embedForDrawing(widget);
        if (spent.elapsed() >= kTendingTurnMs && i + 1 < waiting.size())
            return false;
    }
    return true;
}

} // namespace nodegraph
