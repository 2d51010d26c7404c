// Python face of the package manager module: its standalone entry. The dialog itself is a C++
// widget that the editor window runs.

#include "libraryRegistryDialog/library_registry_dialog.hpp"

#include <pybind11/pybind11.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

/// The process's command line for the QApplication, kept for the application's lifetime.
struct CommandLine {
    // Owns the characters that pointers refers to, so it must not change once pointers is filled.
    std::vector<std::string> arguments;
    std::vector<char*> pointers;
    // QApplication keeps a reference to this count, so it has to outlive the application just like
    // the argument array.
    int count = 0;
};

int runMain()
{
    // Static storage outlives the local application object. A later call that creates a new
    // application refills it, hence the clear() calls below.
    static CommandLine commandLine;
    std::unique_ptr<QApplication> application;
    if (!QApplication::instance()) {
        commandLine.arguments.clear();
        for (const py::handle argument : py::module_::import("sys").attr("argv"))
            commandLine.arguments.push_back(py::str(argument).cast<std::string>());
        // sys.argv can be empty, but Qt expects at least a program name.
        if (commandLine.arguments.empty())
            commandLine.arguments.emplace_back("libraryRegistryDialog");
        commandLine.pointers.clear();
        // Pointers are taken in a second loop, after the last push_back: growing the vector moves
        // the strings, which would leave earlier pointers dangling.
        for (std::string& argument : commandLine.arguments)
            commandLine.pointers.push_back(argument.data());
        commandLine.count = static_cast<int>(commandLine.pointers.size());
        application = std::make_unique<QApplication>(commandLine.count, commandLine.pointers.data());
    }
    const py::object print = py::module_::import("builtins").attr("print");
    return plexora::registry::runStandalone(plexora::registry::moduleConfigPath(), [&](const QString& line) {
        // Printing calls into Python, so the callback takes the GIL itself and does not depend on
        // its caller's state.
        py::gil_scoped_acquire gil;
        print(line.toStdString(), py::arg("flush") = true);
    });
}

} // namespace

PYBIND11_MODULE(libraryRegistryDialog, m)
{
    m.doc() = "The package manager dialog: review, enable, edit and add the packages of binder_settings.json.";
    m.def("main", &runMain,
          "Opens the dialog on config/binder_settings.json beside this module (creating the Qt application "
          "when none exists), prints 'Dialog result: N' and 'Config modified: True|False', and returns the "
          "exit status: 1 when the settings file does not exist, else 0. "
          "Run it as: python -c \"from orvane_ext_plexora import libraryRegistryDialog as d; raise SystemExit(d.main())\"");
}
