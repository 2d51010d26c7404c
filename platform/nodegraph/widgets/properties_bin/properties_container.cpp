/*
 * Lays out labelled property widgets in a two-column grid and remembers them by name. The
 * constructor and add_widget only forward to the hooks; the defaults build the grid and append a
 * row to it. The two hooks meet in the container's grid pointer and widget list, so init has to
 * run before a widget is added.
 */
#include "nodegraph/widgets/properties_bin/properties_container.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "nodegraph/widgets/properties_bin/property_widgets.hpp"

namespace nodegraph {

PropertiesContainer::Hooks& PropertiesContainer::hooks()
{
    static Hooks instance{
        decltype(Hooks::init)(&PropertiesContainer::defaultInit),
        decltype(Hooks::addWidget)(&PropertiesContainer::defaultAddWidget),
    };
    return instance;
}

PropertiesContainer::PropertiesContainer(QWidget* parent)
    : QWidget(parent)
{
    hooks().init(*this);
}

void PropertiesContainer::add_widget(const QString& name, PropertyWidget* widget,
                                     const QVariant& value, const std::optional<QString>& label,
                                     const std::optional<QString>& tooltip)
{
    hooks().addWidget(*this, name, widget, value, label, tooltip);
}

PropertyWidget* PropertiesContainer::get_widget(const QString& name) const
{
    for (const auto& [key, widget] : m_widgets) {
        if (key == name) {
            return widget;
        }
    }
    return nullptr;
}

void PropertiesContainer::recordWidget(const QString& name, PropertyWidget* widget)
{
    // A repeated name takes over the existing entry, so its place in the order is kept and
    // get_widget finds the newer widget.
    for (auto& entry : m_widgets) {
        if (entry.first == name) {
            entry.second = widget;
            return;
        }
    }
    m_widgets.append({name, widget});
}

void PropertiesContainer::defaultInit(PropertiesContainer& container)
{
    auto* grid = new QGridLayout();
    // Spare width goes to the editing widgets; captions keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    auto* outer = new QVBoxLayout(&container);
    outer->setAlignment(Qt::AlignTop);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addLayout(grid);
    // defaultAddWidget uses this pointer unchecked, so a replacement init must set a grid too if
    // the default adder stays in use.
    container.setGrid(grid);
}

void PropertiesContainer::defaultAddWidget(PropertiesContainer& container, const QString& name,
                                           PropertyWidget* widget, const QVariant& value,
                                           const std::optional<QString>& label,
                                           const std::optional<QString>& tooltip)
{
    const QString text = label.value_or(name);
    // The tooltip leads with the property's real name, since the caption may be a reworded label:
    // "color" is followed by "Node base color." on the next line. A missing or empty tooltip
    // leaves the name alone.
    const QString tip = tooltip && !tooltip->isEmpty()
        ? QStringLiteral("%1\n%2").arg(name, *tooltip)
        : name;
    widget->setToolTip(tip);
    widget->set_value(value);
    QGridLayout* grid = container.grid();
    // Taking the row count as the new index puts each property below those already placed.
    const int row = grid->rowCount();
    auto* caption = new QLabel(text);
    caption->setToolTip(tip);
    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter;
    // A text box is several lines high, so its caption lines up with the top instead of the
    // middle.
    if (qobject_cast<PropTextEdit*>(widget)) {
        align = Qt::AlignRight | Qt::AlignTop;
    }
    grid->addWidget(caption, row, 0, align);
    grid->addWidget(widget, row, 1);
    // Without this record the editor would not find the widget, and would hide a tab holding only
    // unrecorded ones.
    container.recordWidget(name, widget);
}

} // namespace nodegraph
