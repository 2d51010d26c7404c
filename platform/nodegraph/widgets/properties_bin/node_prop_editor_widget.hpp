#pragma once
// NodePropEditorWidget: the editor of one node in the properties panel: the node's name and type
// above a tab widget. The framework's own tabs are the node's property tabs (in the order their
// first property appears; properties without a tab go to "Properties"), "Node" (colours,
// disabled state, id) and "Ports" (connections, when the node has ports); empty tabs are hidden.
//
// The tabs are built by `_read_node` through a class-wide hook slot (`hooks().readNode`) while the
// editor is being constructed, so an adaptation can lay them out differently and fall back on the
// framework's reader. Edits are announced with `property_changed(node id, name, value)`.

#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>

#include "nodegraph/hook_slot.hpp"

class QLabel;
class QLineEdit;
class QTabWidget;

namespace nodegraph {

class BaseNode;
class PortConnectionsContainer;
class PropertiesContainer;
class PropertyWidget;

class NodePropEditorWidget : public QWidget {
    Q_OBJECT
public:
    using NamedTab = QPair<QString, PropertiesContainer*>;

    struct Hooks {
        /// Fills the editor's tabs for the node; returns the "Ports" tab it made, or null.
        HookSlot<PortConnectionsContainer*(NodePropEditorWidget&, BaseNode&)> readNode;
    };
    static Hooks& hooks();

    NodePropEditorWidget(BaseNode& node, QWidget* parent = nullptr);

    QString nodeId() const { return m_nodeId; }

    /// Adds a tab holding a new properties container and returns the container.
    PropertiesContainer* add_tab(const QString& name);
    QTabWidget* tabWidget() const { return m_tab; }
    /// Containers by tab name, in the order the tabs were added.
    const QList<NamedTab>& tabWindows() const { return m_tabWindows; }
    PropertiesContainer* tabWindow(const QString& name) const;
    /// The label showing the node's type.
    QLabel* typeLabel() const { return m_typeLabel; }
    /// The editing widget of a property, on whichever tab, or null.
    PropertyWidget* get_widget(const QString& name) const;
    /// Shows a value the model now holds, without announcing it.
    void update_property(const QString& name, const QVariant& value);

    /// The framework's own tab reader.
    static PortConnectionsContainer* defaultReadNode(NodePropEditorWidget& editor, BaseNode& node);

public Q_SLOTS:
    /// Passes an edit of a property widget on as property_changed.
    void onPropertyChanged(const QString& name, const QVariant& value);

Q_SIGNALS:
    void property_changed(const QString& nodeId, const QString& name, const QVariant& value);

private:
    QString m_nodeId;
    QLineEdit* m_nameEdit;
    QLabel* m_typeLabel;
    QTabWidget* m_tab;
    QList<NamedTab> m_tabWindows;
};

} // namespace nodegraph
