// The choice widgets are Qt widgets used from C++; the module's Python face is its documentation.
// Loading the module puts the canvas adaptation in force first, so the viewer constants carry the
// border colour the choice field reads before any widget is built.

#include "core/canvas_patches/canvas_patches.hpp"

#include <pybind11/pybind11.h>

PYBIND11_MODULE(choice_entry, m)
{
    plexora::canvas::ensureCanvasPatches();
    m.doc() = "Choice input widgets for enumeration parameters: a line edit that offers its choices "
              "in a popup menu, and the node widget that embeds it on the canvas.";
}
