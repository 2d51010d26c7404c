#pragma once
// Phase 1: cycle breaking.
//
// Every strategy computes a total order of the nodes (the node sequence) and reverses exactly the
// edges that lie inside one strongly connected component and whose source comes strictly after
// their target in it, so the result is acyclic whatever the input, and an edge on no cycle is
// never reversed (an acyclic graph keeps every edge's direction, whatever the strategy).
// Strategies, chosen from options.cycle_breaking_strategy:
//   "INTERACTIVE" with usable caller positions: sort by (origin_x, origin_y, id), none = 0.0;
//                 the caller's drawing picks which edges of a cycle turn round.
//   "DEPTH_FIRST": reverse postorder of an iterative depth-first search (roots in node order).
//   anything else ("GREEDY"): the greedy heuristic of Eades, Lin and Smyth (1993): peel sinks
//                 and sources in ascending index sweeps, else take the largest out-in degree
//                 (lowest index on a tie). Implemented with degree buckets and a pending-sink /
//                 pending-source index so it runs in near-linear time while reproducing the
//                 sweep-by-sweep order of the plain quadratic formulation exactly.
//
// Pre:  a graph from the input frame (any edges, cycles and parallel edges allowed).
// Post: acyclic; a reversed edge has source and target exchanged (so it now starts at a West
//       port and ends at an East port), `reversed` true and reversed_originals[origin_id] true.
//       The edge list and its order are unchanged.

#include "core/tiered_layout/layout_graph.hpp"

#include <string>
#include <vector>

namespace plexora::layout {

void breakCycles(LGraph& graph);
/// Exchanges source and target, sets `reversed` and records the original id as reversed.
void reverseEdge(LGraph& graph, LEdge& edge);

std::vector<std::string> sequenceGreedy(const LGraph& graph);
std::vector<std::string> sequenceDepthFirst(const LGraph& graph);
std::vector<std::string> sequenceInteractive(const LGraph& graph);

}  // namespace plexora::layout
