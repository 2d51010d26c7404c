// orvane_ext_plexora.core.tiered_layout: the layered layout engine's Python face.
#include "core/tiered_layout/tiered_layout_bindings.hpp"

namespace py = pybind11;

PYBIND11_MODULE(tiered_layout, m)
{
    m.doc() =
        "Layered layout of node graphs.\n\n"
        "layout(nodes, edges, options=None, *, component_gap=80.0) lays out node and edge\n"
        "mappings and returns (positions, routes) in the caller's frame: node id -> (x, y)\n"
        "top-left corner, edge id -> list of (x, y) points from source port to target port.";
    // initTypes goes first because it creates the enumeration classes and LayoutOptions. pybind11
    // converts default arguments while registering, so a record or function with a default of such
    // a type needs its class to exist already.
    plexora::layout::bindings::initTypes(m);
    plexora::layout::bindings::initRecords(m);
    plexora::layout::bindings::initFunctions(m);
}
