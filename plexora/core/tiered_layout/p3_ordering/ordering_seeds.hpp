#pragma once
// The two seed orders of the layer sweep. Both sort every layer list of the index in place and
// depend only on the layering, the ids, the edges and (interactive) the caller's coordinates,
// never on the order the layers had before.

#include <optional>
#include <vector>

#include "core/tiered_layout/p3_ordering/layered_index.hpp"

namespace plexora::layout {

/// Depth-first preorder ranks: roots are every layer's nodes sorted by id, layer after layer;
/// from each unvisited root an iterative search visits successors in ascending id order. Each
/// layer is then sorted by (rank, id).
void seedDepthFirst(LayeredIndex& index);

/// Sorts each layer by (origin y, origin x, id), an absent coordinate counting as 0.0.
/// `originX` / `originY` are per node index.
void seedInteractive(LayeredIndex& index, const std::vector<std::optional<double>>& originX,
                     const std::vector<std::optional<double>>& originY);

}  // namespace plexora::layout
