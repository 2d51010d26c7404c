#pragma once
// Long-edge splitting, the last step of layering.
//
// Every chain that still holds one segment spanning s > 1 layers becomes s segments through
// s - 1 LONG_EDGE dummies, one per layer passed, each of zero size with one West port "<id>:in"
// and one East port "<id>:out" at offset 0. Ids come from LGraph::nextId: the dummy
// "dummy:<edge id>#n", then the segment "<edge id>:seg#n", alternating, last segment last.
// Dummy origins are interpolated between the ends' origins per axis (none when an end has none).
// Dummies are appended to `nodes` in chain order; if anything was split, `edges` becomes the
// untouched edges in their order followed by all new segments, chain by chain in flow order.
// A reversed edge is split in its current direction. Running it twice changes nothing.
//
// Pre:  layers assigned and normalised.
// Post: every segment in `edges` spans exactly one layer (given every edge spanned at least one).

#include "core/tiered_layout/layout_graph.hpp"

namespace plexora::layout {

void insertDummyNodes(LGraph& graph);

}  // namespace plexora::layout
