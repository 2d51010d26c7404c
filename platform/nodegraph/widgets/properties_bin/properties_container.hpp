#pragma once
// PropertiesContainer: one tab of the node property editor, a grid of labelled editing widgets.
//
// Construction and `add_widget` run through class-wide hook slots, so an adaptation can change
// the grid and the way a row is placed. The container keeps the widgets it holds by name, in the
// order they were added (`get_all_widgets`).

#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <optional>

#include "nodegraph/hook_slot.hpp"

class QGridLayout;

namespace nodegraph {

class PropertyWidget;

class PropertiesContainer : public QWidget {
    Q_OBJECT
public:
    using NamedWidget = QPair<QString, PropertyWidget*>;

    struct Hooks {
        /// Builds the container's layout (a grid at least); runs in the constructor.
        HookSlot<void(PropertiesContainer&)> init;
        /// Places one property: its label (none: the name) and tooltip (none: no tooltip).
        HookSlot<void(PropertiesContainer&, const QString& name, PropertyWidget* widget,
                      const QVariant& value, const std::optional<QString>& label,
                      const std::optional<QString>& tooltip)>
            addWidget;
    };
    static Hooks& hooks();

    explicit PropertiesContainer(QWidget* parent = nullptr);

    void add_widget(const QString& name, PropertyWidget* widget, const QVariant& value,
                    const std::optional<QString>& label = std::nullopt,
                    const std::optional<QString>& tooltip = std::nullopt);
    /// Widgets by name, in the order added.
    const QList<NamedWidget>& get_all_widgets() const { return m_widgets; }
    PropertyWidget* get_widget(const QString& name) const;

    QGridLayout* grid() const { return m_grid; }
    void setGrid(QGridLayout* grid) { m_grid = grid; }
    /// Records `widget` under `name`, replacing an earlier one of that name.
    void recordWidget(const QString& name, PropertyWidget* widget);

    static void defaultInit(PropertiesContainer& container);
    static void defaultAddWidget(PropertiesContainer& container, const QString& name,
                                 PropertyWidget* widget, const QVariant& value,
                                 const std::optional<QString>& label,
                                 const std::optional<QString>& tooltip);

private:
    QGridLayout* m_grid = nullptr;
    QList<NamedWidget> m_widgets;
};

} // namespace nodegraph
