/*
 * Puts a QCheckBox into a node and reads the value straight from it. The constructor makes the
 * frame, then runs the build hook; get_value, set_value and sizeKey reach the box through
 * checkBox() and cope with null.
 */
#include "nodegraph/widgets/node_check_box.hpp"

#include <QCheckBox>
#include <QSignalBlocker>

#include "nodegraph/widgets/widget_style.hpp"

namespace nodegraph {

NodeCheckBox::Hooks& NodeCheckBox::hooks()
{
    static Hooks instance{HookSlot<void(NodeCheckBox&, const Args&)>(&NodeCheckBox::defaultBuild)};
    return instance;
}

NodeCheckBox::NodeCheckBox(QGraphicsItem* parent, const QString& name, const QString& label,
                           const QString& text, bool state)
    : NodeBaseWidget(parent, name, label)
{
    // The state lives in the check box: made at once, the frame first, so that a build can make the
    // check box inside it.
    make();
    hooks().build(*this, Args{text, state});
}

QCheckBox* NodeCheckBox::checkBox() const
{
    return qobject_cast<QCheckBox*>(get_custom_widget());
}

QString NodeCheckBox::sizeKey() const
{
    const QCheckBox* check = checkBox();
    // The check state is left out, so toggling the box keeps the key.
    return check ? sizeKeyOf({type_(), get_label(), check->text()}) : QString();
}

QVariant NodeCheckBox::get_value() const
{
    const QCheckBox* box = checkBox();
    return box ? box->isChecked() : false;
}

void NodeCheckBox::set_value(const QVariant& value)
{
    QCheckBox* box = checkBox();
    const bool checked = value.toBool();
    if (!box || box->isChecked() == checked) {
        return;
    }
    {
        // The default build wires stateChanged to on_value_changed; unblocked, setChecked would
        // announce the change once and the call below a second time.
        const QSignalBlocker blocker(box);
        box->setChecked(checked);
    }
    on_value_changed();
}

void NodeCheckBox::defaultBuild(NodeCheckBox& widget, const Args& args)
{
    auto* box = new QCheckBox(args.text);
    // Set before the connect below, so a box that starts checked announces nothing.
    box->setChecked(args.state);
    widget_style::applyInput(box);
    QObject::connect(box, &QCheckBox::stateChanged, &widget, &NodeBaseWidget::on_value_changed);
    widget.set_custom_widget(box);
}

} // namespace nodegraph
