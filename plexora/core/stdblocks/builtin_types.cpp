// The table of built-in node types, their registration, and the once-per-process set-up.

// Python's headers before Qt's.
#include <pybind11/pybind11.h>

#include "core/stdblocks/stdblocks.hpp"

#include "core/canvas_patches/canvas_patches.hpp"
#include "core/stdblocks/dialog_nodes.hpp"
#include "core/stdblocks/for_loop_nodes.hpp"
#include "core/stdblocks/if_else_merge.hpp"
#include "core/stdblocks/if_else_node.hpp"
#include "core/stdblocks/image_display_node.hpp"
#include "core/stdblocks/kwargs_node.hpp"
#include "core/stdblocks/print_node.hpp"
#include "core/stdblocks/save_to_workspace.hpp"
#include "core/stdblocks/slider_nodes.hpp"
#include "core/stdblocks/unpack_node.hpp"
#include "core/stdblocks/var_node.hpp"

#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"

namespace plexora::stdblocks {

namespace {

/// The framework's backdrop under the editor's own identity.
class GroupingNode : public nodegraph::BackdropNode {
public:
    // Static, because the type is needed before a node exists: the constructor passes it to
    // BackdropNode, and entry stores it in the table.
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("basic.backdrop"), QStringLiteral("BackDrop"), QStringLiteral("GroupingNode")};
    }
    GroupingNode() : BackdropNode(nodeType()) {}
};

// Node needs a static nodeType() and a default constructor. No node is made here: the stored
// function makes a new one at each call and hands its ownership to the caller.
template <class Node>
BuiltinNodeType entry(const QString& description)
{
    return {Node::nodeType(), description, [] { return std::unique_ptr<nodegraph::BaseNode>(new Node()); }};
}

/// Ports whose node is on the port's own graph; nothing for a port of a node outside a graph.
std::vector<nodegraph::Port*> peersOnTheSameGraph(const nodegraph::Port& port)
{
    std::vector<nodegraph::Port*> kept;
    const nodegraph::NodeGraph* graph = port.node()->graph();
    // Pointing to a graph is not enough; the graph must also contain the node, otherwise the port
    // counts as having no peers.
    if (!graph || !graph->contains(port.node()))
        return kept;
    for (nodegraph::Port* peer : port.connections()) {
        // The peer's node must pass the same two tests. Of three peers on this graph, on another
        // one and on this graph, the first and third are kept, in that order.
        if (peer->node()->graph() == graph && graph->contains(peer->node()))
            kept.push_back(peer);
    }
    return kept;
}

} // namespace

const std::vector<BuiltinNodeType>& builtinNodeTypes()
{
    // Built on the first call and kept from then on, so callers may hold on to the reference. The
    // entries' order is the order in which registerBuiltinNodes registers them.
    static const std::vector<BuiltinNodeType> types{
        entry<GroupingNode>(QString()),
        entry<VarNode>(VarNode::description()),
        entry<IfElse>(IfElse::description()),
        entry<IfElseMerge>(IfElseMerge::description()),
        entry<ForLoop>(ForLoop::description()),
        entry<ForLoopCollector>(ForLoopCollector::description()),
        entry<Print>(Print::description()),
        entry<Unpack>(Unpack::description()),
        entry<Kwargs>(Kwargs::description()),
        entry<OpenFileDialog>(OpenFileDialog::description()),
        entry<OpenFolderDialog>(OpenFolderDialog::description()),
        entry<SaveFileDialog>(SaveFileDialog::description()),
        entry<SaveFolderDialog>(SaveFolderDialog::description()),
        entry<ImageDisplay>(ImageDisplay::description()),
        entry<IntSlider>(IntSlider::description()),
        entry<FloatSlider>(FloatSlider::description()),
        entry<SaveToWorkspace>(SaveToWorkspace::description()),
    };
    return types;
}

void setUpBuiltinNodes()
{
    // Called every time; the mark tested below guards only the replacement of the connected-ports
    // hook.
    canvas::ensureCanvasPatches();
    auto& connectedPorts = nodegraph::Port::hooks().connectedPorts;
    if (connectedPorts.hasMark("_plexora_safe_connected_ports"))
        return;
    // Never delegates: the framework's records are read directly, and never edited.
    connectedPorts.replace(&peersOnTheSameGraph);
    // Set only after the replacement, so if that throws, no mark is left and the next call tries
    // again.
    connectedPorts.setMark("_plexora_safe_connected_ports");
}

void registerBuiltinNodes(nodegraph::NodeFactory& factory)
{
    // Comes before the registration, so the hook is in place before this function gives the
    // factory any type. For a second factory the hook is left as it is, but the whole table is
    // registered again.
    setUpBuiltinNodes();
    for (const BuiltinNodeType& type : builtinNodeTypes())
        factory.register_node(type.type, type.create);
}

} // namespace plexora::stdblocks
