#pragma once
// Ordering step of the layer sweep: sort one layer against a fixed neighbouring layer.
//
// Follows the barycenter heuristic (Sugiyama, Tagawa & Toda 1981) and the weighted median
// (Gansner, Koutsofios, North & Vo 1993). A neighbour at reference position p reached through
// port index k contributes p + (k + 1) / 64, so edges from one neighbour pull in port order. A
// node without neighbours in the reference layer keeps its own index as its measure. Ties are
// broken by node index (the graph's canonical node order), so the result depends neither on the
// sort's stability nor on the ids the caller gave its nodes.
//
// Pure functions: the graph is not changed; the result is a new order.

#include <cstddef>
#include <vector>

#include "core/tiered_layout/p3_ordering/layered_index.hpp"

namespace plexora::layout {

/// The neighbour position of a neighbour at `refPos` reached through port index `port`.
inline double neighborPosition(int refPos, int port)
{
    return static_cast<double>(refPos) + static_cast<double>(port + 1) / 64.0;
}

/// Sorted neighbour positions of `segments` against layer list `refLayer`: the neighbour is each
/// segment's source (`useSource`) or target, its port the segment's port on that end. Segments
/// whose neighbour is not in the reference layer contribute nothing.
std::vector<double> neighborPositions(const LayeredIndex& index, const std::vector<int>& segments,
                                      std::size_t refLayer, bool useSource);

/// Weighted median of ascending positions: -1.0 for none; the middle one for an odd count; the
/// mean of two; for an even count of four or more the two middle values weighted towards the
/// side whose values spread less.
double weightedMedian(const std::vector<double>& sortedPositions);

/// New order of `layer` against reference layer list `refLayer`, sorted by (measure, index); the
/// measure is the weighted median (`useMedian`) or the mean of the neighbour positions found
/// through `adjacency` (per node, the segments towards the reference layer), or the node's own
/// index in `layer` when it has none.
std::vector<int> orderByNeighbors(const LayeredIndex& index, const std::vector<int>& layer,
                                  const std::vector<std::vector<int>>& adjacency,
                                  std::size_t refLayer, bool useMedian, bool useSource);

}  // namespace plexora::layout
