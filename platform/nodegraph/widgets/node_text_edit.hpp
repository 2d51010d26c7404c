#pragma once
// NodeTextEdit: a multi-line plain-text input embedded in a node. Its value is the plain text,
// announced on every change of the text.

#include "nodegraph/widgets/build_hooks.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

class QTextEdit;

namespace nodegraph {

class NodeTextEdit : public NodeBaseWidget {
    Q_OBJECT
public:
    using Args = TextFieldArgs;
    using Hooks = BuildHooks<NodeTextEdit, Args>;
    static Hooks& hooks();

    NodeTextEdit(QGraphicsItem* parent = nullptr, const QString& name = {},
                 const QString& label = {}, const QString& text = {},
                 const QString& placeholder_text = {});

    QString type_() const override { return QStringLiteral("TextEditNodeWidget"); }
    QVariant get_value() const override;
    QString sizeKey() const override;
    void set_value(const QVariant& value) override;

    QTextEdit* textEdit() const;

    static void defaultBuild(NodeTextEdit& widget, const Args& args);
};

} // namespace nodegraph
