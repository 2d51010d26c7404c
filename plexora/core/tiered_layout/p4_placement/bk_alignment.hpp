#pragma once
// Brandes-Koepf vertical alignment (Brandes & Koepf 2001, "Fast and simple horizontal coordinate
// assignment"), in the layered graph's normalised frame: "vertical" there is our flow axis.
//
// Type-1 conflicts: a segment that is not inner (inner = both ends dummies) and crosses an inner
// segment is marked and never used for alignment, so long edges stay straight. Marking bounds
// are strict; crossings between two inner segments are not looked for.
//
// One alignment sweeps the layers downward (each node aligns with a median neighbour in the
// previous layer) or upward (in the next layer), visiting each layer's nodes first-to-last
// (`leftward`) or last-to-first. Of two medians the one nearer the sweep's start is tried first.
// The alignments between two layers never cross, so every block holds at most one node per layer.
//
// Pure functions over the index; nothing in the graph changes.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/tiered_layout/p3_ordering/layered_index.hpp"

namespace plexora::layout {

/// Marked segments as (source node index, target node index) pairs.
class ConflictMarks {
public:
    void mark(int source, int target) { m_pairs.insert(key(source, target)); }
    bool contains(int source, int target) const { return m_pairs.count(key(source, target)) != 0; }
    std::size_t size() const { return m_pairs.size(); }

private:
    static std::uint64_t key(int source, int target)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(source)) << 32)
               | static_cast<std::uint32_t>(target);
    }
    std::unordered_set<std::uint64_t> m_pairs;  // membership only, never iterated
};

/// Type-1 conflict marks over every adjacent layer pair.
ConflictMarks markType1Conflicts(const LayeredIndex& index);

/// One alignment: per node index, the node index of its block's root (the member earliest in the
/// sweep's layer order). Nodes outside `layers` are their own roots.
std::vector<int> alignBlocks(const LayeredIndex& index, bool downward, bool leftward,
                             const ConflictMarks& marked);

/// Blocks in the order of the first appearance of any member in the node list; members in node
/// order.
std::vector<std::vector<int>> blocksFromRoot(const std::vector<int>& root);

}  // namespace plexora::layout
