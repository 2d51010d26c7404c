#pragma once
// NodeTextEdit: a multi-line plain-text input embedded in a node. Its value is the plain text,
// announced on every change of the text.
//
// Made while its node is built, it keeps its text and placeholder as plain data and makes its
// frame and QTextEdit only when they are first needed (see NodeBaseWidget), as a single-line
// input does.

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

    /// The inner QTextEdit; made now if it was left for later.
    QTextEdit* textEdit() const;

    static void defaultBuild(NodeTextEdit& widget, const Args& args);

private:
    /// The text shown, whether or not the QTextEdit is made.
    QString text() const;

    /// Text and placeholder until the QTextEdit is made.
    QString m_text;
    QString m_placeholderText;
};

} // namespace nodegraph
