#include "core/tiered_layout/p3_ordering/adjacent_swap.hpp"

#include <algorithm>
#include <set>

namespace plexora::layout {

namespace {

/// Exact, ordered key of a neighbour end: position first, then port index.
std::int64_t endKey(int position, int port)
{
    return (static_cast<std::int64_t>(position) << 32) + static_cast<std::int64_t>(port);
}

/// Sorted keys of the neighbours of `segments` in layer list `layer` (none when layer < 0).
std::vector<std::int64_t> neighborKeys(const LayeredIndex& index, const std::vector<int>& segments,
                                       int layer, bool useSource)
{
    std::vector<std::int64_t> keys;
    if (layer < 0)
        return keys;
    for (int s : segments) {
        const Segment& seg = index.segments[static_cast<std::size_t>(s)];
        const int neighbor = useSource ? seg.source : seg.target;
        const int pos = positionIn(index, neighbor, static_cast<std::size_t>(layer));
        if (pos >= 0)
            keys.push_back(endKey(pos, useSource ? seg.sourcePort : seg.targetPort));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

/// Pairs (x from left, y from right) with y < x, both ascending: one merge walk.
std::int64_t crossPairs(const std::vector<std::int64_t>& left,
                        const std::vector<std::int64_t>& right)
{
    std::int64_t count = 0;
    std::size_t below = 0;
    for (std::int64_t x : left) {
        while (below < right.size() && right[below] < x)
            ++below;
        count += static_cast<std::int64_t>(below);
    }
    return count;
}

struct Neighbors {
    std::vector<std::int64_t> up;
    std::vector<std::int64_t> down;
};

/// Crossings saved by exchanging a (first) and b (second).
std::int64_t swapGain(const Neighbors& a, const Neighbors& b)
{
    std::int64_t delta = 0;
    if (!a.up.empty() && !b.up.empty())
        delta += crossPairs(a.up, b.up) - crossPairs(b.up, a.up);
    if (!a.down.empty() && !b.down.empty())
        delta += crossPairs(a.down, b.down) - crossPairs(b.down, a.down);
    return delta;
}

}  // namespace

std::int64_t sortedCrossPairs(const std::vector<double>& left, const std::vector<double>& right)
{
    std::int64_t count = 0;
    for (double value : left)
        count += std::lower_bound(right.begin(), right.end(), value) - right.begin();
    return count;
}

std::vector<int> adjacentSwap(const LayeredIndex& index, const std::vector<int>& layer, int upper,
                              int lower)
{
    if (layer.size() < 2)
        return layer;
    const std::size_t n = layer.size();
    std::vector<Neighbors> neighbors(n);
    for (std::size_t slot = 0; slot < n; ++slot) {
        const auto node = static_cast<std::size_t>(layer[slot]);
        neighbors[slot].up = neighborKeys(index, index.incoming[node], upper, true);
        neighbors[slot].down = neighborKeys(index, index.outgoing[node], lower, false);
    }
    // `ordered` holds slots of `layer`; `pending` the places whose pair has not been judged since
    // one of its two nodes last moved.
    std::vector<std::size_t> ordered(n);
    for (std::size_t i = 0; i < n; ++i)
        ordered[i] = i;
    std::set<std::size_t> pending;
    for (std::size_t i = 0; i + 1 < n; ++i)
        pending.insert(pending.end(), i);

    std::size_t guard = 0;
    bool improved = true;
    while (improved && guard < 4 * n) {
        ++guard;
        improved = false;
        std::size_t from = 0;
        for (auto it = pending.lower_bound(from); it != pending.end(); it = pending.lower_bound(from)) {
            const std::size_t place = *it;
            pending.erase(it);
            if (swapGain(neighbors[ordered[place]], neighbors[ordered[place + 1]]) > 0) {
                std::swap(ordered[place], ordered[place + 1]);
                improved = true;
                if (place > 0)
                    pending.insert(place - 1);
                if (place + 2 < n)
                    pending.insert(place + 1);
            }
            from = place + 1;
        }
    }
    std::vector<int> result;
    result.reserve(n);
    for (std::size_t slot : ordered)
        result.push_back(layer[slot]);
    return result;
}

}  // namespace plexora::layout
