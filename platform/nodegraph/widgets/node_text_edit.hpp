#pragma once
// NodeTextEdit: a multi-line plain-text input embedded in a node. Its value is the plain text,
// announced on every change of the text.
//
// Made while its node is built, it keeps its text and placeholder as plain data and makes its
// frame and QTextEdit only when they are first needed (see NodeBaseWidget), as a single-line
// input does, and gives them back once well out of view (release). Its QTextEdit shows at most
// kShownLimit characters and its own line breaks (it shows a carriage return or a line or
// paragraph separator as a new line); the text is kept as it is (see NodeTextField).

#include "nodegraph/widgets/build_hooks.hpp"
#include "nodegraph/widgets/node_text_field.hpp"

class QTextEdit;

namespace nodegraph {

class NodeTextEdit : public NodeTextField {
    Q_OBJECT
public:
    using Hooks = BuildHooks<NodeTextEdit, Args>;
    static Hooks& hooks();

    /// The most characters the QTextEdit is given: it lays out every one of them before it
    /// draws, all the longer in a long line.
    static constexpr qsizetype kShownLimit = 4000;

    NodeTextEdit(QGraphicsItem* parent = nullptr, const QString& name = {},
                 const QString& label = {}, const QString& text = {},
                 const QString& placeholder_text = {});

    QString type_() const override { return QStringLiteral("TextEditNodeWidget"); }
    QString sizeKey() const override;

    /// The inner QTextEdit, or null while it is not made (NodeBaseWidget::make).
    QTextEdit* textEdit() const;

    static void defaultBuild(NodeTextEdit& widget, const Args& args);

protected:
    bool givesWidgetsBack() const override { return true; }
    bool hasInner() const override;
    QString innerText() const override;
    void setInnerText(const QString& text) override;
    QString innerPlaceholder() const override;
    void setInnerPlaceholder(const QString& text) override;
    void setInnerReadOnly(bool readOnly) override;
};

} // namespace nodegraph
