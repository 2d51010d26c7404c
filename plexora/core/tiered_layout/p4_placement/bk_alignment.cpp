/*
 * Groups nodes of successive layers into blocks that can later share one cross-axis coordinate.
 * Segments that cross an inner segment are marked first; the alignment then joins each node to a
 * median neighbour in the adjacent layer, unless the segment is marked or would cross or share an
 * earlier link. The result is a root per node, which the last step turns into member lists. Marks
 * are stored from source to target, so one set serves every sweep direction. The index's positions
 * must match its layers throughout.
 */
#include "core/tiered_layout/p4_placement/bk_alignment.hpp"

#include <algorithm>
#include <utility>

namespace plexora::layout {

ConflictMarks markType1Conflicts(const LayeredIndex& index)
{
    ConflictMarks marked;
    for (std::size_t i = 1; i < index.layers.size(); ++i) {
        const std::size_t upper = i - 1;
        const std::vector<int>& lower = index.layers[i];
        const int lastUpper = static_cast<int>(index.layers[upper].size()) - 1;
        // k0 and k1 are the upper positions of the inner segments on either side of a run of lower
        // nodes; at the ends of the layer the first and last upper positions stand in for them.
        int k0 = 0;
        std::size_t scan = 0;
        for (std::size_t l1 = 0; l1 < lower.size(); ++l1) {
            const int node = lower[l1];
            int innerSource = -1;
            if (index.isDummy(node)) {
                for (int s : index.incoming[static_cast<std::size_t>(node)]) {
                    const int source = index.segments[static_cast<std::size_t>(s)].source;
                    if (index.isDummy(source)) {
                        innerSource = source;
                        break;
                    }
                }
            }
            const bool last = l1 + 1 == lower.size();
            // A run is closed only by an inner segment or by the end of the layer; until then its
            // right bound is unknown.
            if (innerSource < 0 && !last)
                continue;
            int k1 = lastUpper;
            if (innerSource >= 0) {
                const int pos = positionIn(index, innerSource, upper);
                k1 = pos >= 0 ? pos : lastUpper;
            }
            // scan is not reset between runs, so each lower node is examined once per layer pair.
            for (; scan <= l1; ++scan) {
                const int scanned = lower[scan];
                for (int s : index.incoming[static_cast<std::size_t>(scanned)]) {
                    const Segment& seg = index.segments[static_cast<std::size_t>(s)];
                    const int k = positionIn(index, seg.source, upper);
                    if (k < 0)
                        continue;
                    // With an inner segment from upper position 1 to lower position 1, the first
                    // run has k0 = 0 and k1 = 1. A segment from upper position 2 to lower position
                    // 0 has k = 2 > 1, so it crosses and is marked. A segment ending exactly on a
                    // bound is not.
                    if (k < k0 || k > k1)
                        marked.mark(seg.source, seg.target);
                }
            }
            k0 = k1;
        }
    }
    return marked;
}

std::vector<int> alignBlocks(const LayeredIndex& index, bool downward, bool leftward,
                             const ConflictMarks& marked)
{
    const std::size_t n = index.nodeCount();
    std::vector<int> root(n);
    std::vector<int> align(n);
    // Every node starts as a block of its own, its own root and its own successor.
    for (std::size_t v = 0; v < n; ++v)
        root[v] = align[v] = static_cast<int>(v);
    const std::size_t count = index.layers.size();
    if (count < 2)
        return root;

    std::vector<std::pair<int, int>> neighbors;  // (position in the adjacent layer, node)
    std::vector<int> seenBy(n, -1);              // neighbour -> the node that last took it
    const auto alignLayer = [&](std::size_t i, std::size_t adjacent) {
        const std::vector<int>& layer = index.layers[i];
        // r is the adjacent position used by the latest link. It starts just outside the layer, so
        // that the first or last position can still be taken.
        int r = leftward ? -1 : static_cast<int>(index.layers[adjacent].size());
        for (std::size_t step = 0; step < layer.size(); ++step) {
            const int node = leftward ? layer[step] : layer[layer.size() - 1 - step];
            const auto v = static_cast<std::size_t>(node);
            neighbors.clear();
            for (int s : downward ? index.incoming[v] : index.outgoing[v]) {
                const Segment& seg = index.segments[static_cast<std::size_t>(s)];
                const int neighbor = downward ? seg.source : seg.target;
                const int pos = positionIn(index, neighbor, adjacent);
                if (pos < 0)
                    continue;
                // The stamp is the node itself, so the array needs no clearing from one node to
                // the next.
                int& seen = seenBy[static_cast<std::size_t>(neighbor)];
                if (seen == node)  // several segments to one neighbour count once
                    continue;
                seen = node;
                neighbors.emplace_back(pos, neighbor);
            }
            if (neighbors.empty())
                continue;
            std::sort(neighbors.begin(), neighbors.end());
            const std::size_t c = neighbors.size();
            std::size_t medians[2] = {c / 2, c / 2};
            std::size_t medianCount = 1;
            // An even count has two medians: of four neighbours, a leftward sweep tries index 1
            // and then 2, the other sweep 2 and then 1. An odd count leaves just the middle one.
            if (c % 2 == 0) {
                medianCount = 2;
                medians[0] = leftward ? c / 2 - 1 : c / 2;
                medians[1] = leftward ? c / 2 : c / 2 - 1;
            }
            for (std::size_t m = 0; m < medianCount; ++m) {
                // align[v] no longer points to the node once the first median was accepted, so the
                // second is only a fallback.
                if (align[v] != node)
                    break;
                const auto [pos, neighbor] = neighbors[medians[m]];
                const bool isMarked = downward ? marked.contains(neighbor, node)
                                               : marked.contains(node, neighbor);
                if (isMarked)
                    continue;
                // The comparison is strict: a smaller position (leftward) would cross an earlier
                // link, and an equal one would put two nodes of this layer into one block.
                if (leftward ? !(r < pos) : !(r > pos))
                    continue;
                const auto u = static_cast<std::size_t>(neighbor);
                // Each block is a ring through align. Joining 7 to 3 and then 9 to 7 gives 3 -> 7
                // -> 9 -> 3, all with root 3. The old end u now points to the node, and the node
                // points back to the root.
                align[u] = node;
                root[v] = root[u];
                align[v] = root[v];
                r = pos;
            }
        }
    };
    // Layers are taken moving away from the starting side, so root[u] is already final when the
    // next layer copies it.
    if (downward) {
        for (std::size_t i = 1; i < count; ++i)
            alignLayer(i, i - 1);
    } else {
        // The test decrements i first: with three layers the body runs for 1 and then 0, and the
        // last layer, which has no next one, is skipped.
        for (std::size_t i = count - 1; i-- > 0;)
            alignLayer(i, i + 1);
    }
    return root;
}

std::vector<std::vector<int>> blocksFromRoot(const std::vector<int>& root)
{
    std::vector<int> blockOfRoot(root.size(), -1);
    std::vector<std::vector<int>> blocks;
    for (std::size_t v = 0; v < root.size(); ++v) {
        // A reference, so that a new block number is stored for later members. Roots {2, 1, 2}
        // give the blocks {0, 2} and {1}: numbering follows the first member met, not the root's
        // index.
        int& block = blockOfRoot[static_cast<std::size_t>(root[v])];
        if (block < 0) {
            block = static_cast<int>(blocks.size());
            blocks.emplace_back();
        }
        blocks[static_cast<std::size_t>(block)].push_back(static_cast<int>(v));
    }
    return blocks;
}

}  // namespace plexora::layout
