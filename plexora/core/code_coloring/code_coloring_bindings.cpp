// Python face of the script highlighter module: its constant tables as plain data. The
// highlighter itself works on a QTextDocument and is used from C++.

#include <pybind11/pybind11.h>

#include "core/code_coloring/code_coloring.hpp"

namespace py = pybind11;
using namespace plexora::code_coloring;

namespace {

py::frozenset toFrozenSet(const QStringList& words)
{
    py::set set;
    for (const QString& word : words)
        set.add(py::str(word.toStdString()));
    return py::frozenset(set);
}

py::dict palettes()
{
    py::dict dark;
    py::dict light;
    for (const PaletteRole& role : paletteRoles()) {
        dark[role.role] = role.dark;
        light[role.role] = role.light;
    }
    py::dict result;
    result["dark"] = dark;
    result["light"] = light;
    return result;
}

} // namespace

PYBIND11_MODULE(code_coloring, m)
{
    m.doc() = "Python syntax highlighting for the editor's code views: the colour palettes and the "
              "word sets that classify identifiers.";
    m.attr("_PALETTES") = palettes();
    m.attr("_CONTROL_KEYWORDS") = toFrozenSet(controlKeywords());
    m.attr("_LITERAL_KEYWORDS") = toFrozenSet(literalKeywords());
    m.attr("_BUILTINS") = toFrozenSet(builtinNames());
}
