#include "core/tiered_layout/p5_routing/track_assignment.hpp"

#include "core/tiered_layout/p3_ordering/layered_index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace plexora::layout {

namespace {

/// Min-tree over track ends; finds the lowest track in [0, used) whose end is <= a bound.
class TrackEnds {
public:
    explicit TrackEnds(std::size_t capacity)
    {
        while (m_leaves < capacity)
            m_leaves *= 2;
        m_min.assign(2 * m_leaves, std::numeric_limits<double>::infinity());
    }

    void set(std::size_t track, double end)
    {
        std::size_t i = track + m_leaves;
        m_min[i] = end;
        for (i /= 2; i > 0; i /= 2)
            m_min[i] = std::min(m_min[2 * i], m_min[2 * i + 1]);
    }

    /// Lowest track below `used` whose end is <= bound, or `used` when there is none.
    std::size_t firstAtOrBelow(double bound, std::size_t used) const
    {
        if (used == 0 || m_min[1] > bound)
            return used;
        std::size_t i = 1;
        while (i < m_leaves)
            i = m_min[2 * i] <= bound ? 2 * i : 2 * i + 1;
        const std::size_t track = i - m_leaves;
        return track < used ? track : used;
    }

private:
    std::size_t m_leaves = 1;
    std::vector<double> m_min;
};

/// Lower and upper end as a two-value min / max keeps them (the first unless the second is
/// strictly beyond it).
std::pair<double, double> ends(const std::pair<double, double>& interval)
{
    const auto [start, stop] = interval;
    return {stop < start ? stop : start, stop > start ? stop : start};
}

std::vector<int> assignTracksByScan(const std::vector<std::pair<double, double>>& intervals,
                                    const std::vector<std::size_t>& order)
{
    std::vector<int> tracks(intervals.size(), 0);
    std::vector<double> trackEnds;
    for (std::size_t k : order) {
        const auto [lo, hi] = ends(intervals[k]);
        std::size_t track = 0;
        while (track < trackEnds.size() && !(trackEnds[track] <= lo))
            ++track;
        if (track == trackEnds.size())
            trackEnds.push_back(hi);
        else
            trackEnds[track] = hi;
        tracks[k] = static_cast<int>(track);
    }
    return tracks;
}

}  // namespace

std::vector<int> assignTracks(const std::vector<std::pair<double, double>>& intervals)
{
    std::vector<std::size_t> order(intervals.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const bool hasNaN = std::any_of(intervals.begin(), intervals.end(), [](const auto& iv) {
        return std::isnan(iv.first) || std::isnan(iv.second);
    });
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return totalLess(intervals[a].first, intervals[b].first);
    });
    // The min-tree cannot tell a NaN end (which never qualifies) from an infinite one (which may);
    // such rare input takes the plain scan.
    if (hasNaN)
        return assignTracksByScan(intervals, order);

    std::vector<int> tracks(intervals.size(), 0);
    TrackEnds trackEnds(intervals.size());
    std::size_t used = 0;
    for (std::size_t k : order) {
        const auto [lo, hi] = ends(intervals[k]);
        const std::size_t track = trackEnds.firstAtOrBelow(lo, used);
        if (track == used)
            ++used;
        trackEnds.set(track, hi);
        tracks[k] = static_cast<int>(track);
    }
    return tracks;
}

}  // namespace plexora::layout
