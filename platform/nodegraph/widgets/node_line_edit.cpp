#include "nodegraph/widgets/node_line_edit.hpp"

#include <QLineEdit>

#include "nodegraph/widgets/widget_style.hpp"

namespace nodegraph {

NodeLineEdit::Hooks& NodeLineEdit::hooks()
{
    static Hooks instance{HookSlot<void(NodeLineEdit&, const Args&)>(&NodeLineEdit::defaultBuild)};
    return instance;
}

NodeLineEdit::NodeLineEdit(QGraphicsItem* parent, const QString& name, const QString& label,
                           const QString& text, const QString& placeholder_text)
    : NodeBaseWidget(parent, name, label)
{
    hooks().build(*this, Args{text, placeholder_text});
    if (const QLineEdit* edit = lineEdit())
        m_fittedText = edit->text();
}

QLineEdit* NodeLineEdit::lineEdit() const
{
    return qobject_cast<QLineEdit*>(get_custom_widget());
}

QString NodeLineEdit::sizeKey() const
{
    const QLineEdit* edit = lineEdit();
    return edit ? sizeKeyOf({type_(), get_label(), edit->text(), edit->placeholderText()}) : QString();
}

QVariant NodeLineEdit::get_value() const
{
    const QLineEdit* edit = lineEdit();
    return edit ? QVariant(edit->text()) : QVariant(QString());
}

void NodeLineEdit::set_value(const QVariant& value)
{
    QLineEdit* edit = lineEdit();
    const QString text = value.toString();
    if (!edit || edit->text() == text) {
        return;
    }
    edit->setText(text);
    on_value_changed();
}

void NodeLineEdit::defaultBuild(NodeLineEdit& widget, const Args& args)
{
    auto* edit = new QLineEdit();
    edit->setText(args.text);
    edit->setPlaceholderText(args.placeholderText);
    widget_style::applyInput(edit);
    edit->setAlignment(Qt::AlignCenter);
    edit->setMinimumWidth(120);
    QObject::connect(edit, &QLineEdit::editingFinished, &widget, &NodeBaseWidget::on_value_changed);
    widget.set_custom_widget(edit);
}

} // namespace nodegraph
