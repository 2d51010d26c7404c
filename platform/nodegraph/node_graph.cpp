/*
 * Holds the graph's nodes, selection, view settings, undo history and context menus. Public add
 * and delete calls go through hook slots to the builtin methods, which wrap the change in an undo
 * command and hand it to pushCommand. insertNode and takeNode keep the owning list m_nodes in step
 * with m_order, m_byId, m_members, m_names and m_selected. The view is optional: without one, view
 * calls are skipped and the model side still works. Selection changes meet in setSelection, which
 * applies only the differences and sends one signal.
 */
#include "nodegraph/node_graph.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/detail/graph_commands.hpp"
#include "nodegraph/detail/menu_builder.hpp"
#include "nodegraph/dialogs.hpp"
#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/progress_report.hpp"

#include "common/guard.hpp"

#include <QMenu>
#include <QUndoStack>
#include <QUndoView>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodegraph {

// One static set for the whole process, so replacing a slot here affects every graph. The slots in
// m_graphHooks belong to a single graph, since their lambdas capture this.
NodeGraph::Hooks& NodeGraph::hooks()
{
    static Hooks instance{
        HookSlot<void(NodeGraph&, const AutoLayoutArgs&)>(
            [](NodeGraph& graph, const AutoLayoutArgs& args) { graph.autoLayoutBuiltin(args); }),
    };
    return instance;
}

NodeGraph::NodeGraph(QObject* parent)
    : QObject(parent)
    , m_graphHooks(std::make_unique<GraphHooks>(GraphHooks{
          HookSlot<BaseNode*(std::unique_ptr<BaseNode>, const AddNodeOptions&)>(
              [this](std::unique_ptr<BaseNode> node, const AddNodeOptions& options) {
                  return addNodeBuiltin(std::move(node), options);
              }),
          HookSlot<void(const std::vector<BaseNode*>&, bool)>(
              [this](const std::vector<BaseNode*>& nodes, bool push_undo) { deleteNodesBuiltin(nodes, push_undo); }),
          HookSlot<void(BaseNode*, bool)>([this](BaseNode* node, bool push_undo) { deleteNodeBuiltin(node, push_undo); }),
      }))
    , m_undo(new QUndoStack(this))
    , m_resolver([](const QString& functionName, const QString&) { return MenuCommands::find(functionName); })
    , m_kept(*m_undo, [this](std::unique_ptr<BaseNode> node) { disposeDropped(std::move(node)); })
{
    // The view is made last because the factory receives the graph itself, whose members are in
    // place by then. With no factory registered, m_view stays null.
    if (ViewFactory* factory = viewFactory())
        m_view = factory->createGraphView(*this, qobject_cast<QWidget*>(parent));
}

NodeGraph::~NodeGraph()
{
    // Nobody hears about the teardown; the view's reactions to it are ignored.
    m_closing = true;
    node_created.disconnectAll();
    nodes_deleted.disconnectAll();
    node_selected.disconnectAll();
    node_selection_changed.disconnectAll();
    node_double_clicked.disconnectAll();
    port_connected.disconnectAll();
    port_disconnected.disconnectAll();
    property_changed.disconnectAll();
    context_menu_prompt.disconnectAll();
    session_changed.disconnectAll();
    nodes_adopted.disconnectAll();
    // Nodes held by undo commands and the graph go before the views that show them.
    m_kept.disposeAll();
    m_undo->clear();
    m_dropped.flush();
    if (m_view) {
        // One report of the selection for all, not one for each node that leaves selected.
        const RemovalHold removals(m_view.get());
        for (BaseNode* node : m_order)
            m_view->nodeRemoved(*node);
    }
    // These containers hold plain pointers to nodes owned by m_nodes, so they are emptied before
    // the owners.
    m_order.clear();
    m_byId.clear();
    m_members.clear();
    m_names.clear();
    m_selected.clear();
    m_nodes.clear();
    m_menus.clear();
    // The undo view was created without a parent, so no other widget deletes it. It shows m_undo
    // and goes while the stack still exists.
    delete m_undoView;
    m_view.reset();
}

NodeViewer* NodeGraph::viewer() const
{
    return m_view ? m_view->viewer() : nullptr;
}

QWidget* NodeGraph::widget() const
{
    return m_view ? m_view->widget() : nullptr;
}

// --- nodes --------------------------------------------------------------------------------

BaseNode* NodeGraph::create_node(const QString& node_type, const QString& name, bool selected,
                                 std::optional<QPointF> pos, bool push_undo)
{
    std::unique_ptr<BaseNode> node = m_factory.create_node_instance(node_type);
    // The name is set on the model before adding, so addNodeBuiltin sees it as the requested name
    // and makes it unique.
    if (!name.isEmpty())
        node->model().set_property(QStringLiteral("name"), fromQString(name));
    return add_node(std::move(node), AddNodeOptions{pos, selected, push_undo});
}

// Runs whatever the slot holds; addNodeBuiltin is the default. A replacement therefore also sees
// nodes that come from create_node.
BaseNode* NodeGraph::add_node(std::unique_ptr<BaseNode> node, const AddNodeOptions& options)
{
    return m_graphHooks->add_node(std::move(node), options);
}

void NodeGraph::delete_node(BaseNode* node, bool push_undo)
{
    m_graphHooks->delete_node(node, push_undo);
}

void NodeGraph::delete_nodes(const std::vector<BaseNode*>& nodes, bool push_undo)
{
    // Progress starts only from kLongFromNodes nodes on, and it spans the hook call, so a
    // replacement is covered too.
    std::optional<LongGraphWork> work;
    if (nodes.size() >= GraphWork::kLongFromNodes)
        work.emplace(widget(), QStringLiteral("Deleting nodes"), 0);
    m_graphHooks->delete_nodes(nodes, push_undo);
}

// Settles id, name, position and flags on the model first, then hands the node to an
// AddNodeCommand. Null throws. The returned pointer does not own the node.
BaseNode* NodeGraph::addNodeBuiltin(std::unique_ptr<BaseNode> node, const AddNodeOptions& options)
{
    if (!node)
        throw std::invalid_argument("add_node needs a node");
    BaseNode* raw = node.get();
    // An id the node brings is kept unless it is empty or already used in this graph, which keeps
    // the ids in m_byId unique.
    const QString id = raw->id().isEmpty() || m_byId.contains(raw->id()) ? newNodeId() : raw->id();
    raw->attachToGraph(this, id);
    QString name = raw->name().isEmpty() ? raw->NODE_NAME() : raw->name();
    // A restored node keeps its stored name even if another node has it, and also its own layout
    // direction and selected flag below.
    if (!options.restored)
        name = uniqueName(name);
    raw->model().set_property(QStringLiteral("name"), fromQString(name));
    // An explicit position wins, then a free spot chosen by the view, then the origin when there
    // is no view.
    const QPointF pos = options.pos ? *options.pos : (m_view ? m_view->freePosition() : QPointF());
    raw->model().set_property(QStringLiteral("pos"), PropertyValue::array({pos.x(), pos.y()}));
    if (!options.restored) {
        raw->model().set_property(QStringLiteral("layout_direction"), m_layoutDirection);
        raw->model().set_property(QStringLiteral("selected"), false);
    }
    // The item is synced after the model writes, so it takes over all of them in one go.
    if (raw->nodeView())
        raw->nodeView()->syncFromModel(raw->model());
    pushCommand(new AddNodeCommand(*this, std::move(node)), options.push_undo);
    // Pushing the command runs it, and code reacting to the new node may already have removed it.
    // contains only looks up the address, so raw can be tested either way.
    if (options.selected && contains(raw))
        setSelection({raw});
    return raw;
}

// Null pointers and nodes of other graphs are dropped, and if none remain no empty step reaches
// the undo stack.
void NodeGraph::deleteNodesBuiltin(const std::vector<BaseNode*>& nodes, bool push_undo)
{
    std::vector<BaseNode*> present;
    for (BaseNode* node : nodes) {
        if (node && contains(node))
            present.push_back(node);
    }
    if (present.empty())
        return;
    pushCommand(new RemoveNodesCommand(*this, std::move(present)), push_undo);
}

void NodeGraph::deleteNodeBuiltin(BaseNode* node, bool push_undo)
{
    // Calls the builtin directly, not the delete_nodes slot, so a replacement installed there does
    // not see single deletions.
    deleteNodesBuiltin({node}, push_undo);
}

// Nodes and pipes are both read before anything changes. The pipes are cut while the nodes at
// their ends are still in the graph, and the two parts share one undo step.
void NodeGraph::delete_selection()
{
    const std::vector<BaseNode*> nodes = selected_nodes();
    const auto pipes = selected_pipes();
    if (nodes.empty() && pipes.empty())
        return;
    const UndoStep step(*this, QStringLiteral("Delete Selection"));
    for (const auto& [out, in] : pipes)
        out->disconnect_from(in);
    if (!nodes.empty())
        delete_nodes(nodes);
}

std::vector<BaseNode*> NodeGraph::selected_nodes() const
{
    std::vector<BaseNode*> result(m_selected.begin(), m_selected.end());
    // The selection set has no meaningful order, so the result is sorted to give callers the same
    // sequence for the same selection.
    inGraphOrder(result);
    return result;
}

BaseNode* NodeGraph::get_node_by_id(const QString& id) const
{
    return m_byId.value(id, nullptr);
}

// Names need not be unique after a restore; the first match in graph order is returned, or null.
BaseNode* NodeGraph::get_node_by_name(const QString& name) const
{
    for (BaseNode* node : m_order) {
        if (node->name() == name)
            return node;
    }
    return nullptr;
}

// Compares addresses only and reads nothing through the pointer, so it accepts null and nodes that
// belong elsewhere.
bool NodeGraph::contains(const BaseNode* node) const
{
    return node && m_members.contains(node);
}

std::vector<std::pair<Port*, Port*>> NodeGraph::selected_pipes() const
{
    return m_view ? m_view->selectedPipes() : std::vector<std::pair<Port*, Port*>>{};
}

// --- selection ----------------------------------------------------------------------------

void NodeGraph::clear_selection()
{
    setSelection({});
}

void NodeGraph::select_all()
{
    setSelection(m_order);
}

void NodeGraph::invert_selection()
{
    std::vector<BaseNode*> inverted;
    for (BaseNode* node : m_order) {
        if (!node->selected())
            inverted.push_back(node);
    }
    setSelection(inverted);
}

// Makes the given nodes the whole selection. With A and B selected, a call with B and C deselects
// A, selects C and leaves B alone. Duplicates and foreign nodes are ignored, and if nothing
// differs no signal is sent.
void NodeGraph::setSelection(const std::vector<BaseNode*>& nodes)
{
    QSet<BaseNode*> wanted;
    std::vector<BaseNode*> selected;
    for (BaseNode* node : nodes) {
        if (contains(node) && !wanted.contains(node)) {
            wanted.insert(node);
            if (!node->selected())
                selected.push_back(node);
        }
    }
    // Gathered in full before any property is applied, because noteSelected edits m_selected and
    // this loop iterates over it.
    std::vector<BaseNode*> deselected;
    for (BaseNode* node : std::as_const(m_selected)) {
        if (!wanted.contains(node))
            deselected.push_back(node);
    }
    if (selected.empty() && deselected.empty())
        return;
    inGraphOrder(selected);
    inGraphOrder(deselected);
    // The canvas reports its new selection once, not at each node (a paste selects thousands).
    const SelectionReportHold reports(m_view.get());
    for (BaseNode* node : deselected) {
        node->applyProperty(QStringLiteral("selected"), false);
        progress::report();
    }
    for (BaseNode* node : selected) {
        node->applyProperty(QStringLiteral("selected"), true);
        progress::report();
    }
    node_selection_changed.send(selected, deselected);
}

// Rebuilds the list by walking m_order, which costs one pass over the graph and drops duplicates
// and nodes outside it. Lists of fewer than two nodes return as they are.
void NodeGraph::inGraphOrder(std::vector<BaseNode*>& nodes) const
{
    if (nodes.size() < 2)
        return;
    const QSet<BaseNode*> members(nodes.begin(), nodes.end());
    nodes.clear();
    for (BaseNode* node : m_order) {
        if (members.contains(node))
            nodes.push_back(node);
    }
}

void NodeGraph::applyViewSelection(const std::vector<BaseNode*>& selected)
{
    if (m_closing)
        return;
    setSelection(selected);
}

// The items have already moved on the canvas when this runs. It carries the new positions into the
// models and records them as one undo step with a child command for each node.
void NodeGraph::applyViewMoves(const std::vector<NodeMove>& moves)
{
    if (m_closing)
        return;
    auto command = std::make_unique<QUndoCommand>(QStringLiteral("Move Nodes"));
    for (const NodeMove& move : moves) {
        if (!contains(move.node))
            continue;
        // The model still holds the old position; it is refreshed from the item so that the pos
        // read below is the new one, while the old one comes from move.from.
        if (NodeView* view = move.node->nodeView())
            view->updateModel(move.node->model());
        PropertyValue from = PropertyValue::array({move.from.x(), move.from.y()});
        PropertyValue to = move.node->get_property(QStringLiteral("pos"));
        // A node dropped where it started adds no child, and a parent without children is never
        // pushed. The child belongs to the parent command passed as its last argument.
        if (from != to)
            new PropertyCommand(*this, move.node, QStringLiteral("pos"), std::move(from), std::move(to), command.get());
    }
    if (command->childCount() > 0)
        pushCommand(command.release(), true);
}

// --- view settings ------------------------------------------------------------------------

double NodeGraph::get_zoom() const
{
    return m_view ? m_view->zoom() : 0.0;
}

void NodeGraph::set_zoom(double zoom)
{
    if (m_view)
        m_view->setZoom(zoom);
}

void NodeGraph::reset_zoom()
{
    if (m_view)
        m_view->resetZoom();
}

void NodeGraph::fit_to_selection()
{
    if (!m_view)
        return;
    std::vector<BaseNode*> nodes = selected_nodes();
    // With nothing selected, the whole graph is fitted.
    m_view->fitToNodes(nodes.empty() ? m_order : nodes);
}

// Any value other than VERTICAL counts as horizontal. The direction is stored for nodes added
// later and applied to the present ones, with no command pushed.
void NodeGraph::set_layout_direction(int direction)
{
    m_layoutDirection = direction == LayoutDirectionEnum::VERTICAL ? LayoutDirectionEnum::VERTICAL
                                                                    : LayoutDirectionEnum::HORIZONTAL;
    for (BaseNode* node : m_order)
        node->applyProperty(QStringLiteral("layout_direction"), m_layoutDirection);
    if (m_view)
        m_view->setLayoutDirection(m_layoutDirection);
}

void NodeGraph::set_grid_mode(int mode)
{
    // The setting is stored whether or not there is a view, as are the pipe style and the colours
    // below.
    m_gridMode = mode;
    if (m_view)
        m_view->setGridMode(mode);
}

void NodeGraph::set_pipe_style(int style)
{
    m_pipeStyle = style;
    if (m_view)
        m_view->setPipeStyle(style);
}

void NodeGraph::set_background_color(int r, int g, int b)
{
    m_backgroundColor = {r, g, b, 255};
    if (m_view)
        m_view->setBackgroundColor(r, g, b);
}

void NodeGraph::set_grid_color(int r, int g, int b)
{
    m_gridColor = {r, g, b, 255};
    if (m_view)
        m_view->setGridColor(r, g, b);
}

// --- undo ---------------------------------------------------------------------------------

void NodeGraph::begin_undo(const QString& label)
{
    // Each call needs its matching end_undo: QUndoStack does not undo or redo while a macro is
    // open.
    m_undo->beginMacro(label);
}

void NodeGraph::end_undo()
{
    m_undo->endMacro();
}

void NodeGraph::clear_undo_stack()
{
    // Kept removals go at once, as the steps do (a load replacing the graph counts them).
    m_kept.disposeAll();
    m_undo->clear();
}

void NodeGraph::undoStep()
{
    replayStep(false);
}

void NodeGraph::redoStep()
{
    replayStep(true);
}

// Undoes or redoes one step. Steps touching many nodes also get a progress display, a single
// canvas removal pass and one combined nodes_deleted signal.
void NodeGraph::replayStep(bool redo)
{
    // index() is the position of the next command to redo. With three steps and index 2, redo
    // takes command 2 and undo takes command 1; outside the valid range nothing happens.
    const int index = redo ? m_undo->index() : m_undo->index() - 1;
    if (index < 0 || index >= m_undo->count())
        return;
    const QUndoCommand& step = *m_undo->command(index);
    // If a collection is already running, this is a replay inside another one; it runs plainly and
    // its deletions join the outer list.
    if (nodesIn(step) < GraphWork::kLongFromNodes || m_deletedInReplay) {
        redo ? m_undo->redo() : m_undo->undo();
        return;
    }
    const LongGraphWork work(widget(), (redo ? QStringLiteral("Redoing ") : QStringLiteral("Undoing ")) + step.text(), 0);
    {
        // Every node of a pasted or loaded step, say, leaves at once: the canvas takes their
        // items out as a deletion of many does, and the selection is reported once.
        const RemovalHold removals(m_view.get());
        // From here on reportNodesDeleted appends ids to this list and sends nothing.
        m_deletedInReplay.emplace();
        try {
            redo ? m_undo->redo() : m_undo->undo();
        } catch (...) {
            // Without this reset a failed replay would leave collecting switched on, and later
            // deletions would never be announced.
            m_deletedInReplay.reset();
            throw;
        }
    }
    // Collecting is switched off before the signal goes out, so deletions made by a listener are
    // reported directly.
    QStringList gone = *std::exchange(m_deletedInReplay, std::nullopt);
    // A node the step took out and put back (a restored node keeps its placeholder's id) is not
    // gone.
    gone.removeIf([this](const QString& id) { return m_byId.contains(id); });
    if (!gone.isEmpty())
        nodes_deleted.send(gone);
}

void NodeGraph::reportNodesDeleted(const QStringList& ids)
{
    if (m_deletedInReplay)
        m_deletedInReplay->append(ids);
    else
        nodes_deleted.send(ids);
}

// Created at the first call and returned again afterwards; the graph keeps ownership.
QUndoView* NodeGraph::undo_view()
{
    if (!m_undoView) {
        m_undoView = new QUndoView(m_undo);
        m_undoView->setWindowTitle(QStringLiteral("Undo History"));
        // Wide enough for command texts such as 'Property "threshold" changed', tall enough for a
        // screenful of steps.
        m_undoView->resize(420, 480);
    }
    return m_undoView;
}

// Takes ownership of the command and runs it exactly once: QUndoStack::push calls redo itself, and
// the unrecorded path below calls it by hand.
void NodeGraph::pushCommand(QUndoCommand* command, bool push_undo)
{
    // Inside a reaction (m_reactionDepth above 0) the command is not recorded, even if the caller
    // asked for undo.
    if (push_undo && m_reactionDepth == 0) {
        // Its first run may remove nodes unrecorded (a reply), which it may name.
        const KeptRemovals::Pushing pushing(m_kept, command);
        m_undo->push(command);
        return;
    }
    // Owned from here, so the command is freed when redo throws as well as at the normal end.
    std::unique_ptr<QUndoCommand> owned(command);
    owned->redo();
    // Recorded steps name nodes by address: the nodes this change took out stay while a step
    // that may name them remains. Nothing else of it is kept (its values go now).
    if (m_kept.stepsPresent())
        m_kept.keep(takeRemovedNodes(*owned));
}

// --- dialogs ------------------------------------------------------------------------------

bool NodeGraph::question_dialog(const QString& text, const QString& title)
{
    return dialogs().question(widget(), text, title);
}

void NodeGraph::message_dialog(const QString& text, const QString& title)
{
    dialogs().message(widget(), text, title);
}

QString NodeGraph::load_dialog(const QString& start)
{
    return dialogs().openFile(widget(), QStringLiteral("Open Session"), start, QStringLiteral("Session files (*.json)"));
}

QString NodeGraph::save_dialog(const QString& start)
{
    return dialogs().saveFile(widget(), QStringLiteral("Save Session"), start, QStringLiteral("Session files (*.json)"));
}

// --- context menus ------------------------------------------------------------------------

void NodeGraph::set_context_menu_from_file(const QString& path, const QString& menu)
{
    // The new menu is built before the assignment, so a MenuFileError leaves the earlier menu of
    // that name in place. On success the earlier one is destroyed.
    m_menus[menu] = buildMenuFromFile(*this, path, menu, m_resolver, widget());
}

NodeGraphMenu* NodeGraph::get_context_menu(const QString& menu) const
{
    auto it = m_menus.find(menu);
    return it == m_menus.end() ? nullptr : it->second.get();
}

// Reaches only menus loaded after this call, since each action keeps the resolver it was built
// with.
void NodeGraph::setMenuCommandResolver(MenuCommandResolver resolver)
{
    m_resolver = std::move(resolver);
}

void NodeGraph::showContextMenu(const QString& menu, const QPoint& globalPos, BaseNode* node)
{
    NodeGraphMenu* graphMenu = get_context_menu(menu);
    if (!graphMenu)
        return;
    // Sent before the popup, so listeners can still adjust the menu for this node. popup returns
    // at once and does not wait for a choice.
    context_menu_prompt.send(graphMenu, node);
    graphMenu->qmenu()->popup(globalPos);
}

// --- internals ----------------------------------------------------------------------------

QString NodeGraph::uniqueName(const QString& base) const
{
    return m_names.unique(base);
}

// Renames of nodes outside the graph are ignored: insertNode adds the current name when a node
// enters, and takeNode removes it when it leaves.
void NodeGraph::noteRename(const BaseNode& node, const std::string& from, const std::string& to)
{
    if (!contains(&node))
        return;
    m_names.remove(from);
    m_names.add(to);
}

// Keeps m_selected in step with the selected property. A node that is not a member is skipped
// here, and insertNode picks up its flag on entry.
void NodeGraph::noteSelected(BaseNode& node, bool selected)
{
    if (!contains(&node))
        return;
    if (selected)
        m_selected.insert(&node);
    else
        m_selected.remove(&node);
}

QString NodeGraph::newNodeId() const
{
    // The counter is shared by all graphs and is raised before use, so the first id is 0x10000001.
    // The loop steps over ids already taken in this graph, for instance by restored nodes.
    static quint64 counter = 0x10000000;
    QString id;
    do {
        id = QStringLiteral("0x") + QString::number(++counter, 16);
    } while (m_byId.contains(id));
    return id;
}

// Enters the node in every index. The view is told last, when the node can already be found by id
// and membership.
void NodeGraph::insertNode(std::unique_ptr<BaseNode> node, std::size_t index)
{
    BaseNode* raw = node.get();
    raw->attachToGraph(this, raw->id());
    m_byId.insert(raw->id(), raw);
    m_members.insert(raw);
    m_names.add(raw->model().nameUtf8());
    if (raw->selected())
        m_selected.insert(raw);
    // The index is clamped to the end: 9 in a graph of four nodes appends. m_nodes is simply
    // appended to, so only m_order carries the graph order.
    m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_order.size())), raw);
    m_nodes.push_back(std::move(node));
    if (m_view)
        m_view->nodeAdded(*raw);
}

// Counterpart of insertNode: removes the node from every index and gives ownership to the caller,
// or returns null for a node this graph does not own.
std::unique_ptr<BaseNode> NodeGraph::takeNode(BaseNode* node)
{
    auto back = std::find_if(m_nodes.rbegin(), m_nodes.rend(), [&](const auto& n) { return n.get() == node; });
    if (back == m_nodes.rend())
        return nullptr;
    // A reverse iterator's base lies one past its element, so it is advanced first. In A, B, C
    // with B found, back.base() is C and next(back).base() is B.
    const auto it = std::next(back).base();
    // A node leaves the selection as it leaves the graph (and comes back unselected).
    if (node->selected() && !m_closing) {
        // Done while the node is still a member, since noteSelected ignores nodes outside the
        // graph.
        node->applyProperty(QStringLiteral("selected"), false);
        node_selection_changed.send({}, {node});
    }
    if (m_view)
        m_view->nodeRemoved(*node);
    std::unique_ptr<BaseNode> owned = std::move(*it);
    m_nodes.erase(it);
    // From the back: many nodes leave last first (a whole graph, a selection), which keeps
    // removing them linear.
    if (auto at = std::find(m_order.rbegin(), m_order.rend(), node); at != m_order.rend())
        m_order.erase(std::next(at).base());
    m_byId.remove(node->id());
    m_names.remove(node->model().nameUtf8());
    m_selected.remove(node);
    m_members.remove(node);
    return owned;
}

// Normally the node is only queued in m_dropped; during teardown it is disposed of at once.
void NodeGraph::disposeDropped(std::unique_ptr<BaseNode> node)
{
    if (m_closing)
        BaseNode::dispose(std::move(node));
    else
        m_dropped.add(std::move(node));
}

std::size_t NodeGraph::indexOf(const BaseNode* node) const
{
    auto it = std::find(m_order.begin(), m_order.end(), node);
    return it == m_order.end() ? npos : static_cast<std::size_t>(it - m_order.begin());
}

// Records the pipe at both ends, then tells the view, then the node and the listeners. An index of
// npos appends; a given index puts the pipe back at its former place in that port's list.
void NodeGraph::linkPorts(Port* out, Port* in, bool emit_signal, std::size_t outIndex, std::size_t inIndex)
{
    out->insertRecord(outIndex == npos ? out->connections().size() : outIndex, in);
    in->insertRecord(inIndex == npos ? in->connections().size() : inIndex, out);
    if (m_view)
        m_view->connectionAdded(*out, *in);
    if (!emit_signal)
        return;
    // The guard keeps an exception from the node's own handler from stopping port_connected, which
    // is sent afterwards.
    plexora::guarded("on_input_connected", [&] { in->node()->on_input_connected(in, out); });
    port_connected.send(in, out);
}

// Mirrors linkPorts: both records are gone before the view, the node or listeners hear of it. The
// view is told even when emit_signal is false.
void NodeGraph::unlinkPorts(Port* out, Port* in, bool emit_signal)
{
    out->removeRecord(in);
    in->removeRecord(out);
    if (m_view)
        m_view->connectionRemoved(*out, *in);
    if (!emit_signal)
        return;
    plexora::guarded("on_input_disconnected", [&] { in->node()->on_input_disconnected(in, out); });
    port_disconnected.send(in, out);
}

void NodeGraph::notifyPropertyChanged(BaseNode* node, const QString& name, const PropertyValue& value)
{
    property_changed.send(node, name, value);
}

} // namespace nodegraph
