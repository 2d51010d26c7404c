#pragma once
// BackdropNodeItem: the view of a backdrop, a titled translucent frame drawn behind the nodes it
// groups. It has no ports. Pressing it selects the nodes it encloses, so they move with it.

#include "nodegraph/view/node_item.hpp"

namespace nodegraph {

class BackdropNodeItem : public NodeItem {
    Q_OBJECT
public:
    enum { Type = UserType + 14 };

    explicit BackdropNodeItem(const QString& name = QStringLiteral("backdrop"),
                              QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// Keeps the size it was given; places the title.
    void draw_node() override;
    /// Node items lying inside the frame, in scene order (topmost first).
    QList<AbstractNodeItem*> get_nodes() const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};

} // namespace nodegraph
