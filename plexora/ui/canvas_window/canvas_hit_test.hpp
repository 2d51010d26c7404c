#pragma once
// Which node feature lies under a canvas point, and where a node or one of its badges is on the
// screen. The canvas hover tracking and the node popups decide with these.
//
// The three finders scan every item at the scene point, topmost first and covered items
// included, map each to its node view and return the first node view whose feature contains the
// point; items of no node view are skipped. So a badge or title band lying under another node's
// body still counts. A node view is the framework's node item (backdrops included); node views
// are compared by identity.
//
// Badges are hit up to `kBadgeHitMargin` units outside their own bounding rectangle (in the
// badge's coordinates). Popup anchors around a badge are its screen rectangle grown by
// `kBadgeAnchorMargin` pixels. GUI thread only; nothing here keeps state.

#include <QPointF>
#include <QRect>

class QGraphicsItem;

namespace nodegraph {
class AbstractNodeItem;
class BaseNode;
class NodeGraph;
} // namespace nodegraph

namespace plexora::ui::canvas {

using nodegraph::AbstractNodeItem;

inline constexpr double kBadgeHitMargin = 6.0;
inline constexpr int kBadgeAnchorMargin = 8;
/// Title band height without a title text item, and the least height with one.
inline constexpr double kDefaultTitleHeight = 26.0;
inline constexpr double kMinTitleHeight = 22.0;
/// Added to the title text's height.
inline constexpr double kTitlePadding = 6.0;

/// The item itself or its nearest ancestor that is a node view; null for none or a null item.
AbstractNodeItem* topLevelNodeItem(QGraphicsItem* item);

/// The view's status badge, shown or hidden: the vector badge, else the raster status icon;
/// null when it has neither.
QGraphicsItem* nodeIconItem(AbstractNodeItem* view);

/// Height of the view's title band in its own coordinates: the title text's height plus the
/// padding, at least kMinTitleHeight; kDefaultTitleHeight without a title text.
double nodeTitleHeight(const AbstractNodeItem* view);

/// The graph's node for the view (looked up by the view's id); null when there is none.
nodegraph::BaseNode* nodeFromView(const nodegraph::NodeGraph& graph, const AbstractNodeItem* view);

/// True when the node's last evaluation failed or it carries a warning.
bool nodeInErrorOrWarning(const nodegraph::BaseNode* node);

/// The first view whose status badge contains the point while its node is in error or warning.
AbstractNodeItem* findNodeUnderErrorIcon(const nodegraph::NodeGraph& graph, QPointF scenePos);
/// The first view whose information badge contains the point.
AbstractNodeItem* findNodeUnderInfoIcon(const nodegraph::NodeGraph& graph, QPointF scenePos);
/// The first view whose title band contains the point: 0 <= x <= width and 0 <= y <= title
/// height from the view's origin, every bound inclusive.
AbstractNodeItem* findNodeUnderTitle(const nodegraph::NodeGraph& graph, QPointF scenePos);

/// The view's rectangle in global screen coordinates.
QRect nodeGlobalRect(const nodegraph::NodeGraph& graph, const AbstractNodeItem* view);
/// The status badge's screen rectangle grown by kBadgeAnchorMargin; the node's rectangle when the
/// view has no status badge.
QRect iconGlobalRect(const nodegraph::NodeGraph& graph, AbstractNodeItem* view);
/// The same for the information badge.
QRect infoIconGlobalRect(const nodegraph::NodeGraph& graph, AbstractNodeItem* view);

} // namespace plexora::ui::canvas
