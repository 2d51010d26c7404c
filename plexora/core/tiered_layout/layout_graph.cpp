/*
 * Creates the graph's records and keeps their indices and the layer lists in step. Records are
 * emplaced at the end of deques, which never moves existing elements, so the raw pointers between
 * them stay valid. The add functions number a record by the list's length just before appending;
 * code that removes or reorders entries of nodes or edges must call reindex afterwards. The layers
 * lists are derived separately by rebuildLayers from each node's layer and order, and addNode does
 * not touch them.
 */
#include "core/tiered_layout/layout_graph.hpp"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace plexora::layout {

// Computed from the node on each call, so ports follow when a phase moves or resizes it.
double LPort::x() const { return side == PortSide::West ? node->x : node->x + node->width; }

double LPort::y() const { return node->y + offset; }

std::vector<LPort*> LNode::ports() const
{
    std::vector<LPort*> all(in_ports);
    all.insert(all.end(), out_ports.begin(), out_ports.end());
    return all;
}

LGraph::LGraph(LayoutOptions options)
    : options(std::move(options))
{
}

LNode* LGraph::addNode(std::string id, double width, double height, NodeKind kind)
{
    LNode& node = m_nodePool.emplace_back();
    node.id = std::move(id);
    node.width = width;
    node.height = height;
    node.kind = kind;
    node.owner = this;
    node.index = static_cast<int>(nodes.size());
    nodes.push_back(&node);
    return &node;
}

LPort* LGraph::addPort(LNode* node, std::string id, PortSide side, double offset)
{
    LPort& port = m_portPool.emplace_back();
    auto& list = side == PortSide::West ? node->in_ports : node->out_ports;
    port.id = std::move(id);
    port.node = node;
    port.side = side;
    // Numbering is per side: a node's first input and first output both have index 0.
    port.index = static_cast<int>(list.size());
    port.offset = offset;
    port.owner = this;
    list.push_back(&port);
    return &port;
}

LEdge* LGraph::makeEdge(std::string id, LPort* source, LPort* target, std::string originId)
{
    LEdge& edge = m_edgePool.emplace_back();
    edge.id = std::move(id);
    edge.source = source;
    edge.target = target;
    edge.origin_id = std::move(originId);
    edge.owner = this;
    return &edge;
}

LEdge* LGraph::addEdge(std::string id, LPort* source, LPort* target, std::string originId)
{
    LEdge* edge = makeEdge(std::move(id), source, target, std::move(originId));
    edge->index = static_cast<int>(edges.size());
    edges.push_back(edge);
    return edge;
}

void LGraph::reindex()
{
    // Resetting the whole pool first is what marks dropped records: if b leaves edges a, b, c,
    // then a gets 0, c gets 1 and b stays at -1.
    for (LNode& node : m_nodePool)
        node.index = -1;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->index = static_cast<int>(i);
    for (LEdge& edge : m_edgePool)
        edge.index = -1;
    for (std::size_t i = 0; i < edges.size(); ++i)
        edges[i]->index = static_cast<int>(i);
}

std::string LGraph::nextId(std::string_view prefix)
{
    // Incremented before use, so a fresh graph yields "a#1", and a following call with prefix "b"
    // yields "b#2".
    ++counter;
    std::string id(prefix);
    id += '#';
    id += std::to_string(counter);
    return id;
}

LNode* LGraph::nodeById(std::string_view nodeId) const
{
    // With duplicate ids this returns the earliest node, while buildGraph attaches edges to the
    // latest.
    for (LNode* node : nodes) {
        if (node->id == nodeId)
            return node;
    }
    return nullptr;
}

std::vector<LNode*> LGraph::realNodes() const
{
    std::vector<LNode*> real;
    real.reserve(nodes.size());
    for (LNode* node : nodes) {
        if (!node->isDummy())
            real.push_back(node);
    }
    return real;
}

void LGraph::rebuildLayers()
{
    // Filled aside and moved in at the end; the layer check also precedes any change to order, so
    // a throw leaves both layers and order as they were.
    std::vector<std::vector<LNode*>> fresh;
    if (!nodes.empty()) {
        int highest = 0;
        for (const LNode* node : nodes) {
            if (node->layer < 0)
                throw std::logic_error("node '" + node->id + "' has negative layer " +
                                       std::to_string(node->layer));
            highest = std::max(highest, node->layer);
        }
        // Sized by the highest layer, so unused layers remain as empty lists: nodes on layers 0
        // and 2 give three lists.
        fresh.resize(static_cast<std::size_t>(highest) + 1);
        for (LNode* node : nodes)
            fresh[static_cast<std::size_t>(node->layer)].push_back(node);
        for (auto& layer : fresh) {
            // Ties keep their sequence in nodes: orders 5, 2, 5 become 1, 0, 2.
            std::stable_sort(layer.begin(), layer.end(),
                             [](const LNode* a, const LNode* b) { return a->order < b->order; });
            for (std::size_t i = 0; i < layer.size(); ++i)
                layer[i]->order = static_cast<int>(i);
        }
    }
    layers = std::move(fresh);
}

std::string LGraph::describe() const
{
    std::ostringstream out;
    out << "LGraph: " << nodes.size() << " nodes, " << edges.size() << " edges, "
        << layers.size() << " layers\n";
    // Nodes are listed through layers, so before rebuildLayers they are counted in the header line
    // but not printed.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        out << "  layer " << i << ':';
        for (const LNode* node : layers[i])
            out << ' ' << node->id << "@(" << node->x << ',' << node->y << ')';
        out << '\n';
    }
    for (const LEdge* edge : edges) {
        // Needs both ports of the edge, and the nodes they belong to, to be set.
        out << "  " << edge->id << ": " << edge->sourceNode()->id << '[' << edge->source->id
            << "] -> " << edge->targetNode()->id << '[' << edge->target->id << ']';
        if (edge->reversed)
            out << " reversed";
        out << " bends " << edge->bend_points.size() << '\n';
    }
    return out.str();
}

}  // namespace plexora::layout
