#pragma once
// Phase 3: order the nodes inside each layer so that few segments cross.
//
// Layer sweep (Sugiyama, Tagawa & Toda 1981) with the weighted median of Gansner et al. 1993:
// one seed order, then up to `thoroughness` sweeps (at least one), each a down pass (layers 1 ..
// last against the layer before) followed by an up pass (last - 1 .. 0 against the layer after).
// Even sweeps use the weighted median, odd sweeps the barycenter. Every layer step sorts the
// layer by its neighbours and then refines it by adjacent exchanges. After each pass the total
// crossing count is taken; the earliest order reaching the lowest count is kept, and the sweeps
// stop as soon as a pass leaves no crossing at all. The kept order is put back at the end.
//
// Seeds: "INTERACTIVE" with usable caller positions sorts each layer by the caller's previous
// (cross, flow) coordinates, then id; everything else starts from a depth-first preorder over
// all layers' nodes (roots by layer, then id; successors in ascending id order).
//
// Pre:  phase 2 has run: every node stands in exactly one list of `layers`, every segment joins
//       layer k to k + 1, LNode::index and LEdge::index are current.
// Post: each layer holds the same nodes; LNode::order equals the node's position in its list.
//       With fewer than two layers or crossing_strategy "NONE" the entry order is only
//       committed. No randomness: ties are broken by node id compared as text.

namespace plexora::layout {

class LGraph;

/// Runs phase 3 on the graph.
void reduceCrossings(LGraph& graph);

/// Sets LNode::order of every node of `layers` to its position in its list.
void commitOrder(LGraph& graph);

}  // namespace plexora::layout
