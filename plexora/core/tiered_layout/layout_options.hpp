#pragma once
// LayoutOptions: the one configuration record of the layered layout engine.
//
// A plain value. Callers build one and hand it to layout(); the engine works on the copy that
// resolved() returns and never writes to the caller's record. Each phase reads only its own
// fields from LGraph::options. Strategy values are exact, case-sensitive texts; a value a phase
// does not recognise selects that phase's default branch (it is never an error).
//
// | field                              | default          | meaning                                   |
// |------------------------------------|------------------|-------------------------------------------|
// | direction                          | RIGHT            | flow direction in the caller's frame      |
// | interactive                        | false            | AUTO strategies follow caller coordinates |
// | cycle_breaking_strategy            | "AUTO"           | INTERACTIVE, DEPTH_FIRST, GREEDY (default)|
// | layering_strategy                  | "AUTO"           | INTERACTIVE, NETWORK_SIMPLEX, LONGEST_PATH|
// | crossing_strategy                  | "AUTO"           | NONE, INTERACTIVE, LAYER_SWEEP (default)  |
// | placement_strategy                 | "BRANDES_KOEPF"  | SIMPLE, anything else = Brandes-Koepf     |
// | edge_routing                       | "ORTHOGONAL"     | ORTHOGONAL, anything else = straight      |
// | spacing_node_node                  | 30.0             | cross gap between two real nodes          |
// | spacing_node_node_between_layers   | 60.0             | flow gap between consecutive layers       |
// | spacing_edge_edge                  | 10.0             | cross gap between two dummies; track pitch|
// | spacing_edge_node                  | 12.0             | cross gap between dummy and real node     |
// | padding_left                       | 24.0             | margin before the first layer (flow axis) |
// | padding_top                        | 24.0             | margin on the cross axis                  |
// | thoroughness                       | 7                | number of crossing-reduction sweeps       |

#include "core/tiered_layout/layout_types.hpp"

#include <cstdint>
#include <string>

namespace plexora::layout {

struct LayoutOptions {
    Direction direction = Direction::Right;
    bool interactive = false;
    std::string cycle_breaking_strategy{kAuto};
    std::string layering_strategy{kAuto};
    std::string crossing_strategy{kAuto};
    std::string placement_strategy = "BRANDES_KOEPF";
    std::string edge_routing = "ORTHOGONAL";
    double spacing_node_node = 30.0;
    double spacing_node_node_between_layers = 60.0;
    double spacing_edge_edge = 10.0;
    double spacing_edge_node = 12.0;
    double padding_left = 24.0;
    double padding_top = 24.0;
    std::int64_t thoroughness = 7;

    /// A copy in which each of the three phase strategies that equals exactly "AUTO" is pinned:
    /// interactive -> "INTERACTIVE" (all three), else "GREEDY", "NETWORK_SIMPLEX", "LAYER_SWEEP".
    /// Any other value, placement and routing are copied unchanged; resolving twice is harmless.
    LayoutOptions resolved() const;

    friend bool operator==(const LayoutOptions&, const LayoutOptions&) = default;
};

}  // namespace plexora::layout
