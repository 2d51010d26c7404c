#pragma once
// Canonical order: the order in which layout() hands a payload to the phases, derived from the
// graph alone, so that the same graph handed over in another order (nodes created in another
// order, a session stored in another order, other ids) is laid out the same way.
//
// Every phase breaks its ties by the position of a node or an edge in its lists (the greedy
// cycle breaking's lowest index, network simplex's first edge, the ordering's depth-first seeds
// and stable sorts). Here nodes are ranked by colour refinement instead: a node starts with the
// colour of its port description (the port count of each side and the explicit port ids; never
// its own id, size or position), and each round a node's colour becomes the rank of its colour
// together with the sorted colours of its neighbours, with the port indices and the direction of
// each edge. Ranks come from sorting these descriptions, so they depend on nothing else. The
// rounds stop when no class splits any more, or after kRefinementRounds (a node then stands for
// what lies within that many edges of it). Nodes the refinement cannot tell apart keep the
// caller's order among themselves: they look the same to the layout, so exchanging them gives the
// same picture.
//
// The order handed on is a breadth-first traversal by these colours: from the first node by
// colour not yet reached, neighbours (along and against the edges) in colour order. Neighbours
// thus stand near each other in the lists, as in a graph a person draws, which gives the phases'
// position-based seeds a good start (fewer crossings and shorter edges than the colour order
// itself).

#include "core/tiered_layout/payload.hpp"

#include <cstddef>
#include <vector>

namespace plexora::layout {

/// Most refinement rounds: graphs a user draws settle long before.
inline constexpr int kRefinementRounds = 64;

/// Positions into the caller's sequences, in canonical order.
struct CanonicalOrder {
    /// Every node id once, at its last occurrence (as components count a repeated id), in
    /// breadth-first order by colour.
    std::vector<std::size_t> nodes;
    /// Every edge: by (source rank, source port, target rank, target port), then the caller's
    /// order; edges naming no node or a node twice follow in the caller's order.
    std::vector<std::size_t> edges;
};

CanonicalOrder canonicalOrder(const std::vector<NodeInput>& nodes, const std::vector<EdgeInput>& edges);

}  // namespace plexora::layout
