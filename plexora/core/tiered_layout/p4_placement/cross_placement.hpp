#pragma once
// Phase 4: final coordinates of every node in the normalised frame.
//
// x comes from the layer columns (layer_coordinates.hpp). y comes from one of two strategies:
// - Brandes-Koepf (the default, any placement_strategy other than exactly "SIMPLE"; Brandes &
//   Koepf 2001): four alignment + compaction runs (downward/upward x leftward/rightward), each
//   run shifted onto the narrowest one by the smaller of the shifts that align their minima or
//   their maxima, and every node centred on the mean of its two middle values. Departure from
//   the paper: the runs are not mirrored, every run packs towards the start of the cross axis,
//   and they are aligned by this min/max rule.
// - "SIMPLE": stack each layer, then four rounds that move every node to the mean centre of its
//   neighbours on both sides, each round followed by the overlap packing.
// Then each layer is packed (nodes only move towards larger y, in (y, order, id) order, each at
// least the clearance below the one before and none above padding_top), and the whole drawing is
// moved so that its smallest x is padding_left and its smallest y is padding_top.
//
// Pre:  phase 3 has fixed the order of every layer; LNode::index and LEdge::index are current.
// Post: after a graph with at least one layer, every node has its coordinates, no two nodes of a
//       layer overlap on the cross axis, min x == padding_left and min y == padding_top. A graph
//       without layers is left untouched. LNode::order and the layer lists are not changed.

#include <vector>

namespace plexora::layout {

class LGraph;

/// Shift that aligns a run spanning [runMin, runMax] with the reference run [refMin, refMax]:
/// the reference itself and a run of equal extremes align their minima; any other run takes the
/// smaller in magnitude of the shifts aligning minima or maxima (minima on a tie).
double runShift(double runMin, double runMax, double refMin, double refMax, bool isReference);

/// A node's centre from its aligned run values: the mean of the two middle values of four or
/// more, the middle of three, the mean of one or two. `coords` need not be sorted.
double combinedCenter(std::vector<double> coords);

/// Runs phase 4 on the graph.
void placeNodes(LGraph& graph);

/// Brandes-Koepf cross-axis placement: writes y of every node of the node list.
void placeBrandesKoepfY(LGraph& graph);
/// The "SIMPLE" strategy: writes y of every node of the layers.
void placeSimpleY(LGraph& graph);
/// Pushes nodes apart inside each layer (towards larger y only).
void packLayerOverlaps(LGraph& graph);
/// Moves every node so that min x == padding_left and min y == padding_top.
void snapToPadding(LGraph& graph);

}  // namespace plexora::layout
