// Python face of the JSON highlighter module: its palette table as plain data. The highlighter
// itself works on a QTextDocument and is used from C++.

#include <pybind11/pybind11.h>

#include "core/json_coloring/json_coloring.hpp"

namespace py = pybind11;

PYBIND11_MODULE(json_coloring, m)
{
    m.doc() = "JSON syntax highlighting for the editor's settings views: the colour palettes of "
              "keys, strings, numbers, literals and punctuation.";
    py::dict dark;
    py::dict light;
    for (const auto& role : plexora::json_coloring::jsonPaletteRoles()) {
        dark[role.role] = role.dark;
        light[role.role] = role.light;
    }
    py::dict palettes;
    palettes["dark"] = dark;
    palettes["light"] = light;
    m.attr("_PALETTES") = palettes;
}
