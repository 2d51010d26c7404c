#pragma once
// NodeLineEdit: a single-line text input embedded in a node. Its value is the text, announced when
// editing finishes (Enter or focus loss), not on every keystroke.
//
// Made while its node is built, it keeps its text and placeholder as plain data and makes its
// frame and QLineEdit only when they are first needed (see NodeBaseWidget): a node never drawn
// in full has no Qt widgets for its inputs. Its QLineEdit shows at most kShownLimit characters
// (QLineEdit's own maximum length); a longer text is kept whole (see NodeTextField).

#include "nodegraph/widgets/build_hooks.hpp"
#include "nodegraph/widgets/node_text_field.hpp"

class QLineEdit;

namespace nodegraph {

class NodeLineEdit : public NodeTextField {
    Q_OBJECT
public:
    using Hooks = BuildHooks<NodeLineEdit, Args>;
    static Hooks& hooks();

    /// The most characters the QLineEdit is given: QLineEdit's default maximum length.
    static constexpr qsizetype kShownLimit = 32767;

    NodeLineEdit(QGraphicsItem* parent = nullptr, const QString& name = {},
                 const QString& label = {}, const QString& text = {},
                 const QString& placeholder_text = {});

    QString type_() const override { return QStringLiteral("LineEditNodeWidget"); }
    QString sizeKey() const override;

    /// The inner QLineEdit, or null while it is not made (NodeBaseWidget::make).
    QLineEdit* lineEdit() const;

    /// The text the widget's size was last fitted to (its text when built, then after each
    /// refit: NodeItem::refitWidget).
    QString fittedText() const { return m_fittedText; }
    void setFittedText(const QString& text) { m_fittedText = text; }

    static void defaultBuild(NodeLineEdit& widget, const Args& args);

protected:
    bool givesWidgetsBack() const override { return true; }
    bool hasInner() const override;
    QString innerText() const override;
    void setInnerText(const QString& text) override;
    QString innerPlaceholder() const override;
    void setInnerPlaceholder(const QString& text) override;
    void setInnerReadOnly(bool readOnly) override;

private:
    QString m_fittedText;
};

} // namespace nodegraph
