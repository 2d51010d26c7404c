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
{
    hooks().build(*this, Args{text});
}

QPushButton* NodeButton::button() const
{
    return qobject_cast<QPushButton*>(get_custom_widget());
}

QString NodeButton::sizeKey() const
{
    const QPushButton* push = button();
    return push ? sizeKeyOf({type_(), get_label(), push->text()}) : QString();
}

QVariant NodeButton::get_value() const
{
    const QPushButton* push = button();
    return push ? push->text() : QString();
}

void NodeButton::set_value(const QVariant& value)
{
    if (QPushButton* push = button()) {
        push->setText(value.toString());
    }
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
