#pragma once
// Reading the caller's Python node and edge mappings into the engine's payload, with Python's own
// conversions: ids are str(value); "empty, zero or none" is Python falsiness; sizes and offsets
// go through float(); port positions through int(), where a TypeError or ValueError counts as 0.
// Errors raised by the mappings or conversions (KeyError for a missing "id", ValueError for
// "abc" as a width, ...) propagate unchanged. Needs the GIL.

#include "core/tiered_layout/payload.hpp"

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace plexora::layout {

/// str(value), through Python.
std::string textForm(pybind11::handle value);
/// Materialises any iterable into a list (iterated exactly once).
pybind11::list toList(pybind11::handle iterable, const char* what);

NodeInput nodeFromPython(pybind11::handle mapping);
EdgeInput edgeFromPython(pybind11::handle mapping);
std::vector<NodeInput> nodesFromPython(const pybind11::list& nodes);
std::vector<EdgeInput> edgesFromPython(const pybind11::list& edges);

/// The value of an "input_ports"/"output_ports" key.
PortsInput portsFromPython(pybind11::handle raw);
/// Python's int(value) for a port position: none when int() raises TypeError or ValueError,
/// -1 (first port) for an integer beyond 64 bits. Other errors (OverflowError for infinity)
/// propagate.
std::optional<std::int64_t> portPositionFromPython(pybind11::handle value);

}  // namespace plexora::layout
