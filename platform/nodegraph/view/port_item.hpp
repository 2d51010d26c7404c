#pragma once
// PortItem: the view of one port, a child item of its node item's details item (at the node's
// origin: the port's position is the node's).
//
// Its bounding rectangle starts at (0, 0) and is PortEnum::SIZE square, so the port's centre is
// its scene position plus half its size. A port knows the pipes attached to it; `connect_to` and
// `disconnect_from` create and remove those pipes in the scene (the model decides when).

#include <QGraphicsItem>
#include <QList>
#include <QString>
#include <functional>

namespace nodegraph {

class NodeItem;
class PipeItem;
class Port;

class PortItem : public QGraphicsItem {
public:
    /// What a custom port painter gets to decide its look.
    struct PaintInfo {
        QColor color;
        QColor borderColor;
        bool hovered = false;
        bool connected = false;
        bool multiConnection = false;
        int portType = 0;
    };
    /// Custom drawing of the port: painter, the port's rectangle, its state.
    using PainterFunc = std::function<void(QPainter*, const QRectF&, const PaintInfo&)>;

    enum { Type = UserType + 12 };

    PortItem(NodeItem* node, const QString& name, int portType, bool multiConnection,
             bool displayName = true, bool locked = false);
    ~PortItem() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    NodeItem* node() const { return m_node; }
    QString name() const { return m_name; }
    void set_name(const QString& name) { m_name = name; }
    /// PortTypeEnum::IN or PortTypeEnum::OUT.
    int port_type() const { return m_portType; }
    bool multi_connection() const { return m_multiConnection; }
    void set_multi_connection(bool multi) { m_multiConnection = multi; }
    bool locked() const { return m_locked; }
    void set_locked(bool locked);
    /// Whether the node shows the port's label.
    bool display_name() const { return m_displayName; }
    void set_display_name(bool display) { m_displayName = display; }
    bool hovered() const { return m_hovered; }
    void set_hovered(bool hovered);
    /// Whether the port is shown on its node (and the node shown): ports hidden by their node's
    /// layout or by the user are not; the low-detail drawing, which hides the item holding the
    /// ports without hiding them, leaves this alone. Pipes end at the ports shown.
    bool isShown() const;
    /// Kept hidden whatever the node's own layout and proxy switch show.
    bool forceHidden() const { return m_forceHidden; }
    void setForceHidden(bool hidden) { m_forceHidden = hidden; }

    void setPainterFunc(PainterFunc func) { m_painterFunc = std::move(func); update(); }

    /// The model port this item shows (may be null for a port without a model).
    Port* port() const { return m_port; }
    void set_port(Port* port) { m_port = port; }

    /// Pipes attached to this port, in the order they were attached.
    const QList<PipeItem*>& connected_pipes() const { return m_pipes; }
    /// Ports at the far end of the attached pipes, in the same order.
    QList<PortItem*> connected_ports() const;
    /// Centre of the port in scene coordinates.
    QPointF sceneCenter() const;

    /// Draws a pipe to `other` (one of each direction) and returns it; returns the existing pipe
    /// when the two are already connected. Needs both ports in the same scene.
    PipeItem* connect_to(PortItem* other);
    /// Removes the pipe between this port and `other`, if any.
    void disconnect_from(PortItem* other);
    void redraw_connected_pipes();

    // Bookkeeping used by PipeItem.
    void attachPipe(PipeItem* pipe);
    void detachPipe(PipeItem* pipe);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    NodeItem* m_node;
    QString m_name;
    int m_portType;
    bool m_multiConnection;
    bool m_displayName;
    bool m_locked;
    bool m_hovered = false;
    bool m_forceHidden = false;
    Port* m_port = nullptr;
    PainterFunc m_painterFunc;
    QList<PipeItem*> m_pipes;
};

} // namespace nodegraph
