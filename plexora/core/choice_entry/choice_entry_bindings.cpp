// The choice widgets are Qt widgets used from C++; the module's Python face is its documentation.

#include <pybind11/pybind11.h>

PYBIND11_MODULE(choice_entry, m)
{
    m.doc() = "Choice input widgets for enumeration parameters: a line edit that offers its choices "
              "in a popup menu, and the node widget that embeds it on the canvas.";
}
