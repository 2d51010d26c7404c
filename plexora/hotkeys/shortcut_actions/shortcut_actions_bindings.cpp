// Python face of the editor commands: importing the module registers them; command_names()
// lists them.

#include <pybind11/pybind11.h>

#include "hotkeys/shortcut_actions/shortcut_actions.hpp"

namespace py = pybind11;

PYBIND11_MODULE(shortcut_actions, m)
{
    m.doc() = "The editor commands, registered by name when the module is imported.";
    plexora::hotkeys::registerCommands();
    m.def("command_names", [] {
        py::list names;
        for (const auto& entry : plexora::hotkeys::commandTable())
            names.append(py::str(entry.first.toStdString()));
        return names;
    }, "The names of the registered commands, in table order.");
}
