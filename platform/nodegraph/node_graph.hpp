#pragma once
// The node graph: owns the nodes, their connections, the selection, the undo stack, the node
// factory, the context menus and (when views are installed) the canvas viewer.
//
// Order and identity: nodes keep the order in which they joined the graph (`all_nodes`, session
// "nodes"); ids are unique texts, kept by save/load, fresh for pasted nodes.
//
// Signals are synchronous and delivered in order of connection, inside the call that caused
// them; the view is updated before any signal is sent.
//   node_created(node)          a node was created or pasted, or loaded (custom properties set)
//   nodes_deleted(ids)          nodes left the graph, also on undo of a creation / redo of a delete
//   node_selected(node)         the user clicked a node
//   node_selection_changed(selected, deselected)
//   node_double_clicked(node)
//   port_connected(in, out), port_disconnected(in, out)   also on undo/redo
//   property_changed(node, name, value)                   also on undo/redo
//   context_menu_prompt(menu, node)   before a canvas menu shows (node may be null)
//   session_changed(path)             after load_session; inside import_session's undo step
//   nodes_adopted(adopted)            nodes rebuilt from stored data joined (see AdoptedNodes)
//
// Undo: every edit is a QUndoCommand on `undo_stack()`; an UndoStep (or `begin_undo`/`end_undo`)
// groups edits into one entry. push_undo=false edits record nothing. The stack is clean right after a session is saved
// or loaded, so "not clean" means changes that are not in the session file.
//
// Replaceable per graph: `add_node`, `delete_node`, `delete_nodes` (graphHooks()); class-wide:
// `auto_layout_nodes` (hooks()). The framework's own calls go through them.

#include "nodegraph/base_node.hpp"
#include "nodegraph/detail/dropped_nodes.hpp"
#include "nodegraph/detail/kept_removals.hpp"
#include "nodegraph/detail/node_names.hpp"
#include "nodegraph/graph_menu.hpp"
#include "nodegraph/hook_slot.hpp"
#include "nodegraph/node_factory.hpp"
#include "nodegraph/property_value.hpp"
#include "nodegraph/signal.hpp"
#include "nodegraph/view_interface.hpp"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QUndoCommand;
class QUndoStack;
class QUndoView;
class QWidget;

namespace nodegraph {

class PropertyCommand;

/// Raised by session operations: unreadable, malformed or truncated files, write failures.
class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AddNodeOptions {
    std::optional<QPointF> pos; ///< none: the view picks a free place
    bool selected = true;
    bool push_undo = true;
    /// A node rebuilt from session data (load, import, paste): keep its stored name and state.
    bool restored = false;
};

struct AutoLayoutArgs {
    std::optional<std::vector<BaseNode*>> nodes; ///< none: all nodes
    bool down_stream = true;
    std::vector<BaseNode*> start_nodes;
};

/// Nodes rebuilt from stored data that joined the graph in one call: load, import, paste,
/// duplicate or deserialize_session. Copies and nodes whose stored id was taken get new ids;
/// `ids` maps each stored id to the id the node has on the graph, so that stored data naming
/// other nodes by id can follow. Sent once the nodes and their pipes are in, inside the adding
/// call and its undo step: edits made in reply undo and redo with the adding.
struct AdoptedNodes {
    std::vector<BaseNode*> nodes; ///< in stored order
    QHash<QString, QString> ids;  ///< stored id -> id on the graph
    bool recorded = false;        ///< the adding is on the undo stack (false for a load)
};

/// A node moved by the view: where it was before the gesture (it is already at its new place).
struct NodeMove {
    BaseNode* node = nullptr;
    QPointF from;
};

class NodeGraph : public QObject {
public:
    struct Hooks {
        HookSlot<void(NodeGraph&, const AutoLayoutArgs&)> autoLayoutNodes;
    };
    static Hooks& hooks();

    struct GraphHooks {
        HookSlot<BaseNode*(std::unique_ptr<BaseNode> node, const AddNodeOptions& options)> add_node;
        HookSlot<void(const std::vector<BaseNode*>& nodes, bool push_undo)> delete_nodes;
        HookSlot<void(BaseNode* node, bool push_undo)> delete_node;
    };
    GraphHooks& graphHooks() { return *m_graphHooks; }

    /// `parent` also parents the viewer widget until a layout takes it.
    explicit NodeGraph(QObject* parent = nullptr);
    ~NodeGraph() override;

    // --- signals --------------------------------------------------------------------------
    Signal<BaseNode*> node_created;
    Signal<const QStringList&> nodes_deleted;
    Signal<BaseNode*> node_selected;
    Signal<const std::vector<BaseNode*>&, const std::vector<BaseNode*>&> node_selection_changed;
    Signal<BaseNode*> node_double_clicked;
    Signal<Port*, Port*> port_connected;
    Signal<Port*, Port*> port_disconnected;
    Signal<BaseNode*, const QString&, const PropertyValue&> property_changed;
    Signal<NodeGraphMenu*, BaseNode*> context_menu_prompt;
    Signal<const QString&> session_changed;
    Signal<const AdoptedNodes&> nodes_adopted;

    // --- views ----------------------------------------------------------------------------
    /// The canvas viewer; null when headless.
    NodeViewer* viewer() const;
    /// The canvas widget for layouts; null when headless.
    QWidget* widget() const;
    GraphView* graphView() const { return m_view.get(); }

    // --- node types -----------------------------------------------------------------------
    NodeFactory& node_factory() { return m_factory; }
    template <typename NodeClass>
    void register_node() { m_factory.register_node<NodeClass>(); }
    void register_node(const NodeType& type, NodeCreator create) { m_factory.register_node(type, std::move(create)); }
    QStringList registered_nodes() const { return m_factory.registered_nodes(); }

    // --- nodes ----------------------------------------------------------------------------
    /// Makes a registered node and adds it (through add_node). Raises NodeCreationError.
    BaseNode* create_node(const QString& node_type, const QString& name = {}, bool selected = true,
                          std::optional<QPointF> pos = std::nullopt, bool push_undo = true);
    /// Through the per-graph hook.
    BaseNode* add_node(std::unique_ptr<BaseNode> node, const AddNodeOptions& options = {});
    void delete_node(BaseNode* node, bool push_undo = true);
    void delete_nodes(const std::vector<BaseNode*>& nodes, bool push_undo = true);
    /// Deletes the selected nodes and disconnects the selected pipes, as one undo step.
    void delete_selection();

    const std::vector<BaseNode*>& all_nodes() const { return m_order; }
    std::vector<BaseNode*> selected_nodes() const;
    BaseNode* get_node_by_id(const QString& id) const;
    BaseNode* get_node_by_name(const QString& name) const;
    bool contains(const BaseNode* node) const;
    std::vector<std::pair<Port*, Port*>> selected_pipes() const;

    // --- selection ------------------------------------------------------------------------
    void clear_selection();
    void select_all();
    void invert_selection();
    /// Makes exactly `nodes` selected; sends node_selection_changed when that changes anything.
    /// Costs what changes, not the graph's size (one pass over the graph orders several changes).
    void setSelection(const std::vector<BaseNode*>& nodes);

    // --- editing --------------------------------------------------------------------------
    /// Serialised selection to the clipboard.
    void copy_nodes(const std::vector<BaseNode*>& nodes = {});
    void cut_nodes(const std::vector<BaseNode*>& nodes = {});
    /// Adds the clipboard's nodes with new ids, keeping their inner connections; selects them.
    std::vector<BaseNode*> paste_nodes();
    std::vector<BaseNode*> duplicate_nodes(const std::vector<BaseNode*>& nodes);
    /// Toggles each node's disabled state.
    void disable_nodes(const std::vector<BaseNode*>& nodes);
    /// Disconnects the nodes from the rest of the graph.
    void extract_nodes(const std::vector<BaseNode*>& nodes);
    void auto_layout_nodes(const AutoLayoutArgs& args = {});
    /// The framework's own layout: columns by upstream depth, rows in graph order.
    void autoLayoutBuiltin(const AutoLayoutArgs& args);

    // --- view settings --------------------------------------------------------------------
    double get_zoom() const;
    void set_zoom(double zoom);
    void reset_zoom();
    void fit_to_selection();
    int layout_direction() const { return m_layoutDirection; }
    void set_layout_direction(int direction);
    void set_grid_mode(int mode);
    void set_pipe_style(int style);
    void set_background_color(int r, int g, int b);
    void set_grid_color(int r, int g, int b);

    // --- undo -----------------------------------------------------------------------------
    QUndoStack* undo_stack() const { return m_undo; }
    void begin_undo(const QString& label);
    void end_undo();
    void clear_undo_stack();
    /// Undoes the last step of the undo stack (redoes the next one), when there is one. A step
    /// over many nodes (GraphWork::kLongFromNodes) is long work: its bar, the hold, the view
    /// held for many removals, and the nodes it takes out reported once, at its end.
    void undoStep();
    void redoStep();
    /// A window listing the undo history (made on first use).
    QUndoView* undo_view();
    /// Pushes `command` (takes ownership) or, when `push_undo` is false, runs it and drops it,
    /// keeping only the nodes it removed while a recorded step may still name them
    /// (keptRemovals). While a node reacts to a property change, commands run unrecorded: they
    /// are part of the change being made (and of its undo and redo).
    void pushCommand(QUndoCommand* command, bool push_undo);
    /// The nodes that unrecorded changes removed and that the graph keeps (KeptRemovals).
    std::size_t keptRemovals() const { return m_kept.size(); }
    /// Brackets a node's reaction to a property change (BaseNode::reactToProperty); nests.
    void beginPropertyReaction() { ++m_reactionDepth; }
    void endPropertyReaction() { --m_reactionDepth; }
    bool reactingToProperty() const { return m_reactionDepth > 0; }
    /// The property change whose replies are being recorded (its first run), or null.
    PropertyCommand* replyRecorder() const { return m_replyRecorder; }
    void setReplyRecorder(PropertyCommand* command) { m_replyRecorder = command; }

    // --- sessions -------------------------------------------------------------------------
    /// The session mapping; calls every node's update_model first.
    PropertyValue serialize_session();
    void save_session(const QString& path);
    /// Replaces the graph; on any error raises SessionError and leaves the graph as it was.
    /// Returns with the graph complete. A long load shows its progress over the view and keeps
    /// the window painted and answering the window manager, running no user input or timer
    /// meanwhile (GraphWork); a load asked for while other work with progress runs
    /// (WorkProgress) is refused with SessionError.
    void load_session(const QString& path);
    /// Adds the file's nodes (ids kept unless taken); raises SessionError, graph unchanged.
    void import_session(const QString& path);
    /// Replaces the graph with `session` (a parsed mapping); raises SessionError.
    void deserialize_session(const PropertyValue& session, bool clear_first = true);
    void clear_session();
    QString current_session() const { return m_currentSession; }
    /// The graph no longer belongs to a session file (as after clear_session); nodes and undo
    /// history stay.
    void forgetCurrentSession() { m_currentSession.clear(); }
    /// Nodes kept in place of types that could not be made (PlaceholderNode), in graph order.
    std::vector<BaseNode*> placeholder_nodes() const;
    /// Turns every placeholder whose type is registered now into the real node, made from its
    /// record with the same id, name, position and values, its pipes reconnected by port name (a
    /// pipe whose port the real node lacks is dropped with a warning). One undo step
    /// ("Restore Nodes"); nodes_adopted follows. A record the type cannot read keeps its
    /// placeholder (warning). Returns the real nodes.
    std::vector<BaseNode*> restore_placeholders();

    // --- dialogs --------------------------------------------------------------------------
    bool question_dialog(const QString& text, const QString& title = {});
    void message_dialog(const QString& text, const QString& title = {});
    QString load_dialog(const QString& start = {});
    QString save_dialog(const QString& start = {});

    // --- context menus --------------------------------------------------------------------
    /// Builds menu "graph" from the file; raises MenuFileError (keeping the old menu).
    void set_context_menu_from_file(const QString& path, const QString& menu = QStringLiteral("graph"));
    NodeGraphMenu* get_context_menu(const QString& menu) const;
    void setMenuCommandResolver(MenuCommandResolver resolver);
    /// Sends context_menu_prompt, then pops the menu up at `globalPos` (the viewer calls this).
    void showContextMenu(const QString& menu, const QPoint& globalPos, BaseNode* node);

    // --- view -> model ----------------------------------------------------------------------
    /// The viewer's selection changed to `selected`.
    void applyViewSelection(const std::vector<BaseNode*>& selected);
    /// A drag moved nodes (already at their new places): record one undo step.
    void applyViewMoves(const std::vector<NodeMove>& moves);

    // --- framework internals (commands, sessions, nodes) ------------------------------------
    QString newNodeId() const;
    /// `base`, or "base N" with the first N that no node of the graph is named; at the same cost
    /// at any graph size.
    QString uniqueName(const QString& base) const;
    /// A node's name or selected flag changed (its model tells it); ignored for a node that is
    /// not in the graph.
    void noteRename(const BaseNode& node, const std::string& from, const std::string& to);
    void noteSelected(BaseNode& node, bool selected);
    /// Sends nodes_deleted for nodes that left the graph; while a step of many nodes is
    /// replayed, once at its end for those that are still gone then.
    void reportNodesDeleted(const QStringList& ids);
    /// Puts a detached node into the graph / takes it out (no undo, no signals).
    void insertNode(std::unique_ptr<BaseNode> node, std::size_t index);
    std::unique_ptr<BaseNode> takeNode(BaseNode* node);
    /// Destroys `node`, out of the graph for good (an undone addition the undo stack dropped, an
    /// unrecorded removal no step can name any more), on later turns of the event loop
    /// (DroppedNodes); at once while the graph closes.
    void disposeDropped(std::unique_ptr<BaseNode> node);
    std::size_t indexOf(const BaseNode* node) const;
    /// Records a pipe (at the given record positions, default: last), updates the view and
    /// notifies (node hook, then signal).
    void linkPorts(Port* out, Port* in, bool emit_signal, std::size_t outIndex = npos, std::size_t inIndex = npos);
    /// Removes a pipe's records, updates the view and notifies.
    void unlinkPorts(Port* out, Port* in, bool emit_signal);
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    /// The node's property changed in the model: update the view and send property_changed.
    void notifyPropertyChanged(BaseNode* node, const QString& name, const PropertyValue& value);

private:
    /// Adds decoded nodes (fresh ids, or stored ones where free) and their pipes; returns them.
    /// `progress`, when given, counts each node added.
    std::vector<BaseNode*> adoptSession(struct DecodedSession& decoded, bool freshIds, bool push_undo, QPointF offset,
                                        class WorkProgress* progress = nullptr);
    /// Decodes session data, counting each node made as half a step of `progress` (adding it
    /// counts the other half: adoptSession).
    struct DecodedSession decodeCounting(const PropertyValue& session, class WorkProgress& progress) const;
    /// The nodes and the pipes among them as session data, as copy and duplicate take them.
    PropertyValue nodesData(const std::vector<BaseNode*>& nodes) const;
    /// Paste and duplicate: adds copies of the nodes in `data` (session data) beside the
    /// originals, with fresh ids, as one undo step named `label`, and selects them; returns them
    /// (none when `data` holds no node). Raises SessionError for data that cannot be read.
    std::vector<BaseNode*> addCopies(const PropertyValue& data, const QString& label);
    void applyGraphSettings(const PropertyValue& settings);
    PropertyValue graphSettings() const;

    BaseNode* addNodeBuiltin(std::unique_ptr<BaseNode> node, const AddNodeOptions& options);
    /// Sorts `nodes` (nodes of the graph) in graph order.
    void inGraphOrder(std::vector<BaseNode*>& nodes) const;
    void deleteNodesBuiltin(const std::vector<BaseNode*>& nodes, bool push_undo);
    void deleteNodeBuiltin(BaseNode* node, bool push_undo);
    /// undoStep and redoStep.
    void replayStep(bool redo);

    std::unique_ptr<GraphHooks> m_graphHooks;
    NodeFactory m_factory;
    std::vector<std::unique_ptr<BaseNode>> m_nodes;
    std::vector<BaseNode*> m_order;
    QHash<QString, BaseNode*> m_byId;
    QSet<const BaseNode*> m_members;
    NodeNames m_names;
    QSet<BaseNode*> m_selected;
    QUndoStack* m_undo;
    QUndoView* m_undoView = nullptr;
    std::unique_ptr<GraphView> m_view;
    DroppedNodes m_dropped;
    std::map<QString, std::unique_ptr<NodeGraphMenu>> m_menus;
    MenuCommandResolver m_resolver;
    QString m_currentSession;
    int m_layoutDirection = 0;
    int m_gridMode = ViewerEnum::GRID_DISPLAY_LINES; // what the viewer draws until told otherwise
    int m_pipeStyle = PipeLayoutEnum::CURVED;
    Rgba m_backgroundColor = ViewerEnum::BACKGROUND_COLOR;
    Rgba m_gridColor = ViewerEnum::GRID_COLOR;
    QString m_clipboardFallback;
    PropertyValue m_copied; ///< what copy_nodes last put on the clipboard, as data
    KeptRemovals m_kept;
    bool m_closing = false;
    int m_reactionDepth = 0;
    PropertyCommand* m_replyRecorder = nullptr;
    /// While a step of many nodes is replayed: the ids of the nodes it took out, reported at its
    /// end (reportNodesDeleted).
    std::optional<QStringList> m_deletedInReplay;
};

/// Groups the edits made while it lives into one undo entry: the entry begins with it and ends
/// however the scope is left (an exception included), so no step is ever left open.
class UndoStep {
public:
    UndoStep(NodeGraph& graph, const QString& label)
        : m_graph(graph)
    {
        m_graph.begin_undo(label);
    }
    ~UndoStep() { m_graph.end_undo(); }
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

private:
    NodeGraph& m_graph;
};

} // namespace nodegraph
