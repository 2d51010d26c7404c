/*
 * Keeps the state node items share and ties it to the scene. Look setters only schedule a repaint,
 * while size setters warn the scene first. Qt reports moves and selection changes to itemChange(),
 * which passes them to the virtual pipe hooks. The viewer is not stored but looked up through the
 * scene.
 */
#include "nodegraph/view/abstract_node_item.hpp"

#include <QGraphicsScene>

#include "nodegraph/view/node_viewer.hpp"

namespace nodegraph {

AbstractNodeItem::AbstractNodeItem(const QString& name, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_name(name)
{
    // Without ItemSendsGeometryChanges Qt would not report moves to itemChange(), and the pipes
    // would stay behind.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    setZValue(1);
}

AbstractNodeItem::~AbstractNodeItem()
{
    // The viewer is found through the scene, so this must precede removeItem(). scene() is then
    // read afresh, in case this call already took the item out.
    if (NodeViewer* view = viewer()) {
        view->remove_node(this);
    }
    if (QGraphicsScene* owner = scene()) {
        owner->removeItem(this);
    }
}

QRectF AbstractNodeItem::boundingRect() const
{
    return QRectF(0.0, 0.0, m_width, m_height);
}

void AbstractNodeItem::set_name(const QString& name)
{
    m_name = name;
    update();
}

void AbstractNodeItem::set_width(double width)
{
    if (width != m_width) {
        // The scene must be told while boundingRect() still returns the old size, or its index
        // goes stale.
        prepareGeometryChange();
        m_width = width;
    }
}

void AbstractNodeItem::set_height(double height)
{
    if (height != m_height) {
        prepareGeometryChange();
        m_height = height;
    }
}

void AbstractNodeItem::set_color(const Rgba& color)
{
    m_color = color;
    update();
}

void AbstractNodeItem::set_border_color(const Rgba& color)
{
    m_borderColor = color;
    update();
}

void AbstractNodeItem::set_text_color(const Rgba& color)
{
    m_textColor = color;
    update();
}

void AbstractNodeItem::set_disabled(bool disabled)
{
    m_disabled = disabled;
    update();
}

NodeViewer* AbstractNodeItem::viewer() const
{
    const QGraphicsScene* owner = scene();
    if (!owner) {
        return nullptr;
    }
    const auto views = owner->views();
    // Only the first view is considered: if it is not a NodeViewer the result is null, whatever
    // views follow.
    return views.isEmpty() ? nullptr : qobject_cast<NodeViewer*>(views.first());
}

QVariant AbstractNodeItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionHasChanged) {
        redrawPipes();
        if (NodeViewer* view = viewer()) {
            view->keepInScene(sceneBoundingRect());
        }
    } else if (change == ItemSelectedHasChanged) {
        highlight_pipes(value.toBool());
    } else if (change == ItemSceneChange) {
        // A scene forgets the items it hovered as they leave it, without a hover leave.
        m_hovered = false;
    }
    return QGraphicsObject::itemChange(change, value);
}

void AbstractNodeItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovered = true;
    QGraphicsObject::hoverEnterEvent(event);
}

void AbstractNodeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovered = false;
    QGraphicsObject::hoverLeaveEvent(event);
}

} // namespace nodegraph
