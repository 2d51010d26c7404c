#pragma once
// Local refinement of the layer sweep: exchange adjacent nodes of one layer while that strictly
// lowers the crossings with the layers on both sides.
//
// Pass after pass, the layer is walked from left to right and a pair is exchanged when the
// crossings it saves towards the layer before and the layer after add up to more than zero (a
// saving on one side may pay for a smaller loss on the other). A node moved right is compared
// again at once, so one pass can carry it several places. At most 4 x n passes for n nodes.
//
// Speed: the crossings between two nodes depend only on the two nodes (the neighbouring layers
// stay fixed during the call), and a pair judged "keep" stays so until one of its two places
// changes. Each pass therefore only looks at the places next to an earlier exchange; the
// exchanges made, their order and the pass count are those of comparing every adjacent pair in
// every pass.
//
// Departure: neighbour ends are compared by the exact pair (position, port index), which orders
// them like position + (port + 1) / 64 while port indices stay below 63 and keeps counting
// exactly beyond.

#include <cstdint>
#include <vector>

#include "core/tiered_layout/p3_ordering/layered_index.hpp"

namespace plexora::layout {

/// Number of pairs (x from `left`, y from `right`) with y < x; `right` must be ascending.
std::int64_t sortedCrossPairs(const std::vector<double>& left, const std::vector<double>& right);

/// The refined order of `layer`. `upper` and `lower` are the indexes of the layer lists before
/// and after it, or -1 when there is none. A layer of fewer than two nodes comes back unchanged.
std::vector<int> adjacentSwap(const LayeredIndex& index, const std::vector<int>& layer, int upper,
                              int lower);

}  // namespace plexora::layout
