#pragma once
// Brandes-Koepf compaction: places the blocks of one alignment along the cross axis.
//
// Consecutive nodes of a layer that lie in different blocks give a separation constraint between
// their blocks (half of both heights plus the clearance between the two). Block centres start
// at 0.0 and are relaxed pass after pass, blocks in index order and each block's constraints in
// the order made, until a pass changes nothing (a rise of no more than 1e-9 does not count) or
// blocks + 2 passes have run. Every block packs towards the start of the cross axis whatever the
// direction of the alignment that built it.
//
// Departure from the paper: the longest-path compaction by relaxation instead of the class-based
// place_block recursion, so cyclic constraints cannot recurse forever.
//
// Speed: a constraint can only raise its target when its source rose since the constraint was
// last looked at, so each pass visits only the blocks that rose since their last visit, and of
// several constraints between the same two blocks only those with a separation larger than every
// earlier one's can ever raise the target; the values, the order of their changes and the number
// of passes are those of visiting every constraint of every block in every pass. And when every
// separation is an exact multiple of 2^-20 (sizes and spacings in ordinary units are) and the
// constraints have no cycle, no rise can ever fall within the tolerance, so the passes end at
// the plain longest constrained distances; those are then computed in one topological sweep.

#include <vector>

#include "core/tiered_layout/p3_ordering/layered_index.hpp"

namespace plexora::layout {

struct LayoutOptions;

/// Per node index: the cross-axis centre of its block (nodes in no block get 0.0).
std::vector<double> compactBlocks(const LayeredIndex& index,
                                  const std::vector<std::vector<int>>& blocks,
                                  const LayoutOptions& options);

}  // namespace plexora::layout
