#pragma once
// NodeButton: a push button embedded in a node. A click announces the widget's value (the
// button's text) through `value_changed`.
//
// Made while its node is built, it keeps its text as plain data and makes its frame and push
// button only when they are first needed (see NodeBaseWidget), as a single-line input does: a
// node never drawn in full has no Qt widgets for its buttons.

#include "nodegraph/widgets/build_hooks.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

class QPushButton;

namespace nodegraph {

class NodeButton : public NodeBaseWidget {
    Q_OBJECT
public:
    struct Args {
        QString text;
    };
    using Hooks = BuildHooks<NodeButton, Args>;
    static Hooks& hooks();

    NodeButton(QGraphicsItem* parent = nullptr, const QString& name = {},
               const QString& label = {}, const QString& text = {});

    QString type_() const override { return QStringLiteral("ButtonNodeWidget"); }
    /// The button's text.
    QVariant get_value() const override;
    QString sizeKey() const override;
    /// Sets the button's text.
    void set_value(const QVariant& value) override;

    /// The inner push button (the framework's `_button`), or null while it is not made
    /// (NodeBaseWidget::make).
    QPushButton* button() const;
    /// The text the button shows, whether or not it is made.
    QString text() const;

    static void defaultBuild(NodeButton& widget, const Args& args);

protected:
    bool givesWidgetsBack() const override { return true; }
    void keepState() override;

private:
    /// The text while the push button is not made.
    QString m_text;
};

} // namespace nodegraph
