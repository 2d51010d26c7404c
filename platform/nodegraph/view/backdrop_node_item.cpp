/*
 * Paints a translucent frame and finds the nodes lying wholly inside it. A left press runs the
 * ordinary node handling, then selects those nodes, so Qt's drag of selected items carries them
 * along. The enclosed set is worked out from the scene on each call, not stored.
 */
#include "nodegraph/view/backdrop_node_item.hpp"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QPainter>

namespace nodegraph {

BackdropNodeItem::BackdropNodeItem(const QString& name, QGraphicsItem* parent)
    : NodeItem(name, parent)
{
    // Replaces the depth of 1 set by AbstractNodeItem's constructor, so the frame stacks behind
    // nodes at that depth.
    setZValue(-2);
    set_color(Rgba{93, 93, 110, 60});
    set_border_color(Rgba{120, 120, 140, 160});
    m_width = 300.0;
    m_height = 200.0;
}

void BackdropNodeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF rect = boundingRect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color().toColor());
    painter->drawRoundedRect(rect, 6.0, 6.0);

    const double band = titleHeight();
    QColor title = color().toColor();
    // A fill alpha of 60 gives the band 120; 220 would give 280, beyond QColor's range, so it
    // stops at 255.
    title.setAlpha(std::min(255, title.alpha() + 60));
    painter->setBrush(title);
    painter->drawRoundedRect(QRectF(rect.x(), rect.y(), rect.width(), band), 6.0, 6.0);

    const bool picked = isSelected();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(picked ? NodeEnum::SELECTED_BORDER_COLOR.toColor()
                                : border_color().toColor(),
                         picked ? 1.8 : 1.0));
    painter->drawRoundedRect(rect, 6.0, 6.0);
    painter->restore();
}

void BackdropNodeItem::draw_node()
{
    textItem()->setPos(8.0, 4.0);
    update();
}

QList<AbstractNodeItem*> BackdropNodeItem::get_nodes() const
{
    QList<AbstractNodeItem*> nodes;
    if (!scene()) {
        return nodes;
    }
    const QRectF frame = sceneBoundingRect();
    // Partial overlap is not enough: with a frame spanning x 0 to 300, a node spanning 250 to 350
    // is left out.
    for (QGraphicsItem* item : scene()->items(frame, Qt::ContainsItemBoundingRect)) {
        auto* node = qgraphicsitem_cast<NodeItem*>(item);
        if (node && node != this && !node->parentItem()) {
            nodes.append(node);
        }
    }
    return nodes;
}

void BackdropNodeItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Qt's own press may clear the selection first; the enclosed nodes join afterwards.
    NodeItem::mousePressEvent(event);
    // The press may have deselected the frame, as with Ctrl held; its nodes are then left as they
    // are.
    if (event->button() == Qt::LeftButton && isSelected()) {
        for (AbstractNodeItem* node : get_nodes()) {
            node->setSelected(true);
        }
    }
}

} // namespace nodegraph
