#pragma once
// NodeClass: one entry of the editor's node list, the form a node type takes while the window
// loads, groups, places and reloads it.
//
// A node class is either a built-in node type (a C++ class, registered by its factory) or a node
// class that a node source delivered through Python (a wrapped package function, a custom node or
// an extension API function), registered as a function node from its callable record. Both carry
// the identity the explorer and the placement use: identifier, display name, class name and type
// string. Python-born classes also keep their Python class (for the node-information text) and,
// for custom nodes, the file they were generated from.
//
// Entries are shared and immutable. The last reference may go on any thread: it takes the GIL
// itself to drop the Python objects it holds.

#include <pybind11/pybind11.h>

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_factory.hpp"
#include "support/export.hpp"

#include <QString>

#include <memory>
#include <vector>

namespace plexora::ui {

class NodeClass;
using NodeClassPtr = std::shared_ptr<const NodeClass>;
using NodeClassList = std::vector<NodeClassPtr>;

class PLEXORA_API NodeClass {
public:
    /// A built-in node type made by `create`.
    static NodeClassPtr builtin(const nodegraph::NodeType& type, nodegraph::NodeCreator create);
    /// A node class delivered through Python; null when `nodeClass` is not one (no identity or no
    /// callable to wrap). Needs the GIL.
    static NodeClassPtr fromPython(pybind11::handle nodeClass);

    ~NodeClass();
    NodeClass(const NodeClass&) = delete;
    NodeClass& operator=(const NodeClass&) = delete;

    const nodegraph::NodeType& type() const { return m_type; }
    /// `__identifier__`.
    QString identifier() const { return m_type.identifier; }
    /// `NODE_NAME`.
    QString nodeName() const { return m_type.NODE_NAME; }
    /// `__name__`.
    QString className() const { return m_type.className; }
    /// `type_`: identifier, ".", class name.
    QString typeString() const { return m_type.type(); }
    /// `_plx_source_path`: the custom node file the class was generated from, or empty.
    QString sourcePath() const { return m_sourcePath; }
    /// The Python class for Python-born entries; None for built-in ones. Needs the GIL.
    pybind11::object pythonClass() const;

    /// Registers the type with `factory`, replacing an entry of the same type string.
    void registerWith(nodegraph::NodeFactory& factory) const;

private:
    NodeClass() = default;
    struct Python;

    nodegraph::NodeType m_type;
    QString m_sourcePath;
    nodegraph::NodeCreator m_create;
    std::unique_ptr<Python> m_python;
};

/// The built-in node types, in the order the built-in nodes module lists them.
PLEXORA_API NodeClassList builtinNodeClasses();

/// Registers every class with `factory`, in order.
PLEXORA_API void registerNodeClasses(nodegraph::NodeFactory& factory, const NodeClassList& classes);

} // namespace plexora::ui
