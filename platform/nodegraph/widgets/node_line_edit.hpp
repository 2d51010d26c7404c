#pragma once
// NodeLineEdit: a single-line text input embedded in a node. Its value is the text, announced when
// editing finishes (Enter or focus loss), not on every keystroke.
//
// Made while its node is built, it keeps its text and placeholder as plain data and makes its
// frame and QLineEdit only when they are first needed (see NodeBaseWidget): a node never drawn
// in full has no Qt widgets for its inputs.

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

    /// The inner QLineEdit; made now if it was left for later.
    QLineEdit* lineEdit() const;

    /// The text shown (the value) and the placeholder, whether or not the QLineEdit is made.
    QString text() const;
    QString placeholderText() const;
    void setPlaceholderText(const QString& text);

    /// The text the widget's size was last fitted to (its text when built, then after each
    /// refit: NodeItem::refitWidget).
    QString fittedText() const { return m_fittedText; }
    void setFittedText(const QString& text) { m_fittedText = text; }

    static void defaultBuild(NodeLineEdit& widget, const Args& args);

protected:
    bool keepsState() const override { return true; }
    void keepState() override;

private:
    /// The QLineEdit when it is made, without making it.
    QLineEdit* madeLineEdit() const;

    /// Text and placeholder while the QLineEdit is not made.
    QString m_text;
    QString m_placeholderText;
    QString m_fittedText;
};

} // namespace nodegraph
