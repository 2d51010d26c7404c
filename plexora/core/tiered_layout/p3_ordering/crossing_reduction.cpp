/*
 * Searches for a low-crossing node order on an integer copy of the graph, and writes the best one
 * back only at the end. After seeding, LayerSweep alternates passes that rearrange the index in
 * place, while record() snapshots an improved order. A later pass may therefore worsen the working
 * order without losing the best. Each step relies on positions refreshed by the step before it.
 */
#include "core/tiered_layout/p3_ordering/crossing_reduction.hpp"

#include "core/tiered_layout/graph_utils.hpp"
#include "core/tiered_layout/layout_graph.hpp"
#include "core/tiered_layout/p3_ordering/adjacent_swap.hpp"
#include "core/tiered_layout/p3_ordering/crossing_count.hpp"
#include "core/tiered_layout/p3_ordering/neighbor_order.hpp"
#include "core/tiered_layout/p3_ordering/ordering_seeds.hpp"

#include <cstdint>
#include <optional>

namespace plexora::layout {

namespace {

/// The state one reduceCrossings call shares between its passes.
class LayerSweep {
public:
    // The starting order is copied and counted as the first best, so the result never has more
    // crossings than the seed. The index is held by reference and must outlive the sweep.
    explicit LayerSweep(LayeredIndex& index)
        : m_index(index), m_best(index.layers), m_bestCrossings(countCrossings(index))
    {
    }

    /// Counts the current order; keeps it when strictly better. True once the best has none.
    bool record()
    {
        const std::int64_t crossings = countCrossings(m_index);
        if (crossings < m_bestCrossings) {
            m_bestCrossings = crossings;
            m_best = m_index.layers;
        }
        return m_bestCrossings == 0;
    }

    // Layer 0 stays fixed. Each later layer is ordered against a neighbour this pass has already
    // settled, while the swap step also weighs the layer below.
    void downPass(bool useMedian)
    {
        const std::size_t count = m_index.layers.size();
        for (std::size_t i = 1; i < count; ++i) {
            const int lower = i + 1 < count ? static_cast<int>(i + 1) : -1;
            step(i, m_index.incoming, i - 1, true, useMedian, static_cast<int>(i - 1), lower);
        }
    }

    void upPass(bool useMedian)
    {
        // The test-then-decrement form lets an unsigned index reach 0: three layers visit 1, then
        // 0, leaving the last fixed. At least one layer is required, or the initial subtraction
        // wraps.
        for (std::size_t i = m_index.layers.size() - 1; i-- > 0;) {
            const int upper = i > 0 ? static_cast<int>(i - 1) : -1;
            step(i, m_index.outgoing, i + 1, false, useMedian, upper, static_cast<int>(i + 1));
        }
    }

    const std::vector<std::vector<int>>& best() const { return m_best; }

private:
    void step(std::size_t i, const std::vector<std::vector<int>>& adjacency, std::size_t ref,
              bool useSource, bool useMedian, int upper, int lower)
    {
        std::vector<int> ordered =
            orderByNeighbors(m_index, m_index.layers[i], adjacency, ref, useMedian, useSource);
        m_index.layers[i] = adjacentSwap(m_index, ordered, upper, lower);
        // The next step and the crossing count look nodes up by position, so stale entries would
        // make them judge the old order.
        refreshPositions(m_index, i);
    }

    LayeredIndex& m_index;
    std::vector<std::vector<int>> m_best;
    std::int64_t m_bestCrossings;
};

}  // namespace

void commitOrder(LGraph& graph)
{
    for (auto& layer : graph.layers)
        for (std::size_t pos = 0; pos < layer.size(); ++pos)
            layer[pos]->order = static_cast<int>(pos);
}

void reduceCrossings(LGraph& graph)
{
    if (graph.layers.size() < 2 || graph.options.crossing_strategy == "NONE") {
        commitOrder(graph);
        return;
    }
    // Must precede indexGraph, which throws if a node's index does not lead back to that node.
    graph.reindex();
    LayeredIndex index = indexGraph(graph);
    if (graph.options.crossing_strategy == "INTERACTIVE" && hasUsablePositions(graph)) {
        std::vector<std::optional<double>> originX;
        std::vector<std::optional<double>> originY;
        // Entry i belongs to graph.nodes[i], matching the node numbers used in the index.
        originX.reserve(graph.nodes.size());
        originY.reserve(graph.nodes.size());
        for (const LNode* node : graph.nodes) {
            originX.push_back(node->origin_x);
            originY.push_back(node->origin_y);
        }
        seedInteractive(index, originX, originY);
    } else {
        seedDepthFirst(index);
    }

    // Built only after seeding, since its constructor counts the order it finds.
    LayerSweep sweep(index);
    // Zero or negative thoroughness still gives one sweep; 3 allows up to six passes.
    const std::int64_t sweeps = graph.options.thoroughness > 1 ? graph.options.thoroughness : 1;
    for (std::int64_t iteration = 0; iteration < sweeps; ++iteration) {
        const bool useMedian = iteration % 2 == 0;
        sweep.downPass(useMedian);
        if (sweep.record())
            break;
        sweep.upPass(useMedian);
        if (sweep.record())
            break;
    }

    // Node numbers are turned back into pointers through graph.nodes, whose order must not have
    // changed since the index was built.
    std::vector<std::vector<LNode*>> layers;
    layers.reserve(sweep.best().size());
    for (const std::vector<int>& members : sweep.best()) {
        std::vector<LNode*> layer;
        layer.reserve(members.size());
        for (int node : members)
            layer.push_back(graph.nodes[static_cast<std::size_t>(node)]);
        layers.push_back(std::move(layer));
    }
    graph.layers = std::move(layers);
    commitOrder(graph);
}

}  // namespace plexora::layout
