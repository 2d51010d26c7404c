#pragma once
// NodeLineEdit: a single-line text input embedded in a node. Its value is the text, announced when
// editing finishes (Enter or focus loss), not on every keystroke.

#include "nodegraph/widgets/build_hooks.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

class QLineEdit;

namespace nodegraph {

class NodeLineEdit : public NodeBaseWidget {
    Q_OBJECT
public:
    using Args = TextFieldArgs;
    using Hooks = BuildHooks<NodeLineEdit, Args>;
    static Hooks& hooks();

    NodeLineEdit(QGraphicsItem* parent = nullptr, const QString& name = {},
                 const QString& label = {}, const QString& text = {},
                 const QString& placeholder_text = {});

    QString type_() const override { return QStringLiteral("LineEditNodeWidget"); }
    QVariant get_value() const override;
    QString sizeKey() const override;
    void set_value(const QVariant& value) override;

    QLineEdit* lineEdit() const;

    /// The text the widget's size was last fitted to (its text when built, then after each
    /// refit: NodeItem::refitWidget).
    QString fittedText() const { return m_fittedText; }
    void setFittedText(const QString& text) { m_fittedText = text; }

    static void defaultBuild(NodeLineEdit& widget, const Args& args);

private:
    QString m_fittedText;
};

} // namespace nodegraph
