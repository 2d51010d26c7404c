/*
 * Turns a registered node type into a display record and that record into plain text. nodeInfo
 * gathers the names, the signature and the shortened documentation; formatNodeInfoText builds on
 * it and leaves the layout to infoText. Absent parts travel as empty optionals, and no state is
 * kept between calls.
 */
#include <pybind11/pybind11.h> // before Qt: its `slots` keyword would break Python's headers

#include "core/block_docs_panel/node_info.hpp"

#include "core/block_docs_panel/doc_rendering.hpp"
#include "core/callableblock/callable_type.hpp"

#include "nodegraph/node_graph.hpp"

namespace plexora::docs {

const nodegraph::NodeFactory::Entry* resolveNodeClass(nodegraph::NodeGraph* graph, const QString& nodeType)
{
    return graph ? graph->node_factory().get(nodeType) : nullptr;
}

std::optional<QString> ownDocstring(const nodegraph::NodeFactory::Entry& nodeClass)
{
    // A registered type carries only its own documentation: nothing is inherited to filter out.
    if (nodeClass.type.description.isEmpty())
        return std::nullopt;
    return cleanDocumentation(nodeClass.type.description);
}

// The signature is read from the function in the type's callable record; a type without such a
// record has none. Both the display name and the class name are handed on for the rendering.
std::optional<QString> nodeSignature(const nodegraph::NodeFactory::Entry& nodeClass)
{
    const callable::CallableRecord* record = callable::recordOfType(nodeClass);
    if (!record)
        return std::nullopt;
    return callableSignature(record->function, nodeClass.type.NODE_NAME, nodeClass.type.className);
}

std::optional<NodeInfo> nodeInfo(const nodegraph::NodeFactory::Entry* nodeClass)
{
    if (!nodeClass)
        return std::nullopt;
    const nodegraph::NodeType& type = nodeClass->type;
    NodeInfo info;
    info.name = type.NODE_NAME.isEmpty() ? type.className : type.NODE_NAME;
    info.type = type.type();
    info.signature = nodeSignature(*nodeClass);
    // The docstring is cleaned first and cut second, so the length limit applies to the cleaned
    // text.
    if (const std::optional<QString> doc = ownDocstring(*nodeClass))
        info.docstring = cutDocumentation(*doc);
    return info;
}

std::optional<QString> formatNodeInfoText(const nodegraph::NodeFactory::Entry* nodeClass)
{
    const std::optional<NodeInfo> info = nodeInfo(nodeClass);
    // An empty result means either a null node class or a record that gave no text.
    return info ? formatNodeInfoText(*info) : std::nullopt;
}

std::optional<QString> formatNodeInfoText(const NodeInfo& info)
{
    return infoText(info);
}

} // namespace plexora::docs
