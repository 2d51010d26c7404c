#include "core/tiered_layout/p2_layering/long_edge_splitter.hpp"

#include <optional>
#include <unordered_set>

namespace plexora::layout {

namespace {

std::optional<double> interpolate(const std::optional<double>& from,
                                  const std::optional<double>& to, double t)
{
    if (!from || !to)
        return std::nullopt;
    return *from + (*to - *from) * t;
}

}  // namespace

namespace {

// Splits one edge spanning more than one layer; returns its segments in flow order.
std::vector<LEdge*> splitEdge(LGraph& graph, LEdge& edge, const std::string& originId)
{
    const LNode* source = edge.sourceNode();
    const LNode* target = edge.targetNode();
    const int low = source->layer;
    const int high = target->layer;
    const double span = static_cast<double>(high) - static_cast<double>(low);

    std::vector<LEdge*> segments;
    LPort* previous = edge.source;
    for (int k = low + 1; k < high; ++k) {
        const double t = static_cast<double>(k - low) / span;
        LNode* dummy =
            graph.addNode(graph.nextId("dummy:" + originId), 0.0, 0.0, NodeKind::LongEdge);
        dummy->layer = k;
        dummy->origin_x = interpolate(source->origin_x, target->origin_x, t);
        dummy->origin_y = interpolate(source->origin_y, target->origin_y, t);
        LPort* in = graph.addPort(dummy, dummy->id + ":in", PortSide::West, 0.0);
        LPort* out = graph.addPort(dummy, dummy->id + ":out", PortSide::East, 0.0);
        segments.push_back(graph.makeEdge(graph.nextId(originId + ":seg"), previous, in, originId));
        previous = out;
    }
    segments.push_back(
        graph.makeEdge(graph.nextId(originId + ":seg"), previous, edge.target, originId));
    return segments;
}

bool isLong(const LEdge& edge)
{
    return static_cast<long long>(edge.targetNode()->layer) - edge.sourceNode()->layer > 1;
}

}  // namespace

void insertDummyNodes(LGraph& graph)
{
    std::unordered_set<const LEdge*> replaced;  // membership only
    std::vector<LEdge*> newSegments;

    // Snapshot of the chain entries, in insertion order, before any is replaced.
    const std::vector<std::pair<std::string, std::vector<LEdge*>>> snapshot(graph.chains.begin(),
                                                                            graph.chains.end());
    for (const auto& [originId, chain] : snapshot) {
        if (chain.size() != 1 || !isLong(*chain.front()))
            continue;
        std::vector<LEdge*> segments = splitEdge(graph, *chain.front(), originId);
        replaced.insert(chain.front());
        newSegments.insert(newSegments.end(), segments.begin(), segments.end());
        graph.chains.set(originId, std::move(segments));
    }
    // An edge whose chain entry a later edge with the same id took over is still in `edges`;
    // it is split too (its segments belong to no chain), so every segment spans one layer.
    for (LEdge* edge : graph.edges) {
        if (replaced.count(edge) || !isLong(*edge))
            continue;
        std::vector<LEdge*> segments = splitEdge(graph, *edge, edge->origin_id);
        replaced.insert(edge);
        newSegments.insert(newSegments.end(), segments.begin(), segments.end());
    }
    if (replaced.empty())
        return;

    std::vector<LEdge*> edges;
    edges.reserve(graph.edges.size() + newSegments.size());
    for (LEdge* edge : graph.edges) {
        if (!replaced.count(edge))
            edges.push_back(edge);
    }
    edges.insert(edges.end(), newSegments.begin(), newSegments.end());
    graph.edges = std::move(edges);
    graph.reindex();
}

}  // namespace plexora::layout
