// Python face of the layered layout engine: orvane_ext_plexora.core.tiered_layout.
#include "core/tiered_layout/tiered_layout_bindings.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;

PYBIND11_MODULE(tiered_layout, m)
{
    m.doc() = "Layered (Sugiyama-style) layout of node graphs: positions and orthogonal routes.";
    plexora::layout::bindings::initTypes(m);
}
