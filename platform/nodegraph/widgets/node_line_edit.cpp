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
    , m_text(text)
    , m_placeholderText(placeholder_text)
    , m_fittedText(text)
{
    const bool now = !canBuildLater();
    buildLater([this] { hooks().build(*this, Args{m_text, m_placeholderText}); });
    if (const QLineEdit* edit = now ? lineEdit() : nullptr)
        m_fittedText = edit->text();
}

void NodeLineEdit::keepState()
{
    m_text = text();
    m_placeholderText = placeholderText();
}

QLineEdit* NodeLineEdit::lineEdit() const
{
    return qobject_cast<QLineEdit*>(get_custom_widget());
}

QLineEdit* NodeLineEdit::madeLineEdit() const
{
    return isBuilt() ? lineEdit() : nullptr;
}

QString NodeLineEdit::text() const
{
    if (!isBuilt())
        return m_text;
    const QLineEdit* edit = lineEdit();
    return edit ? edit->text() : QString();
}

QString NodeLineEdit::placeholderText() const
{
    if (!isBuilt())
        return m_placeholderText;
    const QLineEdit* edit = lineEdit();
    return edit ? edit->placeholderText() : QString();
}

void NodeLineEdit::setPlaceholderText(const QString& text)
{
    if (QLineEdit* edit = madeLineEdit())
        edit->setPlaceholderText(text);
    else if (!isBuilt())
        m_placeholderText = text;
}

QString NodeLineEdit::sizeKey() const
{
    if (isBuilt() && !lineEdit())
        return {};
    return sizeKeyOf({type_(), get_label(), text(), placeholderText()});
}

QVariant NodeLineEdit::get_value() const
{
    return QVariant(text());
}

void NodeLineEdit::set_value(const QVariant& value)
{
    const QString text = value.toString();
    if (setKeptValue(m_text, text))
        return;
    QLineEdit* edit = lineEdit();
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
