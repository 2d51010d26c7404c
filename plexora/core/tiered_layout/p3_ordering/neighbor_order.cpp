/*
 * Ranks the nodes of one layer by where their neighbours stand in a fixed reference layer. The
 * positions of a node's neighbours are gathered into a sorted list and reduced to one number, the
 * weighted median or the mean, and the layer is then sorted by these numbers. Positions are read
 * through positionIn, so the index must be up to date for the reference layer before a call.
 */
#include "core/tiered_layout/p3_ordering/neighbor_order.hpp"

#include <algorithm>
#include <numeric>

namespace plexora::layout {

namespace {

/// neighborPositions into a reused buffer.
void collectPositions(const LayeredIndex& index, const std::vector<int>& segments,
                      std::size_t refLayer, bool useSource, std::vector<double>& positions)
{
    positions.clear();
    for (int s : segments) {
        const Segment& seg = index.segments[static_cast<std::size_t>(s)];
        const int neighbor = useSource ? seg.source : seg.target;
        const int pos = positionIn(index, neighbor, refLayer);
        if (pos < 0)
            continue;
        positions.push_back(neighborPosition(pos, useSource ? seg.sourcePort : seg.targetPort));
    }
    std::sort(positions.begin(), positions.end());
}

}  // namespace

std::vector<double> neighborPositions(const LayeredIndex& index, const std::vector<int>& segments,
                                      std::size_t refLayer, bool useSource)
{
    std::vector<double> positions;
    collectPositions(index, segments, refLayer, useSource, positions);
    return positions;
}

double weightedMedian(const std::vector<double>& p)
{
    const std::size_t count = p.size();
    const std::size_t mid = count / 2;
    if (count == 0)
        return -1.0;
    if (count % 2 == 1)
        return p[mid];
    if (count == 2)
        return (p[0] + p[1]) * 0.5;
    const double left = p[mid - 1] - p[0];
    const double right = p[count - 1] - p[mid];
    // Both halves have no spread, as in 2, 2, 5, 5: the weights below would give 0 / 0, so the
    // plain mean, 3.5, is used.
    if (left + right == 0.0)
        return (p[mid - 1] + p[mid]) * 0.5;
    // Each middle value is weighted by the spread of the opposite side. For 0, 1, 4, 10, left is 1
    // and right is 6, giving (1 * 6 + 4 * 1) / 7, about 1.43, close to the tighter left side.
    return (p[mid - 1] * right + p[mid] * left) / (left + right);
}

std::vector<int> orderByNeighbors(const LayeredIndex& index, const std::vector<int>& layer,
                                  const std::vector<std::vector<int>>& adjacency,
                                  std::size_t refLayer, bool useMedian, bool useSource)
{
    std::vector<double> measure(layer.size());
    std::vector<double> neighbors;
    for (std::size_t i = 0; i < layer.size(); ++i) {
        const auto node = static_cast<std::size_t>(layer[i]);
        collectPositions(index, adjacency[node], refLayer, useSource, neighbors);
        // Taken before either reduction, so the -1.0 for an empty list never becomes a measure and
        // the mean never divides by zero.
        if (neighbors.empty())
            measure[i] = static_cast<double>(i);
        else if (useMedian)
            measure[i] = weightedMedian(neighbors);
        else
            measure[i] = std::accumulate(neighbors.begin(), neighbors.end(), 0.0)
                         / static_cast<double>(neighbors.size());
    }
    std::vector<std::size_t> slots(layer.size());
    std::iota(slots.begin(), slots.end(), std::size_t{0});
    // Slots are sorted instead of nodes because measure is indexed by place in the layer, not by
    // node.
    std::sort(slots.begin(), slots.end(), [&](std::size_t a, std::size_t b) {
        if (measure[a] != measure[b])
            return measure[a] < measure[b];
        return layer[a] < layer[b];
    });
    std::vector<int> ranked;
    ranked.reserve(layer.size());
    for (std::size_t slot : slots)
        ranked.push_back(layer[slot]);
    return ranked;
}

}  // namespace plexora::layout
