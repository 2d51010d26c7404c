#pragma once
// The registry of node types of one graph: type string -> how to make a node, and display
// name -> type strings. Registration order is kept; `registered_nodes` answers in that order.
// Registering a type string again replaces its entry in place.

#include "nodegraph/base_node.hpp"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace nodegraph {

/// Raised when a node cannot be made (unknown type, failing constructor).
class NodeCreationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using NodeCreator = std::function<std::unique_ptr<BaseNode>()>;

class NodeFactory {
public:
    struct Entry {
        NodeType type;
        NodeCreator create;
    };

    void register_node(const NodeType& type, NodeCreator create);

    /// Registers a node class with a static `nodeType()` and a default constructor.
    template <typename NodeClass>
    void register_node()
    {
        register_node(NodeClass::nodeType(), [] { return std::unique_ptr<BaseNode>(new NodeClass()); });
    }

    /// Removes a type (its display-name entries too); false when unknown.
    bool unregister_node(const QString& typeString);
    /// Removes every type.
    void clear();

    bool has(const QString& typeString) const;
    const Entry* get(const QString& typeString) const;
    /// Makes a node; raises NodeCreationError for an unknown type.
    std::unique_ptr<BaseNode> create_node_instance(const QString& typeString) const;

    /// Type strings in registration order.
    QStringList registered_nodes() const;
    /// Entries in registration order.
    const std::vector<Entry>& entries() const { return m_entries; }
    /// Display name -> type strings with that name, in registration order.
    std::vector<std::pair<QString, QStringList>> names() const;

private:
    std::vector<Entry> m_entries;
};

} // namespace nodegraph
