#pragma once
// The base of every node class.
//
// A node type is registered with the graph's NodeFactory by its type string
// `identifier + "." + className`; the factory makes nodes with no arguments. A node class passes
// its NodeType to this constructor and builds its ports, widgets and custom properties in its own
// constructor. The node's view (if views are installed) exists from construction on.
//
// Overridable behaviour:
// - `set_property` / `get_property` (virtual): subclasses may answer extra names; embedded
//   widgets, the properties panel, scripts and undo/redo all write through the model, and
// - `onPropertyChanged` is the node's one reaction to a property that changed, whatever the
//   source (see there);
// - hooks of the node class: `update_model` (before the model is read or saved),
//   `on_input_connected` (after a pipe into an input was recorded) and `on_input_disconnected`
//   (after it was removed; `out` may be null).
// Class-wide hook slots (adaptations replace them; the framework's own calls go through them):
// `init` (end of construction), `addTextInput`, `setInfo`, `info`.
//
// Edits made on a node that is on a graph are undoable and notify the graph's signals; edits
// made before the node joins a graph (in constructors) are plain.

#include "nodegraph/hook_slot.hpp"
#include "nodegraph/node_model.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view_interface.hpp"

#include <QPointF>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace nodegraph {

class NodeGraph;

/// Identity of a node class.
struct NodeType {
    QString identifier;       ///< e.g. "basic.variable"
    QString NODE_NAME;        ///< default display name
    QString className;        ///< last part of the type string
    /// The class's own documentation as written (empty when it has none); information panels
    /// show it cleaned of its indentation.
    QString description = {};
    /// `identifier + "." + className`.
    QString type() const { return identifier + QLatin1Char('.') + className; }
};

/// The framework's default identifier and display name for node classes that keep them.
inline const QString DefaultNodeIdentifier = QStringLiteral("nodegraph.nodes");
inline const QString DefaultNodeName = QStringLiteral("Node");

/// Arguments of add_text_input.
struct TextInputArgs {
    QString name;
    QString label;
    QString text;
    QString placeholder_text;
    QString tooltip;
    QString tab;
    QString type; ///< kind of input; the framework's own add_text_input makes a single line
};

class BaseNode : private NodeModel::Watcher {
public:
    struct Hooks {
        HookSlot<void(BaseNode&)> init;
        HookSlot<NodeBaseWidget*(BaseNode&, const TextInputArgs&)> addTextInput;
        HookSlot<void(BaseNode&, const QString& info)> setInfo;
        HookSlot<QString(const BaseNode&)> info;
    };
    static Hooks& hooks();

    explicit BaseNode(NodeType type, NodeViewKind viewKind = NodeViewKind::Node);
    virtual ~BaseNode();
    BaseNode(const BaseNode&) = delete;
    BaseNode& operator=(const BaseNode&) = delete;

    // --- identity -------------------------------------------------------------------------
    const NodeType& nodeType() const { return m_type; }
    QString type_() const { return m_type.type(); }
    QString identifier() const { return m_type.identifier; }
    QString NODE_NAME() const { return m_type.NODE_NAME; }
    /// Unique text id; kept by save/load.
    QString id() const;
    QString name() const;
    void set_name(const QString& name);

    NodeGraph* graph() const { return m_graph; }
    NodeModel& model() { return m_model; }
    const NodeModel& model() const { return m_model; }
    /// The node's graphics item, or null without views.
    NodeItem* view() const;
    NodeView* nodeView() const { return m_view.get(); }

    // --- position and state -----------------------------------------------------------------
    /// Top-left corner in scene coordinates.
    QPointF pos() const;
    void set_pos(double x, double y);
    bool selected() const;
    void set_selected(bool selected = true);
    bool disabled() const;
    void set_disabled(bool disabled = true);
    void set_color(int r, int g, int b);
    void set_icon(const QString& path);
    QString icon() const;

    // --- ports ------------------------------------------------------------------------------
    Port* add_input(const QString& name, bool multi_input = false, bool display_name = true,
                    bool locked = false, PortPainter painter = {});
    Port* add_output(const QString& name, bool multi_output = true, bool display_name = true,
                     bool locked = false, PortPainter painter = {});
    std::vector<Port*> input_ports() const;
    std::vector<Port*> output_ports() const;
    /// Name -> port, in display order.
    std::vector<std::pair<QString, Port*>> inputs() const;
    std::vector<std::pair<QString, Port*>> outputs() const;
    Port* get_input(const QString& name) const;
    Port* get_output(const QString& name) const;
    Port* get_input(int index) const;
    Port* get_output(int index) const;
    /// Names under which earlier versions of a node type stored some of its inputs (stored name
    /// -> the input's name now), so that sessions written then still connect and fill them.
    void setFormerInputNames(std::map<QString, QString> names);
    /// The input a session stored under `name`: the port of that name, else the one it was
    /// renamed to; null when neither exists.
    Port* storedInput(const QString& name) const;
    /// The property a session stored under `name`: `name` itself unless the node lacks it and it
    /// is the field of a renamed input.
    QString storedPropertyName(const QString& name) const;
    /// Remove a port and its pipes; raise std::logic_error unless port deletion is allowed.
    void delete_input(const QString& name);
    void delete_output(const QString& name);
    void set_port_deletion_allowed(bool allowed = true);
    bool port_deletion_allowed() const;

    // --- embedded widgets -------------------------------------------------------------------
    /// Through the `addTextInput` hook; the framework's own makes a line edit plus a custom
    /// property of the same name holding its text.
    NodeBaseWidget* add_text_input(const QString& name, const QString& label = {}, const QString& text = {},
                                   const QString& placeholder_text = {}, const QString& tooltip = {},
                                   const QString& tab = {}, const QString& type = {});
    /// The framework's own add_text_input (ignores `type`).
    NodeBaseWidget* addTextInputBuiltin(const TextInputArgs& args);
    /// A button; its value_changed fires on click. No property is made.
    NodeBaseWidget* add_button(const QString& name, const QString& label = {}, const QString& text = {},
                               const QString& tooltip = {});
    /// Any other embedded widget kind, with a custom property of its name (except buttons).
    NodeBaseWidget* addEmbeddedWidget(const EmbeddedWidgetSpec& spec, int widgetType, const QString& tab = {});
    NodeBaseWidget* get_widget(const QString& name) const;
    /// Names of the embedded widgets in stacking order.
    QStringList widgets() const;

    // --- properties -------------------------------------------------------------------------
    /// New custom property; raises PropertyError when the name exists.
    void create_property(const QString& name, const PropertyValue& value = nullptr, int widget_type = 0,
                         const QString& widget_tooltip = {}, const QString& tab = {},
                         const QStringList& items = {}, const std::vector<double>& range = {});
    /// Sets a standard or custom property: no-op when unchanged; undoable on a graph; updates
    /// the view and emits the graph's property_changed.
    virtual void set_property(const QString& name, const PropertyValue& value, bool push_undo = true);
    /// Null for an unknown name.
    virtual PropertyValue get_property(const QString& name) const;
    bool has_property(const QString& name) const { return m_model.has_property(name); }

    /// The node's information text (custom property "info"), through the hooks.
    void set_info(const QString& info = {});
    QString info() const;

    // --- node class hooks -------------------------------------------------------------------
    /// A property now holds `value` (model and view are updated): the node's widget, the
    /// properties panel, a script, undo and redo, and stored data arriving (load, paste; the node
    /// is then not on a graph yet) all end here. Edits a node makes to its properties in reply
    /// belong to the change that caused them: they record no undo step of their own (undo and
    /// redo replay the change, and with it the reply). The default does nothing.
    virtual void onPropertyChanged(const QString& name, const PropertyValue& value);
    virtual void update_model();
    virtual void on_input_connected(Port* in, Port* out);
    virtual void on_input_disconnected(Port* in, Port* out);
    /// Called by session decoding once a node's stored ports and properties are in, before it
    /// joins a graph: a class raises (any std::exception) for stored state it cannot take, and
    /// the load or paste then fails with a SessionError naming the node. Accepts all by default.
    virtual void checkRestoredState() const {}

    // --- code of the node's own on the stack ------------------------------------------------
    /// Held by code of the node that may let events through while it runs (a run of its
    /// function): a node taken out of its graph meanwhile (deleted, the graph cleared or replaced
    /// by a load, its creation undone) and then dropped is destroyed only after the last hold has
    /// ended, in a later turn of the event loop, so that the run and the handler that started it
    /// (a button's click) return to a whole node. The holder finds it out of its graph.
    class KeepAlive {
    public:
        explicit KeepAlive(BaseNode& node);
        ~KeepAlive();
        KeepAlive(const KeepAlive&) = delete;
        KeepAlive& operator=(const KeepAlive&) = delete;

    private:
        BaseNode& m_node;
    };

    /// Destroys a node that has left its graph, at once, or when its last KeepAlive has ended.
    static void dispose(std::unique_ptr<BaseNode> node);

    // --- framework internals (graph, commands, sessions) ------------------------------------
    void attachToGraph(NodeGraph* graph, const QString& id);
    /// Writes a property to the model and the view, then lets the node react (onPropertyChanged);
    /// used by undo commands and loads.
    void applyProperty(const QString& name, const PropertyValue& value);
    /// The two halves of applyProperty: write model and view; run the node's reaction.
    void storeProperty(const QString& name, const PropertyValue& value);
    void reactToProperty(const QString& name);
    /// Re-adds a port removed by delete_input/delete_output (undo) at its old index.
    Port* restorePort(int portType, const PortSpec& spec, std::size_t index);
    std::unique_ptr<Port> detachPort(Port* port);

private:
    // The model's name and selected flag changed: the graph keeps both indexed.
    void nameChanged(const std::string& from, const std::string& to) override;
    void selectedChanged(bool selected) override;

    Port* addPort(int portType, PortSpec spec);
    void deletePort(int portType, const QString& name);

    NodeType m_type;
    NodeModel m_model;
    NodeGraph* m_graph = nullptr;
    std::unique_ptr<NodeView> m_view;
    std::vector<std::unique_ptr<Port>> m_inputs;
    std::vector<std::unique_ptr<Port>> m_outputs;
    std::map<QString, QString> m_formerInputNames;
    int m_keptAlive = 0;          ///< KeepAlive holds now on the stack
    bool m_disposeWhenFree = false;  ///< dropped while held: destroyed when the last hold ends
};

} // namespace nodegraph
