// The status and information badges of node views, and the per-view layout hook that keeps
// them in place whenever the framework lays the node out again.

#include "core/badge_icons/badge_icons.hpp"

#include "nodegraph/view/node_item.hpp"

#include <QGraphicsPixmapItem>
#include <QGraphicsSvgItem>

namespace plexora::badges {

namespace {

constexpr const char* kStatusItem = "_plx_status_svg_item";
constexpr const char* kStatusVisible = "_plx_status_icon_visible";
constexpr const char* kInfoItem = "_plx_info_icon_item";
constexpr const char* kDrawWrapped = "_plx_info_icon_draw_wrapped";

QGraphicsItem* makeRasterInfoBadge(nodegraph::NodeItem* nodeView)
{
    auto* item = new QGraphicsPixmapItem(renderSvgPixmap(iconInfo()), nodeView);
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
    nodeView->setProperty(kDrawWrapped, true);
}

} // namespace

void hidePixmapStatusIcon(nodegraph::NodeItem* nodeView)
{
    if (nodeView && nodeView->iconItem())
        nodeView->iconItem()->setVisible(false);
}

QGraphicsSvgItem* getStatusVectorIcon(const nodegraph::NodeItem* nodeView)
{
    if (!nodeView)
        return nullptr;
    return dynamic_cast<QGraphicsSvgItem*>(nodeView->property(kStatusItem).value<QObject*>());
}

bool statusIconVisible(const nodegraph::NodeItem* nodeView)
{
    const QVariant flag = nodeView ? nodeView->property(kStatusVisible) : QVariant();
    return !flag.isValid() || flag.toBool();
}

QGraphicsSvgItem* ensureStatusVectorIcon(nodegraph::NodeItem* nodeView, const QString& svgPath)
{
    if (!nodeView || !svgSupported())
        return nullptr;
    QGraphicsSvgItem* item = getStatusVectorIcon(nodeView);
    if (!item) {
        item = createSvgIconItem(nodeView, svgPath.isEmpty() ? iconStale() : svgPath);
        if (!item)
            return nullptr;
        nodeView->setProperty(kStatusItem, QVariant::fromValue<QObject*>(item));
        hidePixmapStatusIcon(nodeView);
    } else if (!svgPath.isEmpty()) {
        configureSvgItem(item, svgPath);
    }
    nodeView->setProperty(kStatusVisible, true);
    hidePixmapStatusIcon(nodeView);
    positionTopLeftIcon(nodeView, item);
    return item;
}

QGraphicsSvgItem* setStatusVectorIcon(nodegraph::NodeItem* nodeView, const QString& svgPath)
{
    return ensureStatusVectorIcon(nodeView, svgPath);
}

void hideStatusVectorIcon(nodegraph::NodeItem* nodeView)
{
    if (!nodeView)
        return;
    nodeView->setProperty(kStatusVisible, false);
    if (QGraphicsSvgItem* item = getStatusVectorIcon(nodeView))
        item->setVisible(false);
}

QGraphicsItem* getInfoVectorIcon(const nodegraph::NodeItem* nodeView)
{
    if (!nodeView)
        return nullptr;
    return reinterpret_cast<QGraphicsItem*>(nodeView->property(kInfoItem).value<quintptr>());
}

void setInfoIconItem(nodegraph::NodeItem* nodeView, QGraphicsItem* item)
{
    if (nodeView)
        nodeView->setProperty(kInfoItem, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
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
        item = createSvgIconItem(nodeView, iconInfo());
        if (!item)
            item = makeRasterInfoBadge(nodeView);
        setInfoIconItem(nodeView, item);
    }
    if (!nodeView->property(kDrawWrapped).toBool())
        installLayoutHook(nodeView);
    positionTopRightIcon(nodeView, item);
    return item;
}

} // namespace plexora::badges
