#pragma once
// AbstractNodeItem: what every node-like item on the canvas shares (ordinary nodes and backdrop
// frames): identity, the owning model node, size, position, selection and colours.
//
// The bounding rectangle starts at (0, 0): the item's position is the node's top-left corner in
// scene coordinates (`xy_pos`). Moving the item redraws the pipes of its ports.

#include <QGraphicsObject>
#include <QString>

#include "nodegraph/constants.hpp"

namespace nodegraph {

class BaseNode;
class NodeViewer;

class AbstractNodeItem : public QGraphicsObject {
    Q_OBJECT
public:
    enum { Type = UserType + 10 };

    explicit AbstractNodeItem(const QString& name = QStringLiteral("node"),
                              QGraphicsItem* parent = nullptr);
    /// Leaves its viewer (and scene) while still whole.
    ~AbstractNodeItem() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;

    QString id() const { return m_id; }
    void set_id(const QString& id) { m_id = id; }
    QString type_() const { return m_type; }
    void set_type_(const QString& type) { m_type = type; }
    QString name() const { return m_name; }
    virtual void set_name(const QString& name);

    /// The model node this item shows (null for a bare item).
    BaseNode* node() const { return m_node; }
    void setNode(BaseNode* node) { m_node = node; }

    double width() const { return m_width; }
    double height() const { return m_height; }
    void set_width(double width);
    void set_height(double height);

    bool selected() const { return isSelected(); }
    void set_selected(bool selected) { setSelected(selected); }
    /// Top-left corner in scene coordinates.
    QPointF xy_pos() const { return scenePos(); }
    void set_xy_pos(const QPointF& pos) { setPos(pos); }

    Rgba color() const { return m_color; }
    void set_color(const Rgba& color);
    Rgba border_color() const { return m_borderColor; }
    void set_border_color(const Rgba& color);
    Rgba text_color() const { return m_textColor; }
    virtual void set_text_color(const Rgba& color);
    bool disabled() const { return m_disabled; }
    virtual void set_disabled(bool disabled);

    /// Outline drawn by the upstream-influence highlighting.
    bool influenceHighlight() const { return m_influenceHighlight; }
    void setInfluenceHighlight(bool on) { m_influenceHighlight = on; update(); }

    /// The viewer showing this item, or null when it is in no scene.
    NodeViewer* viewer() const;
    /// Where the item lies in the order Qt stacks the viewer's nodes of one depth in (the scene
    /// keeps its own record to itself): kept by the viewer (NodeViewer::stackNodeBefore).
    quint64 stackOrder() const { return m_stackOrder; }
    void setStackOrder(quint64 order) { m_stackOrder = order; }
    /// Whether the pointer is over the item or a part of it, as Qt's hover events tell it: what
    /// the style option Qt paints the item with says (State_MouseOver).
    bool hovered() const { return m_hovered; }

    /// Recomputes size and child positions.
    virtual void draw_node() {}
    /// Redraws the pipes attached to the item's ports.
    virtual void redrawPipes() {}
    /// Highlights (or not) the pipes of the item's ports, for the selection look.
    virtual void highlight_pipes(bool) {}

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

    double m_width = NodeEnum::WIDTH;
    double m_height = NodeEnum::HEIGHT;

private:
    QString m_id;
    QString m_type;
    QString m_name;
    BaseNode* m_node = nullptr;
    Rgba m_color = NodeEnum::COLOR;
    Rgba m_borderColor = NodeEnum::BORDER_COLOR;
    Rgba m_textColor = NodeEnum::TEXT_COLOR;
    bool m_disabled = false;
    bool m_influenceHighlight = false;
    bool m_hovered = false;
    quint64 m_stackOrder = 0;
};

} // namespace nodegraph
