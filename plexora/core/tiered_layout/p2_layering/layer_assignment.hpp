#pragma once
// Phase 2: layer assignment.
//
// Strategies, chosen from options.layering_strategy:
//   "INTERACTIVE" with usable caller positions: bands along the caller's flow axis (sorted by
//                 (origin_x, id); a box starting at or beyond the band end opens the next layer),
//                 then a repair pass in topological order pushing each node past its predecessors.
//   "NETWORK_SIMPLEX" with at most NETWORK_SIMPLEX_NODE_LIMIT nodes: minimal total edge span
//                 (network_simplex.hpp).
//   anything else ("LONGEST_PATH"): every node one past its latest predecessor, sources at 0.
// Then the layers are shifted so the smallest is 0 (empty layers are not closed up), long edges
// are split (long_edge_splitter.hpp) and LGraph::rebuildLayers() groups the nodes.
//
// Pre:  acyclic apart from self-loops (phase 1 has run).
// Post: every node, dummies included, has a layer >= 0 with 0 used; every segment in `edges`
//       joins layer L to L + 1; `layers` and `order` are rebuilt.

#include "core/tiered_layout/layout_graph.hpp"

namespace plexora::layout {

void assignLayers(LGraph& graph);
void layerLongestPath(LGraph& graph);
void layerInteractive(LGraph& graph);
void normaliseLayers(LGraph& graph);

}  // namespace plexora::layout
