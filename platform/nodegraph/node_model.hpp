#pragma once
// The data of one node: its standard properties (identity, look, position, state) and its
// custom properties (created by the node's class, saved in sessions, edited in the properties
// panel), each in a fixed order.
//
// Two operations are class-wide hook slots, so an adaptation can adjust every model:
// - `init` runs at the end of construction (after the defaults are in place);
// - `setProperty` is the one way a value reaches the model; the framework's own behaviour
//   (`setPropertyBuiltin`) writes a known name and raises PropertyError for an unknown one.

#include "nodegraph/constants.hpp"
#include "nodegraph/hook_slot.hpp"
#include "nodegraph/property_value.hpp"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <vector>

namespace nodegraph {

/// Raised for a property a node does not have (or already has, on creation).
class PropertyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// How the properties panel shows a custom property.
struct PropertyMeta {
    int widget_type = 0;      ///< a NodePropWidgetEnum value; 0 = hidden
    QString tooltip;          ///< empty: none
    QString tab;              ///< empty: the "Properties" tab
    QStringList items;        ///< choices of a combo box
    std::vector<double> range; ///< {min, max} of sliders and spin boxes, else empty
};

class NodeModel {
public:
    /// Told when the name or the selected flag changes to another value (a node tells its graph,
    /// which keeps both indexed).
    class Watcher {
    public:
        virtual void nameChanged(const std::string& from, const std::string& to) = 0;
        virtual void selectedChanged(bool selected) = 0;

    protected:
        ~Watcher() = default;
    };

    struct Hooks {
        HookSlot<void(NodeModel&)> init;
        HookSlot<void(NodeModel&, const QString& name, const PropertyValue& value)> setProperty;
    };
    static Hooks& hooks();

    /// Standard property names in their stored order.
    static const QStringList& standardNames();

    NodeModel();
    void setWatcher(Watcher* watcher) { m_watcher = watcher; }

    /// Standard properties ("id", "type_", "name", "color", ...), a JSON object in stored order.
    const PropertyValue& properties() const { return m_standard; }
    /// Custom properties, a JSON object in creation order.
    const PropertyValue& custom_properties() const { return m_custom; }

    bool is_custom_property(const QString& name) const;
    bool is_standard_property(const QString& name) const;
    bool has_property(const QString& name) const;

    /// The value of a standard or custom property; null for an unknown name.
    PropertyValue get_property(const QString& name) const;

    /// Sets a property through the `setProperty` hook.
    void set_property(const QString& name, const PropertyValue& value);
    /// The framework's own setter: writes a known name, raises PropertyError otherwise.
    void setPropertyBuiltin(const QString& name, const PropertyValue& value);

    /// Adds a custom property; raises PropertyError when the name is taken (standard or custom).
    void add_property(const QString& name, const PropertyValue& value, const PropertyMeta& meta = {});
    /// Removes a custom property (no-op when absent).
    void remove_property(const QString& name);

    /// Panel data of a custom property; default meta for standard and unknown names.
    PropertyMeta meta(const QString& name) const;
    QString get_tab_name(const QString& name) const;
    int get_widget_type(const QString& name) const;

    // Typed views of the standard properties.
    /// Kept beside the stored value: asked for every node at a time (a script listing the graph).
    const QString& id() const { return m_id; }
    QString type_() const;
    QString name() const;
    /// The name as UTF-8 text, without a conversion.
    const std::string& nameUtf8() const { return m_nameText; }
    QPointF pos() const;
    bool selected() const;
    bool disabled() const;
    bool visible() const;
    Rgba text_color() const;

private:
    /// Keeps the copies below in step with a standard property just written.
    void noteStandard(const std::string& key, const PropertyValue& value);

    PropertyValue m_standard;
    // Copies of standard properties read without a look-up: two that a graph keeps indexed, and
    // the id.
    QString m_id;
    std::string m_nameText;
    bool m_selected = false;
    Watcher* m_watcher = nullptr;
    PropertyValue m_custom;
    std::vector<std::pair<QString, PropertyMeta>> m_meta;
};

} // namespace nodegraph
