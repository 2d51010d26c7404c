/*
 * Counts crossings by turning each lower segment end into a small integer rank and summing
 * inversions in one left-to-right walk. The overloads of countCrossings feed crossingsBetween,
 * which collects the segments of one layer pair and hands them to countSegmentCrossings. That
 * function and countInversions differ only in how they build ranks; both finish in
 * countRankInversions. Positions come from the index, so they must be refreshed after a layer is
 * reordered and before a count.
 */
#include "core/tiered_layout/p3_ordering/crossing_count.hpp"

#include "core/tiered_layout/layout_graph.hpp"

#include <algorithm>
#include <tuple>

namespace plexora::layout {

namespace {

/// Fenwick tree over ranks 0..size-1 counting how many values were added at or below a rank.
class CountTree {
public:
    explicit CountTree(std::size_t size) : m_tree(size + 1, 0) {}
    void add(std::size_t rank)
    {
        // Slots are 1-based because i & (~i + 1) isolates the lowest set bit, which is 0 for i = 0
        // and would never advance. With size 8, rank 4 starts at slot 5 and updates slots 5, 6 and
        // 8.
        for (std::size_t i = rank + 1; i < m_tree.size(); i += i & (~i + 1))
            ++m_tree[i];
    }
    std::int64_t countAtOrBelow(std::size_t rank) const
    {
        std::int64_t sum = 0;
        for (std::size_t i = rank + 1; i > 0; i -= i & (~i + 1))
            sum += m_tree[i];
        return sum;
    }

private:
    std::vector<std::int64_t> m_tree;
};

/// Inversions of a sequence of ranks in [0, rankCount).
std::int64_t countRankInversions(const std::vector<std::size_t>& ranks, std::size_t rankCount)
{
    CountTree tree(rankCount);
    std::int64_t inversions = 0;
    std::int64_t seen = 0;
    for (std::size_t rank : ranks) {
        // Earlier values minus those at or below this rank leaves the strictly greater ones, so
        // equal ranks add nothing. Ranks 2, 0, 1 add 0, then 1 - 0, then 2 - 1, giving 2.
        inversions += seen - tree.countAtOrBelow(rank);
        ++seen;
        tree.add(rank);
    }
    return inversions;
}

}  // namespace

std::int64_t countInversions(const std::vector<std::int64_t>& sequence)
{
    if (sequence.empty())
        return 0;
    std::vector<std::int64_t> values(sequence);
    std::sort(values.begin(), values.end());
    // Duplicates must go so that equal values share one rank: 50, 10, 50 becomes ranks 1, 0, 1 and
    // counts one inversion.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<std::size_t> ranks;
    ranks.reserve(sequence.size());
    for (std::int64_t v : sequence)
        ranks.push_back(static_cast<std::size_t>(
            std::lower_bound(values.begin(), values.end(), v) - values.begin()));
    return countRankInversions(ranks, values.size());
}

std::int64_t countSegmentCrossings(std::vector<SegmentEnds>& segments)
{
    if (segments.size() < 2)
        return 0;
    // Lower ends break ties, so segments leaving the same upper port come in ascending lower order
    // and add no inversions among themselves.
    std::sort(segments.begin(), segments.end(), [](const SegmentEnds& a, const SegmentEnds& b) {
        return std::tie(a.upperPos, a.sourcePort, a.lowerPos, a.targetPort)
            < std::tie(b.upperPos, b.sourcePort, b.lowerPos, b.targetPort);
    });
    // Rank lower ends by (position, port) through per-position port ranges: the ranks order the
    // pairs exactly as the pairs compare, and stay below segments + positions.
    int maxPos = 0;
    for (const SegmentEnds& s : segments)
        maxPos = std::max(maxPos, s.lowerPos);
    // Each position reserves one rank more than its largest target port, and a position without
    // segments reserves none. Lower ends (0, 2), (1, 0), (1, 1) give spans 3 and 2, bases 0 and 3,
    // and ranks 2, 3, 4 out of 5.
    std::vector<std::size_t> portSpan(static_cast<std::size_t>(maxPos) + 1, 0);
    for (const SegmentEnds& s : segments) {
        std::size_t& span = portSpan[static_cast<std::size_t>(s.lowerPos)];
        span = std::max(span, static_cast<std::size_t>(s.targetPort) + 1);
    }
    std::vector<std::size_t> base(portSpan.size(), 0);
    std::size_t total = 0;
    for (std::size_t pos = 0; pos < portSpan.size(); ++pos) {
        base[pos] = total;
        total += portSpan[pos];
    }
    std::vector<std::size_t> ranks;
    ranks.reserve(segments.size());
    for (const SegmentEnds& s : segments)
        ranks.push_back(base[static_cast<std::size_t>(s.lowerPos)]
                        + static_cast<std::size_t>(s.targetPort));
    return countRankInversions(ranks, total);
}

std::int64_t crossingsBetween(const LayeredIndex& index, std::size_t upper)
{
    // Needs upper + 1 to be a valid list; there is no check here.
    const std::vector<int>& lower = index.layers[upper + 1];
    std::vector<SegmentEnds> segments;
    for (std::size_t lowerPos = 0; lowerPos < lower.size(); ++lowerPos) {
        for (int s : index.incoming[static_cast<std::size_t>(lower[lowerPos])]) {
            const Segment& seg = index.segments[static_cast<std::size_t>(s)];
            const int upperPos = positionIn(index, seg.source, upper);
            if (upperPos < 0)
                continue;
            segments.push_back({upperPos, seg.sourcePort, static_cast<int>(lowerPos), seg.targetPort});
        }
    }
    return countSegmentCrossings(segments);
}

std::int64_t countCrossings(const LayeredIndex& index)
{
    std::int64_t total = 0;
    // Adding 1 to upper, rather than subtracting 1 from the size, keeps the unsigned comparison
    // right when there are no layers.
    for (std::size_t upper = 0; upper + 1 < index.layers.size(); ++upper)
        total += crossingsBetween(index, upper);
    return total;
}

std::int64_t countCrossings(const LGraph& graph)
{
    return countCrossings(indexGraph(graph));
}

}  // namespace plexora::layout
