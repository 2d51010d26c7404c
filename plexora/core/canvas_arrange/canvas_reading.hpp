#pragma once
// What the auto-layout reads from the canvas: node boxes, port centres and the pipes between the
// laid-out nodes, in the engine's terms. Scene coordinates throughout; a node's position is its
// top-left corner. Reading never fails: what cannot be measured takes the documented default.

#include "core/tiered_layout/driver.hpp"
#include "core/tiered_layout/payload.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/port.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plexora::arrange {

/// Size of a node whose view cannot be read.
inline constexpr double kFallbackWidth = 140.0;
inline constexpr double kFallbackHeight = 56.0;

/// One pipe between two laid-out nodes, as the engine is given it.
struct EdgeRecord {
    std::string id;           ///< "<source id>:<source port>-><target id>:<target port>"
    std::string source;       ///< node owning the output port
    std::string target;       ///< node owning the input port
    std::int64_t source_port = 0;  ///< index among the source's output ports
    std::int64_t target_port = 0;  ///< index among the target's input ports (0 when not found)
    std::string source_port_name;
    std::string target_port_name;

    /// The same pipe seen upstream: ends, port indices and port names exchanged, same id.
    EdgeRecord reversed() const;
    layout::EdgeInput toInput() const;
};

/// (width, height) of the node's view; the fallback size without a view.
std::pair<double, double> nodeSize(const nodegraph::BaseNode& node);

/// Centre of the port's item relative to the node's top-left corner (the item's scene position
/// plus half its rectangle's size); none when the port has no view.
std::optional<std::pair<double, double>> portCenterLocal(const nodegraph::BaseNode& node,
                                                         const nodegraph::Port& port);

/// One engine port per canvas port, in order: id = port name, offset = the centre's distance from
/// the node's top-left corner along the cross axis (y when horizontal, else x), or half the node's
/// cross extent when the centre cannot be measured.
std::vector<layout::PortEntry> portSpecs(const nodegraph::BaseNode& node,
                                         const std::vector<nodegraph::Port*>& ports, bool horizontal);

/// The distinct pipes from an output of one of `nodes` to an input of one of `nodes`, in the
/// order nodes, output ports, connected ports; a pipe to a node outside the list is left out. A
/// pipe reported twice (same nodes, same port names) yields one record.
std::vector<EdgeRecord> collectEdges(const std::vector<nodegraph::BaseNode*>& nodes);

/// Centre of the union of the nodes' current boxes; (0, 0) for none.
std::pair<double, double> nodesCenter(const std::vector<nodegraph::BaseNode*>& nodes);

/// Centre of the union of the nodes' boxes placed at `positions` (node id -> top-left corner);
/// nodes without a position are left out; (0, 0) for none.
std::pair<double, double> positionsCenter(const std::vector<nodegraph::BaseNode*>& nodes,
                                          const layout::PositionMap& positions);

} // namespace plexora::arrange
