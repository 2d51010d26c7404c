// Upstream traversal: against the direction of data flow, from input ports to the output ports
// connected to them. Identity is object identity; no state survives a call.

#include "core/upstream_glow/upstream_glow.hpp"

#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/base_node.hpp"
#include "nodegraph/port.hpp"

#include <set>

namespace plexora::glow {

bool isBackdrop(const BaseNode* node)
{
    // A null pointer casts to null, so it counts as no backdrop.
    return dynamic_cast<const nodegraph::BackdropNode*>(node) != nullptr;
}

std::optional<QString> nodeId(const BaseNode* node)
{
    if (!node)
        return std::nullopt;
    const QString id = node->id();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

std::vector<BaseNode*> iterDirectPredecessors(const BaseNode* node)
{
    std::vector<BaseNode*> result;
    if (!node)
        return result;
    // Shared by all input ports, so a node connected to several of them is returned once, at its
    // first position.
    std::set<const BaseNode*> seen;
    for (const nodegraph::Port* input : node->input_ports()) {
        std::vector<nodegraph::Port*> connected;
        try {
            connected = input->connected_ports();
        } catch (...) {
            // A port whose connections cannot be read counts as unconnected; the remaining ports
            // still contribute.
            continue;
        }
        for (const nodegraph::Port* other : connected) {
            BaseNode* owner = other ? other->node() : nullptr;
            if (!owner || isBackdrop(owner) || !seen.insert(owner).second)
                continue;
            result.push_back(owner);
        }
    }
    return result;
}

std::vector<BaseNode*> collectUpstreamNodes(const BaseNode* node)
{
    std::vector<BaseNode*> result;
    if (!node || isBackdrop(node))
        return result;
    // Seeding with the start node keeps it out of the result and, in a loop, stops the walk from
    // passing through it again.
    std::set<const BaseNode*> seen{node};
    std::vector<BaseNode*> stack = iterDirectPredecessors(node);
    while (!stack.empty()) {
        BaseNode* current = stack.back();
        stack.pop_back();
        // Nodes are marked when popped, so one may wait on the stack several times. If A and B
        // both feed the start node, in that order, and C feeds both, the result is B, C, A; the
        // second C is dropped here.
        if (!seen.insert(current).second)
            continue;
        result.push_back(current);
        for (BaseNode* predecessor : iterDirectPredecessors(current))
            stack.push_back(predecessor);
    }
    return result;
}

} // namespace plexora::glow
