#pragma once
// Greedy interval colouring for the vertical runs of one inter-layer gap.
//
// Intervals are taken in the order of their first value (stable: equal firsts keep their input
// order; the first value need not be the lower end). Each goes onto the lowest-numbered track
// whose last interval ends at or before the new one's lower end, or onto a new track. Intervals
// of one track never overlap; one may begin exactly where another ends.
//
// Speed: the lowest qualifying track is found in a min-tree over the tracks' ends, O(log t)
// instead of scanning every track; the tracks chosen are those of the scan.

#include <utility>
#include <vector>

namespace plexora::layout {

/// Track number per interval (start, stop), in input order.
std::vector<int> assignTracks(const std::vector<std::pair<double, double>>& intervals);

}  // namespace plexora::layout
