#pragma once
// Hand-built layered graphs (the state after layering) for the tests of ordering, placement and
// routing, and a seeded generator of random layered graphs for comparisons with plain versions.

#include "core/tiered_layout/layout_graph.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace plexora::layout::testing {

/// Builds a layered graph node by node; ports are created on demand up to the index asked for.
class LayeredBuilder {
public:
    explicit LayeredBuilder(LayoutOptions options = {})
        : m_graph(std::make_unique<LGraph>(options.resolved()))
    {
    }

    LNode* node(const std::string& id, int layer, double height = 56.0, double width = 140.0)
    {
        LNode* n = m_graph->addNode(id, width, height);
        n->layer = layer;
        n->order = static_cast<int>(m_graph->nodes.size());
        m_byId[id] = n;
        return n;
    }

    LNode* dummy(const std::string& id, int layer)
    {
        LNode* n = m_graph->addNode(id, 0.0, 0.0, NodeKind::LongEdge);
        n->layer = layer;
        n->order = static_cast<int>(m_graph->nodes.size());
        m_byId[id] = n;
        return n;
    }

    LEdge* edge(const std::string& source, const std::string& target, int sourcePort = 0,
                int targetPort = 0)
    {
        LNode* s = m_byId.at(source);
        LNode* t = m_byId.at(target);
        LPort* sp = portOf(s, PortSide::East, sourcePort);
        LPort* tp = portOf(t, PortSide::West, targetPort);
        const std::string id = source + ">" + target + "#" + std::to_string(m_graph->edges.size());
        return m_graph->addEdge(id, sp, tp, id);
    }

    /// Groups the nodes into layers in creation order and hands the graph over.
    std::unique_ptr<LGraph> finish()
    {
        m_graph->rebuildLayers();
        return std::move(m_graph);
    }

    LGraph& graph() { return *m_graph; }

private:
    LPort* portOf(LNode* node, PortSide side, int index)
    {
        auto& ports = side == PortSide::East ? node->out_ports : node->in_ports;
        while (static_cast<int>(ports.size()) <= index) {
            const double offset = 8.0 * static_cast<double>(ports.size() + 1);
            m_graph->addPort(node, node->id + (side == PortSide::East ? ":out:" : ":in:")
                                       + std::to_string(ports.size()),
                             side, offset);
        }
        return ports[static_cast<std::size_t>(index)];
    }

    std::unique_ptr<LGraph> m_graph;
    std::map<std::string, LNode*> m_byId;
};

/// A random layered graph: `layers` layers of 1..maxWidth nodes (about a fifth dummies), edges
/// only between adjacent layers, random port indices below `maxPort`, random heights.
inline std::unique_ptr<LGraph> randomLayered(std::mt19937& rng, int layers, int maxWidth,
                                             int edgesPerNode, int maxPort,
                                             LayoutOptions options = {})
{
    LayeredBuilder b(options);
    std::vector<std::vector<std::string>> ids(static_cast<std::size_t>(layers));
    std::uniform_int_distribution<int> width(1, maxWidth);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> height(1, 8);
    int counter = 0;
    for (int l = 0; l < layers; ++l) {
        const int count = width(rng);
        for (int i = 0; i < count; ++i) {
            const std::string id = "n" + std::to_string(counter++);
            if (percent(rng) < 20)
                b.dummy(id, l);
            else
                b.node(id, l, 10.0 * height(rng), 20.0 * height(rng));
            ids[static_cast<std::size_t>(l)].push_back(id);
        }
    }
    std::uniform_int_distribution<int> port(0, maxPort - 1);
    for (int l = 0; l + 1 < layers; ++l) {
        const auto& upper = ids[static_cast<std::size_t>(l)];
        const auto& lower = ids[static_cast<std::size_t>(l + 1)];
        std::uniform_int_distribution<std::size_t> pickUpper(0, upper.size() - 1);
        std::uniform_int_distribution<std::size_t> pickLower(0, lower.size() - 1);
        const std::size_t count = upper.size() * static_cast<std::size_t>(edgesPerNode);
        for (std::size_t e = 0; e < count; ++e)
            b.edge(upper[pickUpper(rng)], lower[pickLower(rng)], port(rng), port(rng));
    }
    auto graph = b.finish();
    // Shuffle each layer so that orders are not creation order.
    for (auto& layer : graph->layers) {
        std::shuffle(layer.begin(), layer.end(), rng);
        for (std::size_t i = 0; i < layer.size(); ++i)
            layer[i]->order = static_cast<int>(i);
    }
    return graph;
}

}  // namespace plexora::layout::testing
