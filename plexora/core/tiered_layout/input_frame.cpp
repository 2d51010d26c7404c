/*
 * Builds the graph in two passes: nodes with their declared ports first, then edges, since an edge
 * end is looked up among the finished nodes. portSpecs turns a port description into offsets,
 * addPorts gives those ports their ids, and pickPort later resolves each edge end to one of them
 * or creates one. Width and height are exchanged before any port is made, so offsets are measured
 * on the exchanged height.
 */
#include "core/tiered_layout/input_frame.hpp"

#include <string>
#include <unordered_map>

namespace plexora::layout {

namespace {

// Python falsiness of a size: none, 0.0 and -0.0 take the default; NaN is kept.
double sizeOrDefault(const std::optional<double>& value, double fallback)
{
    return value && *value != 0.0 ? *value : fallback;
}

// The generated id uses the entry's position among all entries, not a count of unnamed ones: for
// node "n", inputs "a" and unnamed become "a" and "n:in:1".
void addPorts(LGraph& graph, LNode& node, const PortsInput& raw, PortSide side)
{
    const char* infix = side == PortSide::West ? ":in:" : ":out:";
    const std::vector<PortSpec> specs = portSpecs(raw, node.height);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const PortSpec& spec = specs[i];
        std::string id = spec.id.empty() ? node.id + infix + std::to_string(i) : spec.id;
        // value_or tests presence, so an explicit offset of 0.0 stays at the top edge and is not
        // centred.
        graph.addPort(&node, std::move(id), side, spec.offset.value_or(node.height / 2.0));
    }
}

}  // namespace

std::vector<PortSpec> portSpecs(const PortsInput& raw, double nodeCrossExtent)
{
    std::vector<PortSpec> specs;
    switch (raw.kind) {
    case PortsInput::Kind::None:
        break;
    case PortsInput::Kind::Count:
        // A zero or negative count gives no ports, which leaves the side to pickPort's automatic
        // one.
        if (raw.count > 0) {
            specs.reserve(static_cast<std::size_t>(raw.count));  // fails fast on absurd counts
            // Dividing by count + 1 keeps ports off the corners: height 56 with 3 ports gives step
            // 14 and offsets 14, 28 and 42.
            const double step = nodeCrossExtent / (static_cast<double>(raw.count) + 1.0);
            for (std::int64_t k = 1; k <= raw.count; ++k)
                specs.push_back({std::string(), step * static_cast<double>(k)});
        }
        break;
    case PortsInput::Kind::Entries:
        specs = raw.entries;
        break;
    }
    return specs;
}

LPort* pickPort(LGraph& graph, LNode& node, std::optional<std::int64_t> index, PortSide side)
{
    std::vector<LPort*>& candidates = side == PortSide::East ? node.out_ports : node.in_ports;
    if (!candidates.empty()) {
        const std::int64_t i = index.value_or(0);
        // The range test runs on the signed value, because a negative index cast to size_t would
        // become huge.
        if (i >= 0 && i < static_cast<std::int64_t>(candidates.size()))
            return candidates[static_cast<std::size_t>(i)];
        return candidates.front();
    }
    std::string id = node.id + (side == PortSide::East ? ":out:auto" : ":in:auto");
    // addPort appends to the list that candidates refers to, so the next call for this side finds
    // the port and returns it.
    return graph.addPort(&node, std::move(id), side, node.height / 2.0);
}

std::unique_ptr<LGraph> buildGraph(const std::vector<NodeInput>& nodes,
                                   const std::vector<EdgeInput>& edges,
                                   const LayoutOptions* options)
{
    LayoutOptions resolved = options ? options->resolved() : LayoutOptions{}.resolved();
    // Read before the next line moves resolved into the graph.
    const bool transposed = isTransposed(resolved.direction);
    auto graph = std::make_unique<LGraph>(std::move(resolved));
    graph->nodes.reserve(nodes.size());

    std::unordered_map<std::string_view, LNode*> byId;  // lookup only; a later duplicate wins
    byId.reserve(nodes.size());
    for (const NodeInput& input : nodes) {
        double width = sizeOrDefault(input.width, kDefaultNodeWidth);
        double height = sizeOrDefault(input.height, kDefaultNodeHeight);
        std::optional<double> x = input.x;
        std::optional<double> y = input.y;
        if (transposed) {
            std::swap(width, height);
            std::swap(x, y);
        }
        LNode* node = graph->addNode(input.id, width, height);
        node->origin_x = x;
        node->origin_y = y;
        addPorts(*graph, *node, input.input_ports, PortSide::West);
        addPorts(*graph, *node, input.output_ports, PortSide::East);
        // The key views the id inside the pooled node, which keeps its address while the graph
        // lives. A duplicate id replaces only the mapped node.
        byId[node->id] = node;
    }

    graph->edges.reserve(edges.size());
    graph->chains.reserve(edges.size());
    graph->reversed_originals.reserve(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const EdgeInput& input = edges[i];
        auto source = byId.find(input.source);
        auto target = byId.find(input.target);
        // Tested before any port is picked, so a dropped edge leaves no automatic port behind.
        if (source == byId.end() || target == byId.end() || source->second == target->second)
            continue;
        std::string id = input.id.empty() ? "e" + std::to_string(i) : input.id;
        LPort* sourcePort = pickPort(*graph, *source->second, input.source_port, PortSide::East);
        LPort* targetPort = pickPort(*graph, *target->second, input.target_port, PortSide::West);
        LEdge* edge = graph->addEdge(id, sourcePort, targetPort, id);
        graph->chains.set(id, {edge});
        graph->reversed_originals.set(id, false);
    }
    return graph;
}

}  // namespace plexora::layout
