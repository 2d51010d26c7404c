#pragma once
// NodeCheckBox: a check box embedded in a node. Its value is the check state (bool), announced on
// every toggle.

#include "nodegraph/widgets/build_hooks.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

class QCheckBox;

namespace nodegraph {

class NodeCheckBox : public NodeBaseWidget {
    Q_OBJECT
public:
    struct Args {
        QString text;
        bool state = false;
    };
    using Hooks = BuildHooks<NodeCheckBox, Args>;
    static Hooks& hooks();

    NodeCheckBox(QGraphicsItem* parent = nullptr, const QString& name = {},
                 const QString& label = {}, const QString& text = {}, bool state = false);

    QString type_() const override { return QStringLiteral("CheckboxNodeWidget"); }
    QVariant get_value() const override;
    QString sizeKey() const override;
    void set_value(const QVariant& value) override;

    /// The inner check box (made with the widget: the kind leaves nothing for later).
    QCheckBox* checkBox() const;

    static void defaultBuild(NodeCheckBox& widget, const Args& args);
};

} // namespace nodegraph
