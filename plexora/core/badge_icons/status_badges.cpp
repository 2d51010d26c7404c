// The status and information badges of node views, and the per-view layout hook that keeps
// them in place whenever the framework lays the node out again.

#include "core/badge_icons/badge_icons.hpp"

#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/view/node_item.hpp"

#include <QGraphicsPixmapItem>
#include <QGraphicsSvgItem>
#include <QPointer>

#include <utility>
#include <vector>

namespace plexora::badges {

namespace {

/// The badges of one node view, kept as a child object of the view so that it dies with it.
class NodeBadges : public QObject {
public:
    using QObject::QObject;

    QPointer<QGraphicsSvgItem> status;  ///< made once, never replaced
    QString requestedStatus;            ///< drawing to show at the next turn (empty: none asked)
    bool statusVisible = true;          ///< whether the status badge is to be shown
    QGraphicsItem* info = nullptr;      ///< vector or raster; valid while it is a child of the view
    bool layoutHooked = false;          ///< the layout hook that re-places both badges is installed
};

NodeBadges* findBadges(const nodegraph::NodeItem* nodeView)
{
    if (!nodeView)
        return nullptr;
    for (QObject* child : nodeView->children()) {
        if (auto* badges = dynamic_cast<NodeBadges*>(child))
            return badges;
    }
    return nullptr;
}

NodeBadges& badgesOf(nodegraph::NodeItem* nodeView)
{
    if (NodeBadges* badges = findBadges(nodeView))
        return *badges;
    return *new NodeBadges(nodeView);
}

/// Views whose status badge waits for the drawing last asked for.
std::vector<QPointer<nodegraph::NodeItem>>& requestedStatusViews()
{
    static std::vector<QPointer<nodegraph::NodeItem>> views;
    return views;
}

int g_statusHolds = 0;
bool g_statusShowQueued = false;

void showRequestedStatus()
{
    g_statusShowQueued = false;
    if (g_statusHolds == 0)
        showRequestedStatusVectorIcons();
}

void queueRequestedStatus()
{
    if (g_statusShowQueued || requestedStatusViews().empty())
        return;
    g_statusShowQueued = true;
    nodegraph::GraphWork::soon(nullptr, &showRequestedStatus);
}

} // namespace

void showRequestedStatusVectorIcons()
{
    std::vector<QPointer<nodegraph::NodeItem>> views;
    views.swap(requestedStatusViews());
    for (const QPointer<nodegraph::NodeItem>& view : views) {
        NodeBadges* badges = view ? findBadges(view) : nullptr;
        if (!badges || badges->requestedStatus.isEmpty())
            continue;
        const QString path = std::exchange(badges->requestedStatus, QString());
        ensureStatusVectorIcon(view, path);
    }
}

StatusDrawingHold::StatusDrawingHold()
{
    ++g_statusHolds;
}

StatusDrawingHold::~StatusDrawingHold()
{
    if (--g_statusHolds == 0)
        queueRequestedStatus();
}

namespace {

QGraphicsItem* makeRasterInfoBadge(nodegraph::NodeItem* nodeView)
{
    auto* item = new QGraphicsPixmapItem(renderSvgPixmap(iconInfo()), nodeView->detailsItem());
    item->setTransformationMode(Qt::SmoothTransformation);
    item->setZValue(10);
    item->setAcceptedMouseButtons(Qt::NoButton);
    return item;
}

/// Re-places both badges after every layout of the node view.
void installLayoutHook(nodegraph::NodeItem* nodeView)
{
    auto& slot = nodeView->drawNodeHook();
    auto previous = slot.current();
    if (!previous)
        return;
    slot.replace([previous](nodegraph::NodeItem& view) {
        previous(view);
        positionTopRightIcon(&view, getInfoVectorIcon(&view));
        if (QGraphicsSvgItem* status = getStatusVectorIcon(&view)) {
            positionTopLeftIcon(&view, status);
            hidePixmapStatusIcon(&view);
        }
    });
    badgesOf(nodeView).layoutHooked = true;
}

} // namespace

void hidePixmapStatusIcon(nodegraph::NodeItem* nodeView)
{
    if (nodeView && nodeView->iconItem())
        nodeView->iconItem()->setVisible(false);
}

QGraphicsSvgItem* getStatusVectorIcon(const nodegraph::NodeItem* nodeView)
{
    const NodeBadges* badges = findBadges(nodeView);
    return badges ? badges->status.data() : nullptr;
}

bool statusIconVisible(const nodegraph::NodeItem* nodeView)
{
    const NodeBadges* badges = findBadges(nodeView);
    return !badges || badges->statusVisible;
}

QGraphicsSvgItem* ensureStatusVectorIcon(nodegraph::NodeItem* nodeView, const QString& svgPath)
{
    if (!nodeView || !svgSupported())
        return nullptr;
    QGraphicsSvgItem* item = getStatusVectorIcon(nodeView);
    if (!item) {
        item = createSvgIconItem(nodeView->detailsItem(), svgPath.isEmpty() ? iconStale() : svgPath);
        if (!item)
            return nullptr;
        badgesOf(nodeView).status = item;
        hidePixmapStatusIcon(nodeView);
    } else if (!svgPath.isEmpty()) {
        configureSvgItem(item, svgPath);
    }
    if (!svgPath.isEmpty())
        badgesOf(nodeView).requestedStatus.clear();  // what is asked now replaces what waits
    badgesOf(nodeView).statusVisible = true;
    hidePixmapStatusIcon(nodeView);
    positionTopLeftIcon(nodeView, item);
    return item;
}

QGraphicsSvgItem* setStatusVectorIcon(nodegraph::NodeItem* nodeView, const QString& svgPath)
{
    return ensureStatusVectorIcon(nodeView, svgPath);
}

void requestStatusVectorIcon(nodegraph::NodeItem* nodeView, const QString& svgPath)
{
    if (!nodeView || !svgSupported())
        return;
    if (!getStatusVectorIcon(nodeView) || svgPath.isEmpty()) {
        ensureStatusVectorIcon(nodeView, svgPath);
        return;
    }
    NodeBadges& badges = badgesOf(nodeView);
    if (badges.requestedStatus.isEmpty())
        requestedStatusViews().emplace_back(nodeView);
    badges.requestedStatus = svgPath;
    if (g_statusHolds == 0)
        queueRequestedStatus();
}

void hideStatusVectorIcon(nodegraph::NodeItem* nodeView)
{
    if (!nodeView)
        return;
    badgesOf(nodeView).statusVisible = false;
    badgesOf(nodeView).requestedStatus.clear();
    if (QGraphicsSvgItem* item = getStatusVectorIcon(nodeView))
        item->setVisible(false);
}

QGraphicsItem* getInfoVectorIcon(const nodegraph::NodeItem* nodeView)
{
    const NodeBadges* badges = findBadges(nodeView);
    // An item that was deleted or moved elsewhere is no longer among the view's children. Made
    // here, it lies among the node's details; one another module made may lie on the node.
    if (!badges || !badges->info)
        return nullptr;
    const auto holds = [badges](const QGraphicsItem* parent) { return parent->childItems().contains(badges->info); };
    if (!holds(nodeView->detailsItem()) && !holds(nodeView))
        return nullptr;
    return badges->info;
}

void setInfoIconItem(nodegraph::NodeItem* nodeView, QGraphicsItem* item)
{
    if (nodeView)
        badgesOf(nodeView).info = item;
}

QGraphicsItem* attachInfoVectorIcon(nodegraph::NodeItem* nodeView)
{
    if (!nodeView)
        return nullptr;
    QGraphicsItem* item = getInfoVectorIcon(nodeView);
    if (item && svgSupported() && !dynamic_cast<QGraphicsSvgItem*>(item)) {
        // A raster badge from an earlier attach without SVG: make way for a vector one.
        item->setVisible(false);
        item->setParentItem(nullptr);
        delete item;
        setInfoIconItem(nodeView, nullptr);
        item = nullptr;
    }
    if (!item) {
        item = createSvgIconItem(nodeView->detailsItem(), iconInfo());
        if (!item)
            item = makeRasterInfoBadge(nodeView);
        setInfoIconItem(nodeView, item);
    }
    if (!badgesOf(nodeView).layoutHooked)
        installLayoutHook(nodeView);
    positionTopRightIcon(nodeView, item);
    // The status badge of a node just built was placed before its first layout moved the title.
    if (QGraphicsSvgItem* status = getStatusVectorIcon(nodeView))
        positionTopLeftIcon(nodeView, status);
    return item;
}

} // namespace plexora::badges
