/*
 * Answers point queries by walking the scene's items up to their node views and testing one
 * feature of each, and turns view or badge bounds into global rectangles for placing popups. The
 * three finders share one scan and differ only in the test they pass; the badge lookups serve both
 * the finders and the rectangles, so both agree on which item is the badge. A graph without a
 * viewer finds nothing, but asking it for a rectangle throws. The pybind11 header comes first
 * because Python's headers belong before the others and can clash with Qt's slots macro.
 */
#include <pybind11/pybind11.h>

#include "ui/canvas_window/canvas_hit_test.hpp"

#include "core/badge_icons/badge_icons.hpp"
#include "core/block_docs_panel/info_badge.hpp"
#include "core/callableblock/value_protocol.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsSvgItem>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace plexora::ui::canvas {
namespace {

using nodegraph::NodeItem;

// Half the side of the query square, in scene units: a point at (10, 10) is searched from 9.5 to
// 10.5 on both axes.
constexpr double kEdgeSlack = 0.5;

nodegraph::NodeViewer& viewerOf(const nodegraph::NodeGraph& graph)
{
    nodegraph::NodeViewer* viewer = graph.viewer();
    if (!viewer)
        throw std::logic_error("The graph has no canvas viewer");
    return *viewer;
}

// The first node view at the point, topmost item first, that passes `test`.
AbstractNodeItem* scan(const nodegraph::NodeGraph& graph, QPointF scenePos,
                       const std::function<bool(AbstractNodeItem*)>& test)
{
    const nodegraph::NodeViewer* viewer = graph.viewer();
    if (!viewer || !viewer->scene())
        return nullptr;
    // The scene's point query leaves out items whose right or bottom edge the point lies on, so
    // the candidates come from a small square around it; each test below is exact.
    const QRectF around(scenePos - QPointF(kEdgeSlack, kEdgeSlack), QSizeF(2 * kEdgeSlack, 2 * kEdgeSlack));
    // Matching by bounding rectangle only gathers candidates, and the descending order puts the
    // topmost item first, which makes the first passing view the right answer.
    const QList<QGraphicsItem*> items =
        viewer->scene()->items(around, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder, viewer->transform());
    // A view can come up several times, once for each of its items under the square; a failed test
    // just moves on to the next item.
    for (QGraphicsItem* item : items) {
        AbstractNodeItem* view = topLevelNodeItem(item);
        if (view && test(view))
            return view;
    }
    return nullptr;
}

bool badgeContains(const QGraphicsItem* badge, QPointF scenePos)
{
    // The margin is added in the badge's own coordinates, so it scales with the zoom. A 16 by 16
    // badge at its origin is hit from -6 to 22 on both axes, edges included.
    const QRectF area = badge->boundingRect().adjusted(-kBadgeHitMargin, -kBadgeHitMargin, kBadgeHitMargin,
                                                       kBadgeHitMargin);
    return area.contains(badge->mapFromScene(scenePos));
}

// Scene points to the global screen, through the viewer widget (which has no frame, so its
// origin is its viewport's).
QRect globalRect(const nodegraph::NodeGraph& graph, QPointF sceneTopLeft, QPointF sceneBottomRight)
{
    const nodegraph::NodeViewer& viewer = viewerOf(graph);
    const QPoint topLeft = viewer.mapToGlobal(viewer.mapFromScene(sceneTopLeft));
    const QPoint bottomRight = viewer.mapToGlobal(viewer.mapFromScene(sceneBottomRight));
    // This constructor counts both corner pixels as inside, so corners at x = 100 and x = 150 give
    // a width of 51.
    return QRect(topLeft, bottomRight);
}

QRect badgeGlobalRect(const nodegraph::NodeGraph& graph, AbstractNodeItem* view, const QGraphicsItem* badge)
{
    // Without a badge the popup is anchored to the whole node, with no margin added; a null view
    // ends in the exception thrown by nodeGlobalRect.
    if (!badge)
        return nodeGlobalRect(graph, view);
    const QRectF bounds = badge->boundingRect();
    // The margin is added after the mapping to the screen, so it stays the same number of pixels
    // at every zoom level: a width of 51 becomes 67.
    return globalRect(graph, badge->mapToScene(bounds.topLeft()), badge->mapToScene(bounds.bottomRight()))
        .adjusted(-kBadgeAnchorMargin, -kBadgeAnchorMargin, kBadgeAnchorMargin, kBadgeAnchorMargin);
}

QGraphicsItem* infoBadgeOf(AbstractNodeItem* view)
{
    return docs::getNodeInfoIconItem(dynamic_cast<NodeItem*>(view));
}

} // namespace

AbstractNodeItem* topLevelNodeItem(QGraphicsItem* item)
{
    // Starts with the item itself, so a node view passed in is returned as it is, and a null item
    // skips the loop.
    for (; item; item = item->parentItem()) {
        if (auto* view = dynamic_cast<AbstractNodeItem*>(item))
            return view;
    }
    return nullptr;
}

QGraphicsItem* nodeIconItem(AbstractNodeItem* view)
{
    // A view of another kind, or a null one, fails the cast and has no status badge.
    auto* nodeItem = dynamic_cast<NodeItem*>(view);
    if (!nodeItem)
        return nullptr;
    if (QGraphicsItem* vector = badges::getStatusVectorIcon(nodeItem))
        return vector;
    return nodeItem->iconItem();
}

double nodeTitleHeight(const AbstractNodeItem* view)
{
    const auto* nodeItem = dynamic_cast<const NodeItem*>(view);
    if (!nodeItem || !nodeItem->textItem())
        return kDefaultTitleHeight;
    // A text 14 high gives 14 + 6 = 20, which is raised to 22; a text 20 high gives 26.
    return std::max(nodeItem->textItem()->boundingRect().height() + kTitlePadding, kMinTitleHeight);
}

nodegraph::BaseNode* nodeFromView(const nodegraph::NodeGraph& graph, const AbstractNodeItem* view)
{
    return view ? graph.get_node_by_id(view->id()) : nullptr;
}

bool nodeInErrorOrWarning(const nodegraph::BaseNode* node)
{
    // The cast yields null for a null node as well as for one without NodeStatus, and both count
    // as not in error.
    const auto* status = dynamic_cast<const callable::NodeStatus*>(node);
    return status && (status->isResultError() || status->isResultWarning());
}

AbstractNodeItem* findNodeUnderErrorIcon(const nodegraph::NodeGraph& graph, QPointF scenePos)
{
    return scan(graph, scenePos, [&](AbstractNodeItem* view) {
        const QGraphicsItem* badge = nodeIconItem(view);
        // The badge may be hidden, so its position alone proves nothing: the node's state has the
        // last word. It comes last so that the node is looked up only when the badge is hit.
        return badge && badgeContains(badge, scenePos) && nodeInErrorOrWarning(nodeFromView(graph, view));
    });
}

AbstractNodeItem* findNodeUnderInfoIcon(const nodegraph::NodeGraph& graph, QPointF scenePos)
{
    return scan(graph, scenePos, [&](AbstractNodeItem* view) {
        const QGraphicsItem* badge = infoBadgeOf(view);
        return badge && badgeContains(badge, scenePos);
    });
}

AbstractNodeItem* findNodeUnderTitle(const nodegraph::NodeGraph& graph, QPointF scenePos)
{
    return scan(graph, scenePos, [&](AbstractNodeItem* view) {
        // Tested in the view's coordinates, where the band starts at the origin, so the node's
        // position in the scene needs no further handling.
        const QPointF local = view->mapFromScene(scenePos);
        return local.x() >= 0.0 && local.x() <= view->boundingRect().width() && local.y() >= 0.0 &&
               local.y() <= nodeTitleHeight(view);
    });
}

QRect nodeGlobalRect(const nodegraph::NodeGraph& graph, const AbstractNodeItem* view)
{
    if (!view)
        throw std::invalid_argument("No node view to place a popup at");
    const QRectF bounds = view->boundingRect();
    // Measured from the view's origin with the size of its bounds, the same frame
    // findNodeUnderTitle uses.
    return globalRect(graph, view->mapToScene(QPointF(0.0, 0.0)), view->mapToScene(QPointF(bounds.width(), bounds.height())));
}

QRect iconGlobalRect(const nodegraph::NodeGraph& graph, AbstractNodeItem* view)
{
    return badgeGlobalRect(graph, view, nodeIconItem(view));
}

QRect infoIconGlobalRect(const nodegraph::NodeGraph& graph, AbstractNodeItem* view)
{
    return badgeGlobalRect(graph, view, infoBadgeOf(view));
}

} // namespace plexora::ui::canvas
