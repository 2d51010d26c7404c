#pragma once
// arrange_facade: lays out a graph the caller holds as Python lists of node and edge mappings with
// the layered layout engine, using a few fixed presets.
//
// Assign operations write each placed node's "position" (a new [x, y] list of floats, top-left
// corner, caller's frame) into the caller's node mappings, only after the engine has returned;
// compute operations lay out shallow copies and return {node "id" value: (x, y)}. Every preset
// ends in the classic layout: sizes from `node_sizes` (floored at 0.6 x the default size), port
// counts from the highest port index the edges use, interactive options with straight routing,
// components `model_gap` apart. The engine is reached through this module's `elk_layout` name.
// Nothing is caught except failed port index conversions; wrong argument types raise TypeError
// naming the parameter. No state is kept between calls. All functions need the GIL.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace plexora::arrange {

/// Preset values, exported to Python as module constants.
inline constexpr int kDefaultXGap = 55;
inline constexpr int kDefaultYGap = 28;
inline constexpr int kCanvasXGap = 120;
inline constexpr int kCanvasYGap = 56;
inline constexpr int kLayoutSweeps = 6;
inline constexpr double kFlowLayerPadding = 24.0;
inline constexpr double kFlowSiblingPadding = 8.0;
inline constexpr double kFlowMargin = 24.0;
inline constexpr double kMultiModelGap = 120.0;
/// Engine sizes are never smaller than this fraction of the default node size.
inline constexpr double kSizeFloorFactor = 0.6;

/// The keyword values of the classic layout, already converted. Holds a Python object, so it
/// shares pybind11's hidden visibility (it never leaves this module).
struct PLEXORA_INTERNAL ClassicParams {
    pybind11::object nodeSizes = pybind11::none();
    bool horizontal = true;
    std::int64_t sweeps = kLayoutSweeps;
    double layerPadding = 36.0;
    double siblingPadding = kFlowSiblingPadding;
    double margin = 32.0;
    double modelGap = kMultiModelGap;
};

/// Group key of a dotted module path: "pkg.2.sub" -> "pkg.2", "pkg.sub" -> "pkg"; none for none
/// or empty text. Digits are Python's str.isdigit.
std::optional<std::string> modulePathToGroup(pybind11::handle modulePath);

/// (input counts, output counts): node id text -> 1 + the highest port index edges use, 0 if none.
pybind11::tuple portCounts(const pybind11::list& nodes, const pybind11::list& edges);
/// The engine node mappings ("id", "width", "height", "x", "y", "input_ports", "output_ports").
pybind11::list engineNodes(const pybind11::list& nodes, const pybind11::list& edges,
                           pybind11::handle nodeSizes);
/// LayoutOptions of a preset: RIGHT or DOWN, straight routing, thoroughness max(1, sweeps).
pybind11::object presetOptions(bool horizontal, double layerPadding, double siblingPadding,
                               double margin, std::int64_t sweeps, bool interactive);

/// The classic layout: positions written into `nodes` in place.
void assignClassic(pybind11::module_ facade, const pybind11::list& nodes,
                   const pybind11::list& edges, const ClassicParams& params);
/// The compact preset: default sizes, margin 0, x_gap along the flow when horizontal.
void assignCompact(pybind11::module_ facade, const pybind11::list& nodes,
                   const pybind11::list& edges, double xGap, double yGap, bool horizontal,
                   std::int64_t sweeps);
/// Shallow copies with "position" replaced by a new list ([0.0, 0.0] when missing).
pybind11::list workingCopies(const pybind11::list& nodes);
/// {copy["id"]: (float(x), float(y))} of laid-out copies; a later equal id wins.
pybind11::dict positionsOf(const pybind11::list& copies);

}  // namespace plexora::arrange
