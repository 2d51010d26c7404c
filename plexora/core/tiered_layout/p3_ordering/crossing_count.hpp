#pragma once
// Crossing counting between adjacent layers of a layered graph.
//
// Two segments between layers k and k+1 cross when their order on the upper side (source position,
// then source port index) disagrees with their order on the lower side (target position, then
// target port index). The count sorts the segments by their upper ends and counts the inversions
// of their lower ends with a Fenwick tree (Barth, Juenger & Mutzel 2002, "Simple and efficient
// bilayer cross counting"): O(m log m) per layer pair instead of comparing every pair.
//
// Departure: lower ends are ordered by the exact pair (position, port index). A packed key of
// position x 256 + port would order the same pairs identically while every port index is below
// 256, and would let keys of neighbouring positions overlap from there on; the exact pair never
// does, so the count is exact for any number of ports.
//
// Pure functions: nothing here changes a graph.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/tiered_layout/p3_ordering/layered_index.hpp"

namespace plexora::layout {

class LGraph;

/// Number of index pairs i < j with sequence[i] > sequence[j] (equal values never count).
/// Values may be any 64-bit integers; they are ranked first, so memory grows with the length of
/// the sequence, not with its largest value.
std::int64_t countInversions(const std::vector<std::int64_t>& sequence);

/// One segment between two adjacent layers, as the counting sees it.
struct SegmentEnds {
    int upperPos = 0;    ///< position of the source node in the upper layer
    int sourcePort = 0;  ///< index of the source port on its side
    int lowerPos = 0;    ///< position of the target node in the lower layer
    int targetPort = 0;  ///< index of the target port on its side
};

/// Crossings among the given segments of one layer pair. Sorts `segments` in place.
std::int64_t countSegmentCrossings(std::vector<SegmentEnds>& segments);

/// Crossings between layer lists `upper` and `upper` + 1 of the index: the segments ending in the
/// lower list whose source stands in the upper list.
std::int64_t crossingsBetween(const LayeredIndex& index, std::size_t upper);

/// Total crossings over every adjacent pair of layer lists, for their current order.
std::int64_t countCrossings(const LayeredIndex& index);
/// The same for a graph as it stands.
std::int64_t countCrossings(const LGraph& graph);

}  // namespace plexora::layout
