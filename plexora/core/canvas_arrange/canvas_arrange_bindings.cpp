// Python face of canvas_arrange: the installer that the canvas adaptation calls after loading
// this module. The adapter itself works on C++ graphs and is reached through the graph's
// auto-layout.

#include <pybind11/pybind11.h>

#include "core/canvas_arrange/canvas_arrange.hpp"

namespace py = pybind11;

PYBIND11_MODULE(canvas_arrange, m)
{
    m.doc() = "Auto-layout of the canvas with the layered layout engine, in one undo step.";
    m.def("patch_nodegraph_auto_layout", &plexora::arrange::patchNodegraphAutoLayout,
          "Install the engine-backed auto-layout for every graph (once per process); the "
          "framework's own auto-layout becomes its fallback.");
}
