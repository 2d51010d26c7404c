#pragma once
// Undo commands of the graph model. Each command keeps what it needs to run both ways; nodes
// removed from the graph live inside the command that removed them. Ports are referred to by
// node, direction and name, so a command whose port is gone does nothing instead of touching
// freed memory.

#include "nodegraph/property_value.hpp"

#include <QPointF>
#include <QString>
#include <QUndoCommand>

#include <memory>
#include <vector>

namespace nodegraph {

class BaseNode;
class NodeGraph;
class Port;

struct PortRef {
    BaseNode* node = nullptr;
    int type = 0;
    QString name;

    static PortRef of(const Port* port);
    /// The port, or null when its node left the graph or lost the port.
    Port* resolve(const NodeGraph& graph) const;
};

/// A node joins the graph. Sends node_created the first time it runs.
class AddNodeCommand : public QUndoCommand {
public:
    AddNodeCommand(NodeGraph& graph, std::unique_ptr<BaseNode> node, QUndoCommand* parent = nullptr);
    ~AddNodeCommand() override;
    void redo() override;
    void undo() override;
    BaseNode* node() const { return m_nodePtr; }

private:
    NodeGraph& m_graph;
    std::unique_ptr<BaseNode> m_node;
    BaseNode* m_nodePtr;
    std::size_t m_index = 0;
    bool m_announced = false;
};

/// Nodes leave the graph with all their pipes; undo brings both back in their old places.
class RemoveNodesCommand : public QUndoCommand {
public:
    RemoveNodesCommand(NodeGraph& graph, std::vector<BaseNode*> nodes, QUndoCommand* parent = nullptr);
    ~RemoveNodesCommand() override;
    void redo() override;
    void undo() override;
    /// The nodes this command removes.
    std::size_t nodeCount() const { return m_targets.size(); }
    /// The nodes its last run took out (undo can no longer bring them back).
    std::vector<std::unique_ptr<BaseNode>> takeRemoved();

private:
    /// Deletes the nodes this command holds, one at a time.
    void dropRemoved();

    struct Pipe {
        PortRef out;
        PortRef in;
        std::size_t outIndex = 0;
        std::size_t inIndex = 0;
    };
    NodeGraph& m_graph;
    std::vector<BaseNode*> m_targets;
    std::vector<std::pair<std::size_t, std::unique_ptr<BaseNode>>> m_removed;
    std::vector<Pipe> m_pipes;
};

/// The nodes that undoing or redoing `step` adds or removes.
std::size_t nodesIn(const QUndoCommand& step);

/// The nodes that running `step` took out of the graph and that it holds for its undo, in the
/// order they left (RemoveNodesCommand::takeRemoved of it and of its parts).
std::vector<std::unique_ptr<BaseNode>> takeRemovedNodes(QUndoCommand& step);

/// A pipe appears (redo) or disappears (undo); `connect` false swaps the two.
class PipeCommand : public QUndoCommand {
public:
    PipeCommand(NodeGraph& graph, Port* out, Port* in, bool connect, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    void link();
    void unlink();

    NodeGraph& m_graph;
    PortRef m_out;
    PortRef m_in;
    bool m_connect;
    std::size_t m_outIndex = 0;
    std::size_t m_inIndex = 0;
    bool m_ran = false;
};

/// A property value changes. The first run records the replies: properties that nodes changed
/// while reacting to it. Redo applies the value again (the reactions make the replies anew);
/// undo puts back the old values of the property and of every reply, then lets each node react
/// to each of them in the order they first changed.
class PropertyCommand : public QUndoCommand {
public:
    PropertyCommand(NodeGraph& graph, BaseNode* node, const QString& name, PropertyValue oldValue,
                    PropertyValue newValue, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

    /// A reply made while this command runs for the first time.
    void addReply(BaseNode* node, const QString& name, const PropertyValue& oldValue);

private:
    struct Change {
        BaseNode* node;
        QString name;
        PropertyValue old;
    };

    NodeGraph& m_graph;
    BaseNode* m_node;
    QString m_name;
    PropertyValue m_old;
    PropertyValue m_new;
    std::vector<Change> m_replies;
    bool m_ran = false;
};

} // namespace nodegraph
