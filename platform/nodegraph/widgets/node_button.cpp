/*
 * The text lives in m_text while no push button exists and in the button once it is made; text()
 * picks the side, and get_value and sizeKey read through it. Making goes through the shared build
 * hook, and release calls keepState to bring the text back.
 */
#include "nodegraph/widgets/node_button.hpp"

#include <QPushButton>

#include "nodegraph/widgets/widget_style.hpp"

namespace nodegraph {

NodeButton::Hooks& NodeButton::hooks()
{
    static Hooks instance{HookSlot<void(NodeButton&, const Args&)>(&NodeButton::defaultBuild)};
    return instance;
}

NodeButton::NodeButton(QGraphicsItem* parent, const QString& name, const QString& label,
                       const QString& text)
    : NodeBaseWidget(parent, name, label)
    , m_text(text)
{
    // The lambda reads m_text when it runs, so an earlier set_value, or the copy keepState took,
    // reaches the new button.
    buildLater([this] { hooks().build(*this, Args{m_text}); });
}

void NodeButton::keepState()
{
    m_text = text();
}

QPushButton* NodeButton::button() const
{
    return qobject_cast<QPushButton*>(get_custom_widget());
}

QString NodeButton::text() const
{
    if (!isBuilt())
        return m_text;
    const QPushButton* push = button();
    return push ? push->text() : QString();
}

QString NodeButton::sizeKey() const
{
    // A replaced build hook may put in something other than a push button; its text cannot be
    // told, so there is no key.
    if (isBuilt() && !button())
        return {};
    return sizeKeyOf({type_(), get_label(), text()});
}

QVariant NodeButton::get_value() const
{
    return text();
}

void NodeButton::set_value(const QVariant& value)
{
    if (!isBuilt())
        m_text = value.toString();
    else if (QPushButton* push = button())
        push->setText(value.toString());
}

void NodeButton::defaultBuild(NodeButton& widget, const Args& args)
{
    auto* push = new QPushButton(args.text);
    push->setStyleSheet(widget_style::button());
    push->setCursor(Qt::PointingHandCursor);
    QObject::connect(push, &QPushButton::clicked, &widget, &NodeBaseWidget::on_value_changed);
    widget.set_custom_widget(push);
}

} // namespace nodegraph
