#pragma once
// The two seed orders of the layer sweep. Both sort every layer list of the index in place and
// depend only on the layering, the node indices, the edges and (interactive) the caller's
// coordinates and ids, never on the order the layers had before. Node indices follow the graph's
// node list, which layout() builds in canonical order (canonical_order.hpp): ids name nodes in
// the order they were made, so they break no tie here.

#include <optional>
#include <vector>

#include "core/tiered_layout/p3_ordering/layered_index.hpp"

namespace plexora::layout {

/// Depth-first preorder ranks: roots are every layer's nodes sorted by index, layer after layer;
/// from each unvisited root an iterative search visits successors in ascending index order. Each
/// layer is then sorted by (rank, index).
void seedDepthFirst(LayeredIndex& index);

/// Sorts each layer by (origin y, origin x, id), an absent coordinate counting as 0.0.
/// `originX` / `originY` are per node index.
void seedInteractive(LayeredIndex& index, const std::vector<std::optional<double>>& originX,
                     const std::vector<std::optional<double>>& originY);

}  // namespace plexora::layout
