/*
 * Draws one port of a node and creates, redraws and removes the pipes that end at it. A port and
 * its pipes point at each other: connect_to builds a pipe whose ends are handed in as input and
 * output, and attachPipe and detachPipe keep the port's list in step with it. That list also
 * decides whether the port is painted as connected, so a change to it asks for a repaint. The
 * pipe's route is worked out by PipeItem; the port only says when to draw.
 */
#include "nodegraph/view/port_item.hpp"

#include <QGraphicsScene>
#include <QPainter>

#include "nodegraph/constants.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/pipe_item.hpp"

namespace nodegraph {

PortItem::PortItem(NodeItem* node, const QString& name, int portType, bool multiConnection,
                   bool displayName, bool locked)
    : QGraphicsItem(node ? node->detailsItem() : nullptr)
    , m_node(node)
    , m_name(name)
    , m_portType(portType)
    , m_multiConnection(multiConnection)
    , m_displayName(displayName)
    , m_locked(locked)
{
    setAcceptHoverEvents(true);
    // The painted port is kept as a pixmap, so a change of state shows only after update() is
    // called.
    setCacheMode(DeviceCoordinateCache);
    setZValue(2);
}

PortItem::~PortItem()
{
    // delete_ detaches the pipe, which shrinks m_pipes through detachPipe, so the loop walks a
    // copy. No pipe is left pointing at the destroyed port.
    const QList<PipeItem*> pipes = m_pipes;
    for (PipeItem* pipe : pipes) {
        pipe->delete_();
    }
}

bool PortItem::isShown() const
{
    const QGraphicsItem* holder = parentItem();
    if (!m_node || !holder)
        return isVisible();
    // isVisibleTo ignores whether the holder itself is hidden, where plain isVisible would report
    // false for every port under a hidden holder.
    return isVisibleTo(holder) && m_node->isVisible();
}

QRectF PortItem::boundingRect() const
{
    return QRectF(0.0, 0.0, PortEnum::SIZE, PortEnum::SIZE);
}

void PortItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    PaintInfo info;
    info.hovered = m_hovered;
    info.connected = !m_pipes.isEmpty();
    info.multiConnection = m_multiConnection;
    info.portType = m_portType;
    // Hover wins over connected, so a connected port under the cursor takes the hover colours.
    if (m_hovered) {
        info.color = PortEnum::HOVER_COLOR.toColor();
        info.borderColor = PortEnum::HOVER_BORDER_COLOR.toColor();
    } else if (info.connected) {
        info.color = PortEnum::ACTIVE_COLOR.toColor();
        info.borderColor = PortEnum::ACTIVE_BORDER_COLOR.toColor();
    } else {
        info.color = PortEnum::COLOR.toColor();
        info.borderColor = PortEnum::BORDER_COLOR.toColor();
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The visible dot is smaller than the item: the item is the comfortable hit area.
    const double dot = PortEnum::SIZE * (m_hovered ? 0.6 : 0.5);
    QRectF rect(0, 0, dot, dot);
    rect.moveCenter(boundingRect().center());
    if (m_painterFunc) {
        m_painterFunc(painter, rect, info);
    } else {
        painter->setBrush(info.color);
        painter->setPen(QPen(info.borderColor, 1.6));
        painter->drawEllipse(rect);
        if (info.connected && !m_hovered) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(info.borderColor);
            // Insets each side by 0.3 of the dot, leaving a core 0.4 as wide: a dot of 10 gets a
            // core of 4.
            painter->drawEllipse(rect.adjusted(dot * 0.3, dot * 0.3, -dot * 0.3, -dot * 0.3));
        }
        if (m_multiConnection) {
            painter->setPen(QPen(info.borderColor.darker(140), 1.0));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(rect.adjusted(-2.0, -2.0, 2.0, 2.0));
        }
    }
    painter->restore();
}

void PortItem::set_locked(bool locked)
{
    m_locked = locked;
    update();
}

void PortItem::set_hovered(bool hovered)
{
    if (m_hovered == hovered) {
        return;
    }
    m_hovered = hovered;
    update();
}

QList<PortItem*> PortItem::connected_ports() const
{
    QList<PortItem*> ports;
    ports.reserve(m_pipes.size());
    for (PipeItem* pipe : m_pipes) {
        PortItem* other = pipe->input_port() == this ? pipe->output_port() : pipe->input_port();
        // A pipe with an open end is skipped, so the result can be shorter than connected_pipes().
        if (other) {
            ports.append(other);
        }
    }
    return ports;
}

QPointF PortItem::sceneCenter() const
{
    const QRectF rect = boundingRect();
    return scenePos() + QPointF(rect.width() / 2.0, rect.height() / 2.0);
}

PipeItem* PortItem::connect_to(PortItem* other)
{
    // Null, the port itself and a port of the same direction are refused with nullptr.
    if (!other || other == this || other->port_type() == m_portType) {
        return nullptr;
    }
    for (PipeItem* pipe : m_pipes) {
        if (pipe->input_port() == other || pipe->output_port() == other) {
            return pipe;
        }
    }
    PortItem* input = m_portType == PortTypeEnum::IN ? this : other;
    PortItem* output = m_portType == PortTypeEnum::IN ? other : this;
    auto* pipe = new PipeItem(input, output);
    if (QGraphicsScene* target = scene() ? scene() : other->scene()) {
        target->addItem(pipe);
    }
    if (NodeViewer* view = m_node->viewer()) {
        pipe->set_pipe_layout(view->pipe_style());
        pipe->set_layout_direction(view->layout_direction());
        view->pipeAdded(pipe);
    }
    // Layout and direction are set before this, so the path is drawn in the viewer's style, from
    // output to input whichever port started the connection.
    pipe->draw_path(output, input);
    update();
    other->update();
    return pipe;
}

void PortItem::disconnect_from(PortItem* other)
{
    const QList<PipeItem*> pipes = m_pipes;
    for (PipeItem* pipe : pipes) {
        if (pipe->input_port() == other || pipe->output_port() == other) {
            pipe->delete_();
        }
    }
}

void PortItem::redraw_connected_pipes()
{
    // Walks the list itself, not a copy, so a redraw must not attach or detach pipes here.
    for (PipeItem* pipe : m_pipes) {
        pipe->redraw();
    }
}

void PortItem::attachPipe(PipeItem* pipe)
{
    // Attaching the same pipe twice leaves one entry, so the single removeOne in detachPipe is
    // enough.
    if (!m_pipes.contains(pipe)) {
        m_pipes.append(pipe);
        update();
    }
}

void PortItem::detachPipe(PipeItem* pipe)
{
    if (m_pipes.removeOne(pipe)) {
        update();
    }
}

void PortItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    set_hovered(true);
    QGraphicsItem::hoverEnterEvent(event);
}

void PortItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    set_hovered(false);
    QGraphicsItem::hoverLeaveEvent(event);
}

} // namespace nodegraph
