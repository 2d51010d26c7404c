/*
 * Builds node list entries from two origins, C++ built-ins and Python classes, and registers both
 * kinds with a node factory. Whether m_python is set tells them apart: built-ins register with
 * their creator function, Python-born entries through their callable record.
 */
#include "ui/canvas_window/node_class.hpp"

#include "core/callableblock/callable_type.hpp"
#include "core/library_binder/node_class.hpp"
#include "core/stdblocks/stdblocks.hpp"

#include <optional>

namespace py = pybind11;

namespace plexora::ui {

// Both members are set together in fromPython, so an entry has the class and its record or
// neither.
struct NodeClass::Python {
    py::object nodeClass;
    callable::CallableRecord record;
};

NodeClass::~NodeClass()
{
    if (m_python && Py_IsInitialized()) {
        py::gil_scoped_acquire gil;
        // Dropped here, inside the GIL scope, because members are destroyed only after the
        // destructor body, when the lock has been given back.
        m_python.reset();
    }
}

NodeClassPtr NodeClass::builtin(const nodegraph::NodeType& type, nodegraph::NodeCreator create)
{
    // The constructor is private, which std::make_shared could not reach.
    std::shared_ptr<NodeClass> entry(new NodeClass());
    entry->m_type = type;
    entry->m_create = std::move(create);
    return entry;
}

NodeClassPtr NodeClass::fromPython(py::handle nodeClass)
{
    std::optional<callable::CallableRecord> record = binder::recordFromNodeClass(nodeClass);
    if (!record)
        return nullptr;
    std::shared_ptr<NodeClass> entry(new NodeClass());
    entry->m_type = nodegraph::NodeType{record->identifier, record->nodeName, record->className};
    py::object path = py::getattr(nodeClass, "_plx_source_path", py::none());
    // Only a real str counts; with the attribute absent or of another type the path stays empty.
    if (py::isinstance<py::str>(path))
        entry->m_sourcePath = QString::fromStdString(path.cast<std::string>());
    // The handle owns nothing, so borrowing takes a reference of the entry's own that keeps the
    // class alive.
    entry->m_python = std::make_unique<Python>(Python{py::reinterpret_borrow<py::object>(nodeClass), *record});
    return entry;
}

py::object NodeClass::pythonClass() const
{
    return m_python ? m_python->nodeClass : py::none();
}

void NodeClass::registerWith(nodegraph::NodeFactory& factory) const
{
    if (m_python) {
        // Taken here, so callers need not hold the GIL; built-in entries register without it.
        py::gil_scoped_acquire gil;
        callable::registerCallableType(factory, m_python->record);
        return;
    }
    factory.register_node(m_type, m_create);
}

void registerNodeClasses(nodegraph::NodeFactory& factory, const NodeClassList& classes)
{
    // The order matters when two classes share a type string: the later one replaces the earlier.
    for (const NodeClassPtr& nodeClass : classes)
        nodeClass->registerWith(factory);
}

NodeClassList builtinNodeClasses()
{
    stdblocks::setUpBuiltinNodes();
    NodeClassList classes;
    for (const stdblocks::BuiltinNodeType& builtin : stdblocks::builtinNodeTypes()) {
        // The description goes with the type, so the information panels can show it.
        nodegraph::NodeType type = builtin.type;
        // Set on a copy, so the built-in table itself stays unchanged.
        type.description = builtin.description;
        classes.push_back(NodeClass::builtin(type, builtin.create));
    }
    return classes;
}

} // namespace plexora::ui
