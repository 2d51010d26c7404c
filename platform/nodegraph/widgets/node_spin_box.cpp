/*
 * Puts a QSpinBox or a QDoubleSpinBox into a node and reads the number straight from it. The
 * constructor makes the frame, then runs the build hook, whose default picks the kind from
 * isDouble. Later calls find the kind again by casting the inner widget, so no separate flag has
 * to match it.
 */
#include "nodegraph/widgets/node_spin_box.hpp"

#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSpinBox>

#include "nodegraph/widgets/widget_style.hpp"

namespace nodegraph {

NodeSpinBox::Hooks& NodeSpinBox::hooks()
{
    static Hooks instance{HookSlot<void(NodeSpinBox&, const Args&)>(&NodeSpinBox::defaultBuild)};
    return instance;
}

NodeSpinBox::NodeSpinBox(QGraphicsItem* parent, const QString& name, const QString& label,
                         double value, double min_value, double max_value, bool is_double)
    : NodeBaseWidget(parent, name, label)
{
    // The number lives in the spin box: made at once, the frame first, so that a build can make the
    // spin box inside it.
    make();
    hooks().build(*this, Args{value, min_value, max_value, is_double});
}

QAbstractSpinBox* NodeSpinBox::spinBox() const
{
    return qobject_cast<QAbstractSpinBox*>(get_custom_widget());
}

QString NodeSpinBox::sizeKey() const
{
    const QAbstractSpinBox* box = spinBox();
    if (!box)
        return {};
    QStringList parts{type_(), get_label(), box->text()};
    // Qt works out a spin box's size hint from its limits, so they join the key and not just the
    // number shown.
    if (const auto* spin = qobject_cast<const QDoubleSpinBox*>(box))
        parts << QString::number(spin->minimum()) << QString::number(spin->maximum()) << QString::number(spin->decimals());
    else if (const auto* spin = qobject_cast<const QSpinBox*>(box))
        parts << QString::number(spin->minimum()) << QString::number(spin->maximum());
    return sizeKeyOf(parts);
}

QVariant NodeSpinBox::get_value() const
{
    if (auto* box = qobject_cast<QDoubleSpinBox*>(get_custom_widget())) {
        return box->value();
    }
    if (auto* box = qobject_cast<QSpinBox*>(get_custom_widget())) {
        return box->value();
    }
    // With no inner widget, or one of neither kind, the value is an invalid QVariant.
    return {};
}

void NodeSpinBox::set_value(const QVariant& value)
{
    QWidget* inner = get_custom_widget();
    if (!inner) {
        return;
    }
    // The box may clamp or round what it is given, so the values before and after are compared,
    // not the argument. With a range of 0 to 100 and a value of 100, setting 250 leaves 100 and
    // announces nothing.
    const QVariant before = get_value();
    {
        // One announcement per change, whatever the inner box's signal is wired to.
        const QSignalBlocker blocker(inner);
        if (auto* box = qobject_cast<QDoubleSpinBox*>(inner)) {
            box->setValue(value.toDouble());
        } else if (auto* box = qobject_cast<QSpinBox*>(inner)) {
            box->setValue(value.toInt());
        }
    }
    if (get_value() != before) {
        on_value_changed();
    }
}

void NodeSpinBox::defaultBuild(NodeSpinBox& widget, const Args& args)
{
    QAbstractSpinBox* box = nullptr;
    if (args.isDouble) {
        auto* spin = new QDoubleSpinBox();
        // The range goes first, as setValue clamps to the current one: 150 for a range of 0 to 200
        // would become 99.99 under Qt's default maximum.
        spin->setRange(args.minValue, args.maxValue);
        spin->setValue(args.value);
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, &widget,
                         &NodeBaseWidget::on_value_changed);
        box = spin;
    } else {
        auto* spin = new QSpinBox();
        // The casts drop fractions: 7.9 starts as 7.
        spin->setRange(static_cast<int>(args.minValue), static_cast<int>(args.maxValue));
        spin->setValue(static_cast<int>(args.value));
        QObject::connect(spin, &QSpinBox::valueChanged, &widget, &NodeBaseWidget::on_value_changed);
        box = spin;
    }
    widget_style::applyInput(box);
    box->setAlignment(Qt::AlignCenter);
    box->setMinimumWidth(80);
    widget.set_custom_widget(box);
}

} // namespace nodegraph
