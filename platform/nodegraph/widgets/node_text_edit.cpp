#include "nodegraph/widgets/node_text_edit.hpp"

#include <QSignalBlocker>
#include <QTextEdit>

#include "nodegraph/widgets/widget_style.hpp"

namespace nodegraph {

NodeTextEdit::Hooks& NodeTextEdit::hooks()
{
    static Hooks instance{HookSlot<void(NodeTextEdit&, const Args&)>(&NodeTextEdit::defaultBuild)};
    return instance;
}

NodeTextEdit::NodeTextEdit(QGraphicsItem* parent, const QString& name, const QString& label,
                           const QString& text, const QString& placeholder_text)
    : NodeBaseWidget(parent, name, label)
    , m_text(text)
    , m_placeholderText(placeholder_text)
{
    if (canBuildLater()) {
        buildLater([this] { hooks().build(*this, Args{m_text, m_placeholderText}); });
        return;
    }
    hooks().build(*this, Args{text, placeholder_text});
}

QTextEdit* NodeTextEdit::textEdit() const
{
    return qobject_cast<QTextEdit*>(get_custom_widget());
}

QString NodeTextEdit::text() const
{
    if (!isBuilt())
        return m_text;
    const QTextEdit* edit = textEdit();
    return edit ? edit->toPlainText() : QString();
}

QString NodeTextEdit::sizeKey() const
{
    if (isBuilt() && !textEdit())
        return {};
    // A text box's size does not follow its text: one scrolls inside it.
    return sizeKeyOf({type_(), get_label()});
}

QVariant NodeTextEdit::get_value() const
{
    return text();
}

void NodeTextEdit::set_value(const QVariant& value)
{
    const QString text = value.toString();
    if (setKeptValue(m_text, text))
        return;
    QTextEdit* edit = textEdit();
    if (!edit || edit->toPlainText() == text) {
        return;
    }
    {
        const QSignalBlocker blocker(edit);
        edit->setPlainText(text);
    }
    on_value_changed();
}

void NodeTextEdit::defaultBuild(NodeTextEdit& widget, const Args& args)
{
    auto* edit = new QTextEdit();
    edit->setAcceptRichText(false);
    edit->setPlainText(args.text);
    edit->setPlaceholderText(args.placeholderText);
    widget_style::applyInput(edit);
    edit->setMinimumSize(160, 60);
    QObject::connect(edit, &QTextEdit::textChanged, &widget, &NodeBaseWidget::on_value_changed);
    widget.set_custom_widget(edit);
}

} // namespace nodegraph
