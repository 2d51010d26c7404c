#include "nodegraph/detail/graph_commands.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/progress/progress_report.hpp"
#include "nodegraph/view_interface.hpp"

#include <QSet>

#include <algorithm>
#include <iterator>
#include <optional>

namespace nodegraph {
namespace {

/// From this many nodes on, a removal holds the view for removals (GraphView::holdForRemovals).
constexpr std::size_t kManyNodes = 64;

/// While the undo stack replays a step, a node's reply (a field showing what a pipe brought) runs
/// unrecorded: a push in the middle of a replay would drop the very step being replayed.
class ReplayScope {
public:
    explicit ReplayScope(NodeGraph& graph)
        : m_graph(graph)
    {
        m_graph.beginPropertyReaction();
    }
    ~ReplayScope() { m_graph.endPropertyReaction(); }
    ReplayScope(const ReplayScope&) = delete;
    ReplayScope& operator=(const ReplayScope&) = delete;

private:
    NodeGraph& m_graph;
};

} // namespace

PortRef PortRef::of(const Port* port)
{
    return {port->node(), port->type_(), port->name()};
}

Port* PortRef::resolve(const NodeGraph& graph) const
{
    if (!node || !graph.contains(node))
        return nullptr;
    return type == PortTypeEnum::IN ? node->get_input(name) : node->get_output(name);
}

// --- AddNodeCommand -----------------------------------------------------------------------

AddNodeCommand::AddNodeCommand(NodeGraph& graph, std::unique_ptr<BaseNode> node, QUndoCommand* parent)
    : QUndoCommand(QStringLiteral("Create Node"), parent)
    , m_graph(graph)
    , m_node(std::move(node))
    , m_nodePtr(m_node.get())
    , m_index(graph.all_nodes().size())
{
}

AddNodeCommand::~AddNodeCommand()
{
    // An undone addition the stack drops (after a new step, or as it is cleared): its node goes
    // on later turns, not inside the step that dropped it.
    if (m_node)
        m_graph.disposeDropped(std::move(m_node));
}

void AddNodeCommand::redo()
{
    if (!m_node)
        return;
    progress::report();
    m_graph.insertNode(std::move(m_node), std::min(m_index, m_graph.all_nodes().size()));
    if (!m_announced) {
        m_announced = true;
        m_graph.node_created.send(m_nodePtr);
    }
}

void AddNodeCommand::undo()
{
    if (m_node || !m_graph.contains(m_nodePtr))
        return;
    progress::report();
    for (Port* port : m_nodePtr->input_ports())
        port->clear_connections(false);
    for (Port* port : m_nodePtr->output_ports())
        port->clear_connections(false);
    m_index = m_graph.indexOf(m_nodePtr);
    const QString id = m_nodePtr->id();
    m_node = m_graph.takeNode(m_nodePtr);
    m_graph.reportNodesDeleted(QStringList{id});
}

// --- RemoveNodesCommand -------------------------------------------------------------------

RemoveNodesCommand::RemoveNodesCommand(NodeGraph& graph, std::vector<BaseNode*> nodes, QUndoCommand* parent)
    : QUndoCommand(nodes.size() == 1 ? QStringLiteral("Delete Node") : QStringLiteral("Delete Nodes"), parent)
    , m_graph(graph)
    , m_targets(std::move(nodes))
{
}

RemoveNodesCommand::~RemoveNodesCommand()
{
    dropRemoved();
}

void RemoveNodesCommand::dropRemoved()
{
    // One node at a time, in the order they were removed, so that long work under way (a
    // session load replacing a large graph) shows its progress meanwhile.
    for (auto& entry : m_removed) {
        BaseNode::dispose(std::move(entry.second));
        progress::report();
    }
    m_removed.clear();
}

void RemoveNodesCommand::redo()
{
    m_pipes.clear();
    dropRemoved();
    std::vector<BaseNode*> present;
    QSet<const BaseNode*> seen;
    for (BaseNode* node : m_targets) {
        if (m_graph.contains(node) && !seen.contains(node)) {
            seen.insert(node);
            present.push_back(node);
        }
    }
    // Many nodes leaving at once: the canvas takes their items out of an index made for that.
    std::optional<RemovalHold> hold;
    if (present.size() >= kManyNodes)
        hold.emplace(m_graph.graphView());
    // Pipes first, each once, in a fixed order; their record positions are kept for undo.
    for (BaseNode* node : present) {
        progress::report();
        std::vector<Port*> ports = node->input_ports();
        const std::vector<Port*> outs = node->output_ports();
        ports.insert(ports.end(), outs.begin(), outs.end());
        for (Port* port : ports) {
            while (!port->connections().empty()) {
                Port* other = port->connections().back();
                Port* out = port->type_() == PortTypeEnum::OUT ? port : other;
                Port* in = out == port ? other : port;
                m_pipes.push_back({PortRef::of(out), PortRef::of(in), out->recordIndex(in), in->recordIndex(out)});
                m_graph.unlinkPorts(out, in, true);
            }
        }
    }
    // Graph positions in one pass; the nodes leave last first.
    std::vector<std::pair<std::size_t, BaseNode*>> byIndex;
    const std::vector<BaseNode*>& order = m_graph.all_nodes();
    for (std::size_t index = 0; index < order.size(); ++index) {
        if (seen.contains(order[index]))
            byIndex.emplace_back(index, order[index]);
    }
    std::reverse(byIndex.begin(), byIndex.end());
    for (const auto& [index, node] : byIndex) {
        progress::report();
        m_removed.emplace_back(index, m_graph.takeNode(node));
    }
    QStringList ids;
    for (BaseNode* node : present)
        ids.append(node->id());
    if (!ids.isEmpty())
        m_graph.reportNodesDeleted(ids);
}

void RemoveNodesCommand::undo()
{
    for (auto it = m_removed.rbegin(); it != m_removed.rend(); ++it) {
        progress::report();
        m_graph.insertNode(std::move(it->second), std::min(it->first, m_graph.all_nodes().size()));
    }
    m_removed.clear();
    for (auto it = m_pipes.rbegin(); it != m_pipes.rend(); ++it) {
        progress::report();
        Port* out = it->out.resolve(m_graph);
        Port* in = it->in.resolve(m_graph);
        if (out && in)
            m_graph.linkPorts(out, in, true, it->outIndex, it->inIndex);
    }
    m_pipes.clear();
}

std::vector<std::unique_ptr<BaseNode>> RemoveNodesCommand::takeRemoved()
{
    std::vector<std::unique_ptr<BaseNode>> nodes;
    nodes.reserve(m_removed.size());
    for (auto& entry : m_removed)
        nodes.push_back(std::move(entry.second));
    m_removed.clear();
    m_pipes.clear();
    return nodes;
}

std::vector<std::unique_ptr<BaseNode>> takeRemovedNodes(QUndoCommand& step)
{
    if (auto* removal = dynamic_cast<RemoveNodesCommand*>(&step))
        return removal->takeRemoved();
    std::vector<std::unique_ptr<BaseNode>> nodes;
    for (int i = 0; i < step.childCount(); ++i) {
        // The parts belong to `step`, which is not const here.
        std::vector<std::unique_ptr<BaseNode>> part = takeRemovedNodes(*const_cast<QUndoCommand*>(step.child(i)));
        nodes.insert(nodes.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return nodes;
}

std::size_t nodesIn(const QUndoCommand& step)
{
    if (dynamic_cast<const AddNodeCommand*>(&step))
        return 1;
    if (const auto* removal = dynamic_cast<const RemoveNodesCommand*>(&step))
        return removal->nodeCount();
    std::size_t count = 0;
    for (int i = 0; i < step.childCount(); ++i)
        count += nodesIn(*step.child(i));
    return count;
}

// --- PipeCommand --------------------------------------------------------------------------

PipeCommand::PipeCommand(NodeGraph& graph, Port* out, Port* in, bool connect, QUndoCommand* parent)
    : QUndoCommand(connect ? QStringLiteral("Connect Ports") : QStringLiteral("Disconnect Ports"), parent)
    , m_graph(graph)
    , m_out(PortRef::of(out))
    , m_in(PortRef::of(in))
    , m_connect(connect)
{
}

void PipeCommand::redo()
{
    if (!m_ran) {
        m_ran = true;
        m_connect ? link() : unlink();
        return;
    }
    progress::report();
    const ReplayScope replay(m_graph);
    m_connect ? link() : unlink();
}

void PipeCommand::undo()
{
    progress::report();
    const ReplayScope replay(m_graph);
    m_connect ? unlink() : link();
}

void PipeCommand::link()
{
    Port* out = m_out.resolve(m_graph);
    Port* in = m_in.resolve(m_graph);
    if (!out || !in || out->recordIndex(in) != NodeGraph::npos)
        return;
    // A pipe removed by this command goes back where it was; a new one goes last.
    if (m_connect)
        m_graph.linkPorts(out, in, true);
    else
        m_graph.linkPorts(out, in, true, m_outIndex, m_inIndex);
}

void PipeCommand::unlink()
{
    Port* out = m_out.resolve(m_graph);
    Port* in = m_in.resolve(m_graph);
    if (!out || !in || out->recordIndex(in) == NodeGraph::npos)
        return;
    m_outIndex = out->recordIndex(in);
    m_inIndex = in->recordIndex(out);
    m_graph.unlinkPorts(out, in, true);
}

// --- PropertyCommand ----------------------------------------------------------------------

PropertyCommand::PropertyCommand(NodeGraph& graph, BaseNode* node, const QString& name, PropertyValue oldValue,
                                 PropertyValue newValue, QUndoCommand* parent)
    : QUndoCommand(QStringLiteral("Property \"%1\"").arg(name), parent)
    , m_graph(graph)
    , m_node(node)
    , m_name(name)
    , m_old(std::move(oldValue))
    , m_new(std::move(newValue))
{
}

void PropertyCommand::redo()
{
    if (!m_graph.contains(m_node))
        return;
    PropertyCommand* const outer = m_graph.replyRecorder();
    if (!m_ran)
        m_graph.setReplyRecorder(this);
    m_node->applyProperty(m_name, m_new);
    m_graph.setReplyRecorder(outer);
    m_ran = true;
    m_graph.notifyPropertyChanged(m_node, m_name, m_node->model().get_property(m_name));
}

void PropertyCommand::undo()
{
    if (!m_graph.contains(m_node))
        return;
    // Old values first, last change first (so each name ends at its earliest old value) ...
    for (auto it = m_replies.rbegin(); it != m_replies.rend(); ++it) {
        if (m_graph.contains(it->node) && it->node->model().has_property(it->name))
            it->node->storeProperty(it->name, it->old);
    }
    m_node->storeProperty(m_name, m_old);
    // ... then the reactions, in the order of the changes.
    std::vector<std::pair<BaseNode*, QString>> reacted;
    auto react = [&](BaseNode* node, const QString& name) {
        if (!m_graph.contains(node) || !node->model().has_property(name))
            return;
        const std::pair<BaseNode*, QString> key(node, name);
        if (std::find(reacted.begin(), reacted.end(), key) != reacted.end())
            return;
        reacted.push_back(key);
        node->reactToProperty(name);
        m_graph.notifyPropertyChanged(node, name, node->model().get_property(name));
    };
    react(m_node, m_name);
    for (const Change& reply : m_replies)
        react(reply.node, reply.name);
}

void PropertyCommand::addReply(BaseNode* node, const QString& name, const PropertyValue& oldValue)
{
    m_replies.push_back({node, name, oldValue});
}

} // namespace nodegraph
