#pragma once
// tiered_layout: the layered layout engine, for C++ callers.
//
// Build NodeInput/EdgeInput records (payload.hpp) in your own frame, pick LayoutOptions
// (layout_options.hpp) and call layout() (driver.hpp): it returns node id -> top-left corner and
// edge id -> polyline, in your frame, every weakly connected component laid out by itself and
// packed along the cross axis. The engine is plain C++ (no Qt, no Python, no I/O, no state
// between calls) and does not catch: a malformed payload raises and returns nothing.
//
// The phases, in order, each behind one header with its pre- and postconditions:
//   canonical_order.hpp                   payload order from the graph alone
//   input_frame.hpp                       payload -> normalised LGraph (layout_graph.hpp)
//   p1_cycles/cycle_breaking.hpp          acyclic by reversing backward edges
//   p2_layering/layer_assignment.hpp      layers (+ network_simplex.hpp, long_edge_splitter.hpp)
//   p3_ordering/crossing_reduction.hpp    order inside each layer
//   p4_placement/cross_placement.hpp      coordinates
//   p5_routing/orthogonal_router.hpp      bend points
//   output_frame.hpp                      LGraph -> positions and routes in the caller's frame
// graph_utils.hpp holds the helpers several phases share. Python callers use the module's Python
// face (python_payload.hpp reads Python mappings with Python's own conversion rules).

#include "core/tiered_layout/canonical_order.hpp"
#include "core/tiered_layout/driver.hpp"
#include "core/tiered_layout/graph_utils.hpp"
#include "core/tiered_layout/layout_options.hpp"
#include "core/tiered_layout/payload.hpp"
