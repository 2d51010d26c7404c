#pragma once
// NodeItemView: the model's view of one node (NodeView), backed by a NodeItem (or a
// BackdropNodeItem). It owns the item, turns model changes into item changes and builds the
// embedded widgets a node asks for, wiring each widget's value back to the node's property.

#include <memory>

#include "nodegraph/view_interface.hpp"

namespace nodegraph {

class NodeItemView : public NodeView {
public:
    NodeItemView(BaseNode& node, NodeViewKind kind);
    ~NodeItemView() override;

    NodeItem* item() override { return m_item.get(); }

    void propertyChanged(const QString& name, const PropertyValue& value) override;
    void syncFromModel(const NodeModel& model) override;

    PortItem* addPort(Port& port) override;
    void removePort(Port& port) override;
    void portChanged(Port& port) override;
    void holdLayout(bool hold) override;
    bool endBuildHold() override;

    NodeBaseWidget* addEmbeddedWidget(const EmbeddedWidgetSpec& spec) override;
    NodeBaseWidget* embeddedWidget(const QString& name) const override;
    QStringList embeddedWidgetNames() const override;
    bool removeEmbeddedWidget(const QString& name) override;

    void updateModel(NodeModel& model) override;

private:
    void connectWidget(NodeBaseWidget* widget);

    BaseNode& m_node;
    std::unique_ptr<NodeItem> m_item;
    bool m_isBackdrop;
};

} // namespace nodegraph
