#pragma once
// Input frame: builds the normalised layered graph of one component from the caller's payload.
//
// Normalised frame: layers advance along x, nodes stack along y, inputs are West and outputs East.
// For DOWN and UP width/height and x/y are exchanged on the way in (so a caller's port offset is
// then a horizontal distance); nothing is mirrored on the way in (the output frame mirrors).
//
// build: one node per NodeInput in order (duplicates included; edges attach to the later node of
// an id), ports in entry order, edges in order with "e<i>" ids where none is given (i counts the
// dropped edges too), self-loops and edges naming no node dropped silently, one-segment chains and
// reversed_originals all false. The payload is only read.

#include "core/tiered_layout/layout_graph.hpp"
#include "core/tiered_layout/payload.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace plexora::layout {

/// A normalised port description: explicit id (empty = generated) and offset (none = centred).
using PortSpec = PortEntry;

/// Builds a new graph whose options are `options.resolved()` (defaults when null).
std::unique_ptr<LGraph> buildGraph(const std::vector<NodeInput>& nodes,
                                   const std::vector<EdgeInput>& edges,
                                   const LayoutOptions* options = nullptr);

/// The port specs of one side: a count n gives n ports at step * k (step = crossExtent / (n+1),
/// k = 1..n); entries pass through; none gives none.
std::vector<PortSpec> portSpecs(const PortsInput& raw, double nodeCrossExtent);

/// The port of `node` on `side` at position `index` (none counts as 0; negative or out of range
/// gives the first port). A side without ports gets "<id>:out:auto" / "<id>:in:auto" at
/// height / 2, which later edges then share.
LPort* pickPort(LGraph& graph, LNode& node, std::optional<std::int64_t> index, PortSide side);

}  // namespace plexora::layout
