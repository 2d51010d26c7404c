/*
 * Keeps each port's list of connected ports and turns connect, disconnect and clear requests into
 * edits of the owning graph. A request is first ordered as output then input, whichever end it was
 * called on. It then runs either as a command on the graph's undo stack or as direct link and
 * unlink calls. The record functions at the end change one port's list only, so whoever calls them
 * must update the other end as well.
 */
#include "nodegraph/port.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/detail/graph_commands.hpp"
#include "nodegraph/node_graph.hpp"

#include <QUndoStack>

#include <algorithm>
#include <stdexcept>

namespace nodegraph {

Port::Hooks& Port::hooks()
{
    // The default hook must read connections() and not connected_ports(), which would call the
    // hook again without end.
    static Hooks instance{
        HookSlot<std::vector<Port*>(const Port&)>([](const Port& port) { return port.connections(); }),
    };
    return instance;
}

Port::Port(BaseNode& node, int portType, PortSpec spec)
    : m_node(&node)
    , m_type(portType)
    , m_spec(std::move(spec))
{
}

Port::~Port() = default;

void Port::set_locked(bool locked)
{
    m_spec.locked = locked;
    if (NodeView* view = m_node->nodeView())
        view->portChanged(*this);
}

void Port::set_visible(bool visible)
{
    m_visible = visible;
    if (NodeView* view = m_node->nodeView())
        view->portChanged(*this);
}

std::vector<Port*> Port::connected_ports() const
{
    return hooks().connectedPorts(*this);
}

std::vector<std::pair<QString, std::vector<QString>>> Port::connectedRecords() const
{
    // Groups by node at its first appearance: connections to n1.a, n2.b, n1.c give n1 with a and
    // c, then n2 with b. The list is read directly, so a filtering hook has no effect here.
    std::vector<std::pair<QString, std::vector<QString>>> records;
    for (const Port* other : m_connections) {
        const QString id = other->node()->id();
        auto it = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.first == id; });
        if (it == records.end())
            records.emplace_back(id, std::vector<QString>{other->name()});
        else
            it->second.push_back(other->name());
    }
    return records;
}

void Port::connect_to(Port* other, bool push_undo, bool emit_signal)
{
    if (!other)
        throw std::invalid_argument("cannot connect a port to nothing");
    if (other->type_() == m_type)
        throw std::invalid_argument("a pipe joins an output to an input");
    if (other->node() == m_node)
        throw std::invalid_argument("cannot connect a node to itself");
    NodeGraph* graph = m_node->graph();
    if (!graph || graph != other->node()->graph() || !graph->contains(m_node) || !graph->contains(other->node()))
        throw std::invalid_argument("both nodes must be on the same graph");
    Port* out = m_type == PortTypeEnum::OUT ? this : other;
    Port* in = out == this ? other : this;
    // One end is enough to detect an existing pipe, since both ends record it. A locked port makes
    // the call return silently, unlike the impossible pairs above, which throw.
    if (out->recordIndex(in) != NodeGraph::npos || out->locked() || in->locked())
        return;

    // Ends that hold one pipe give up the old one, in the same undo step.
    std::vector<std::pair<Port*, Port*>> replaced;
    // The old pipes are collected before anything is unlinked, because unlinking changes the lists
    // being read. If both ends are single and taken, two pipes are replaced.
    if (!in->multi_connection()) {
        for (Port* old : in->connections())
            replaced.emplace_back(old, in);
    }
    if (!out->multi_connection()) {
        for (Port* old : out->connections())
            replaced.emplace_back(out, old);
    }
    // Clearing either flag takes the direct path, so a call with emit_signal false leaves no undo
    // step even when push_undo is true.
    if (!push_undo || !emit_signal) {
        for (const auto& [o, i] : replaced)
            graph->unlinkPorts(o, i, emit_signal);
        graph->linkPorts(out, in, emit_signal);
        return;
    }
    // The parent command owns its children and runs them in creation order, so the old pipes go
    // before the new one arrives; undo runs them backwards.
    auto* command = new QUndoCommand(QStringLiteral("Connect Ports"));
    for (const auto& [o, i] : replaced)
        new PipeCommand(*graph, o, i, false, command);
    new PipeCommand(*graph, out, in, true, command);
    graph->pushCommand(command, push_undo);
}

void Port::disconnect_from(Port* other, bool push_undo, bool emit_signal)
{
    if (!other || recordIndex(other) == NodeGraph::npos)
        return;
    NodeGraph* graph = m_node->graph();
    Port* out = m_type == PortTypeEnum::OUT ? this : other;
    Port* in = out == this ? other : this;
    if (!graph) {
        out->removeRecord(in);
        in->removeRecord(out);
        return;
    }
    if (!push_undo || !emit_signal) {
        graph->unlinkPorts(out, in, emit_signal);
        return;
    }
    graph->pushCommand(new PipeCommand(*graph, out, in, false), push_undo);
}

void Port::clear_connections(bool push_undo, bool emit_signal)
{
    if (m_connections.empty())
        return;
    NodeGraph* graph = m_node->graph();
    if (!graph || !push_undo || !emit_signal) {
        // Each pass shortens m_connections, so the loop takes the last entry afresh where an
        // iterator would be invalidated.
        while (!m_connections.empty())
            disconnect_from(m_connections.back(), false, emit_signal);
        return;
    }
    auto* command = new QUndoCommand(QStringLiteral("Clear Connections"));
    // Removal runs from last to first, so undo, which reverses the children, brings the pipes back
    // in connection order.
    for (auto it = m_connections.rbegin(); it != m_connections.rend(); ++it) {
        Port* out = m_type == PortTypeEnum::OUT ? this : *it;
        Port* in = out == this ? *it : this;
        new PipeCommand(*graph, out, in, false, command);
    }
    graph->pushCommand(command, push_undo);
}

void Port::addRecord(Port* other)
{
    m_connections.push_back(other);
}

void Port::removeRecord(Port* other)
{
    auto it = std::find(m_connections.begin(), m_connections.end(), other);
    if (it != m_connections.end())
        m_connections.erase(it);
}

void Port::insertRecord(std::size_t index, Port* other)
{
    // An index past the end appends: 5 in a list of two becomes 2.
    index = std::min(index, m_connections.size());
    m_connections.insert(m_connections.begin() + static_cast<std::ptrdiff_t>(index), other);
}

std::size_t Port::recordIndex(const Port* other) const
{
    auto it = std::find(m_connections.begin(), m_connections.end(), other);
    return it == m_connections.end() ? NodeGraph::npos : static_cast<std::size_t>(it - m_connections.begin());
}

} // namespace nodegraph
