#include "core/tiered_layout/p3_ordering/adjacent_swap.hpp"

#include <algorithm>

namespace plexora::layout {

namespace {

/// Exact, ordered key of a neighbour end: position first, then port index.
std::int64_t endKey(int position, int port)
{
    return (static_cast<std::int64_t>(position) << 32) + static_cast<std::int64_t>(port);
}

/// Sorted neighbour-end keys of every node of a layer on one side, in one flat buffer.
class SideKeys {
public:
    /// `layer`'s nodes' neighbours in layer list `side` (none when side < 0), through incoming
    /// segments (`useSource`) or outgoing ones.
    SideKeys(const LayeredIndex& index, const std::vector<int>& layer, int side, bool useSource)
    {
        m_begin.reserve(layer.size() + 1);
        m_begin.push_back(0);
        for (int node : layer) {
            if (side >= 0) {
                const auto& segments = useSource ? index.incoming[static_cast<std::size_t>(node)]
                                                 : index.outgoing[static_cast<std::size_t>(node)];
                for (int s : segments) {
                    const Segment& seg = index.segments[static_cast<std::size_t>(s)];
                    const int neighbor = useSource ? seg.source : seg.target;
                    const int pos = positionIn(index, neighbor, static_cast<std::size_t>(side));
                    if (pos >= 0)
                        m_keys.push_back(endKey(pos, useSource ? seg.sourcePort : seg.targetPort));
                }
            }
            std::sort(m_keys.begin() + static_cast<std::ptrdiff_t>(m_begin.back()), m_keys.end());
            m_begin.push_back(m_keys.size());
        }
    }

    /// Keys of the node at `slot` of the layer, ascending.
    std::pair<const std::int64_t*, const std::int64_t*> of(std::size_t slot) const
    {
        return {m_keys.data() + m_begin[slot], m_keys.data() + m_begin[slot + 1]};
    }

private:
    std::vector<std::int64_t> m_keys;
    std::vector<std::size_t> m_begin;
};

using KeyRange = std::pair<const std::int64_t*, const std::int64_t*>;

/// Pairs (x from left, y from right) with y < x, both ascending: one merge walk.
std::int64_t crossPairs(KeyRange left, KeyRange right)
{
    std::int64_t count = 0;
    const std::int64_t* below = right.first;
    for (const std::int64_t* x = left.first; x != left.second; ++x) {
        while (below != right.second && *below < *x)
            ++below;
        count += below - right.first;
    }
    return count;
}

bool empty(KeyRange r)
{
    return r.first == r.second;
}

/// Crossings saved by exchanging the nodes at slots a (first) and b (second), both sides.
std::int64_t swapGain(const SideKeys& up, const SideKeys& down, std::size_t a, std::size_t b)
{
    std::int64_t delta = 0;
    const KeyRange ua = up.of(a), ub = up.of(b);
    if (!empty(ua) && !empty(ub))
        delta += crossPairs(ua, ub) - crossPairs(ub, ua);
    const KeyRange da = down.of(a), db = down.of(b);
    if (!empty(da) && !empty(db))
        delta += crossPairs(da, db) - crossPairs(db, da);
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
    const SideKeys up(index, layer, upper, true);
    const SideKeys down(index, layer, lower, false);
    // `ordered` holds slots of `layer`. `pending[p]` is set while the pair at places p, p + 1 has
    // not been judged since one of its two nodes last moved; [lo, hi] bounds the set flags.
    std::vector<std::size_t> ordered(n);
    for (std::size_t i = 0; i < n; ++i)
        ordered[i] = i;
    std::vector<char> pending(n - 1, 1);
    std::size_t lo = 0;
    std::size_t hi = n - 2;

    std::size_t guard = 0;
    bool improved = true;
    while (improved && guard < 4 * n) {
        ++guard;
        improved = false;
        std::size_t nextLo = n;
        std::size_t nextHi = 0;
        for (std::size_t place = lo; place <= hi && place + 1 < n; ++place) {
            if (!pending[place])
                continue;
            pending[place] = 0;
            if (swapGain(up, down, ordered[place], ordered[place + 1]) <= 0)
                continue;
            std::swap(ordered[place], ordered[place + 1]);
            improved = true;
            if (place > 0) {
                pending[place - 1] = 1;  // judged again in the next pass
                nextLo = std::min(nextLo, place - 1);
                nextHi = std::max(nextHi, place - 1);
            }
            if (place + 2 < n) {
                pending[place + 1] = 1;  // judged next, in this pass
                hi = std::max(hi, place + 1);
            }
        }
        lo = nextLo;
        hi = nextHi;
        if (lo > hi)
            break;
    }
    std::vector<int> result;
    result.reserve(n);
    for (std::size_t slot : ordered)
        result.push_back(layer[slot]);
    return result;
}

}  // namespace plexora::layout
