/*
 * Puts a QComboBox into a node and reads the value, its current text, straight from it. The
 * constructor makes the frame, then runs the build hook, whose default fills the list and picks
 * the start item. The other methods reach the list through comboBox() and do nothing, or return an
 * empty result, when it is null.
 */
#include "nodegraph/widgets/node_combo_box.hpp"

#include <QComboBox>
#include <QSignalBlocker>

#include "nodegraph/widgets/widget_style.hpp"

namespace nodegraph {

NodeComboBox::Hooks& NodeComboBox::hooks()
{
    static Hooks instance{HookSlot<void(NodeComboBox&, const Args&)>(&NodeComboBox::defaultBuild)};
    return instance;
}

NodeComboBox::NodeComboBox(QGraphicsItem* parent, const QString& name, const QString& label,
                           const QStringList& items, const QString& current)
    : NodeBaseWidget(parent, name, label)
{
    // The items and the choice live in the combo box: made at once, the frame first, so that a
    // build can make the combo box inside it.
    make();
    hooks().build(*this, Args{items, current});
}

QComboBox* NodeComboBox::comboBox() const
{
    return qobject_cast<QComboBox*>(get_custom_widget());
}

QString NodeComboBox::sizeKey() const
{
    const QComboBox* combo = comboBox();
    if (!combo)
        return {};
    // Holds the choice, then the items in order: A and B with B chosen add B, A, B after type and
    // label.
    QStringList parts{type_(), get_label(), combo->currentText()};
    for (int i = 0; i < combo->count(); ++i)
        parts << combo->itemText(i);
    return sizeKeyOf(parts);
}

QVariant NodeComboBox::get_value() const
{
    const QComboBox* combo = comboBox();
    return combo ? combo->currentText() : QString();
}

void NodeComboBox::set_value(const QVariant& value)
{
    QComboBox* combo = comboBox();
    if (!combo) {
        return;
    }
    const int index = combo->findText(value.toString());
    // findText gives -1 for an unknown text and the first match among duplicates.
    if (index < 0 || index == combo->currentIndex()) {
        return;
    }
    {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(index);
    }
    on_value_changed();
}

void NodeComboBox::add_items(const QStringList& items)
{
    if (QComboBox* combo = comboBox()) {
        // Filling an empty list selects its first item, which the default build's connection
        // announces.
        combo->addItems(items);
    }
}

void NodeComboBox::clear()
{
    if (QComboBox* combo = comboBox()) {
        combo->clear();
    }
}

void NodeComboBox::defaultBuild(NodeComboBox& widget, const Args& args)
{
    auto* combo = new QComboBox();
    combo->addItems(args.items);
    // An unknown text leaves the first item selected, as addItems chose it.
    if (const int index = combo->findText(args.current); index >= 0) {
        combo->setCurrentIndex(index);
    }
    widget_style::applyInput(combo);
    combo->setMinimumWidth(100);
    QObject::connect(combo, &QComboBox::currentIndexChanged, &widget,
                     &NodeBaseWidget::on_value_changed);
    widget.set_custom_widget(combo);
}

} // namespace nodegraph
