#pragma once
// The pipe painter: draws a pipe along its stored route (route_store.hpp) while the route holds,
// and leaves every other pipe to the framework's own painter.
//
// `patchWirePaths` installs the painter into the framework's pipe `draw_path` hook, once per
// process (mark `_plx_wire_paths_patched`); the painter it replaces stays in use for everything it
// does not draw itself. For each finished pipe the framework asks it to draw from the output
// port (`startPort`) to the input port (`endPort`); the painter then:
//   - hands over at once when a cursor position is given (a pipe being dragged) or a port is
//     missing;
//   - looks the route up under the pipe's canonical key with the current end-node positions
//     (a stale route is dropped for good) and hands over when there is none;
//   - shows the pipe only when both its ports and both their nodes are visible (a hidden pipe
//     keeps its path);
//   - draws straight segments from the start port's current centre through the route's inner
//     points (points within 0.05 of the last drawn one are skipped) to the end port's current
//     centre, then the direction pointer. The route's own first and last points are never drawn:
//     the live port centres take their place.
// An error while drawing a route is logged at debug level on this module's logger
// ("orthogonal pipe paint failed; using default path") and the framework draws the pipe.

#include "core/wire_paths/route_store.hpp"

#include <optional>

namespace nodegraph {
class AbstractNodeItem;
class PipeItem;
class PortItem;
} // namespace nodegraph

namespace plexora::wires {

/// The module's logger (its dotted module path).
inline constexpr const char* kLoggerName = "orvane_ext_plexora.core.wire_paths";
/// Mark of the pipe painter hook slot once the painter is installed.
inline constexpr const char* kPatchedMark = "_plx_wire_paths_patched";
/// Per-axis distance under which a route point repeats the point drawn before it.
inline constexpr double kRepeatTol = 0.05;

/// Installs the painter for every pipe, once per process.
void patchWirePaths();

/// The pipe's canonical key, or none when a port, a node id or a port name is missing. A node
/// item without an id of its own is identified by its model node's id.
std::optional<PipeKey> pipeLookupKey(const nodegraph::PipeItem& pipe);

/// A node item's position as routes record it: its `xy_pos`; (0, 0) for no item.
Point nodeItemPos(const nodegraph::AbstractNodeItem* nodeItem);

/// A port's centre: its scene position plus half its rectangle's size.
Point portCenter(const nodegraph::PortItem& port);

} // namespace plexora::wires
