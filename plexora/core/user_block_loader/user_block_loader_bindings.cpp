// Python face of the custom node source: `UserBlockLoader`, `PYTHON_KEYWORDS` and
// `custom_nodes_loader`, the background loader's callable for the editor. Loading it loads the
// function node module, whose node type every custom node becomes; without that module it fails.

#include "core/library_binder/parameter_list.hpp"
#include "core/user_block_loader/node_class_writer.hpp"
#include "core/user_block_loader/python_tools.hpp"
#include "core/user_block_loader/user_block_loader.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;
using namespace plexora::userblocks;

namespace {

// Imports the module for its effect on the process and drops the result. The full package path is
// tried first, then the bare name for a setup where the module is importable at top level.
void loadFunctionNodeModule()
{
    try {
        py::module_::import("orvane_ext_plexora.core.callableblock");
        return;
    } catch (py::error_already_set& err) {
        // Any ordinary error leads to the second attempt, not just ImportError, so an error raised
        // while the first module runs is dropped here as well.
        if (!err.matches(PyExc_Exception))
            throw;
    }
    // No handler surrounds this import. Its error leaves the module initialiser, and Python
    // reports it as the failure to import user_block_loader.
    py::module_::import("callableblock");
}

} // namespace

PYBIND11_MODULE(user_block_loader, m)
{
    m.doc() = "Custom node files of the custom node folder as node classes.";
    // Comes before the class is registered, so a failed dependency stops the import before any
    // loader can be created.
    loadFunctionNodeModule();
    // Evaluated once, while the module loads.
    m.attr("PYTHON_KEYWORDS") = plexora::binder::pythonKeywords();

    // The constructor takes plain handles so that pybind11 lets every object through and
    // requireType words the TypeError itself. makeFactory has no Python name; its factories reach
    // Python through get_all_node_classes.
    py::class_<UserBlockLoader>(m, "UserBlockLoader")
        .def(py::init<py::handle, py::handle>(), py::arg("custom_nodes_dir"), py::arg("identifier_base") = "custom.nodes")
        .def_property_readonly("custom_nodes_dir", &UserBlockLoader::customNodesDir)
        .def_property_readonly("identifier_base", &UserBlockLoader::identifierBase)
        .def("discover_modules", &UserBlockLoader::discoverModules, "Paths of the folder's custom node files.")
        .def("load_module", &UserBlockLoader::loadModule, py::arg("module_path"),
             "Runs one file as a fresh module; None when it fails.")
        .def("extract_module_functions", &UserBlockLoader::extractModuleFunctions, py::arg("module"),
             py::arg("module_name"), "Records of the module's own public functions.")
        .def("extract_functions_from_class", &UserBlockLoader::extractFunctionsFromClass, py::arg("cls"),
             py::arg("module_name"), "Records of the public static methods the class defines.")
        .def("discover_all_functions", &UserBlockLoader::discoverAllFunctions,
             "The records of every custom node file, file by file.")
        .def("create_node_class_from_function", &UserBlockLoader::createNodeClassFromFunction, py::arg("func_info"),
             "The node class of a record, its fallback class, or None.")
        .def("_format_function_info", [](const UserBlockLoader&, py::handle funcInfo, py::handle paramDef) {
            // The loader argument is there to make this callable as a method. The text depends on
            // the record and the parameter definition alone.
            return formatFunctionInfo(funcInfo, paramDef);
        }, py::arg("func_info"), py::arg("param_def"))
        .def("_create_fallback_node", &UserBlockLoader::createFallbackNode, py::arg("func_info"))
        .def_static("_attach_source_path", &attachSourcePath, py::arg("node_class"), py::arg("func_info"))
        .def("get_all_node_classes", &UserBlockLoader::getAllNodeClasses,
             "Node classes on the GUI thread, else one zero-argument factory per record.");

    // Calling this does not read the folder; it returns the callable that will.
    m.def("custom_nodes_loader", &customNodesLoader, py::arg("custom_nodes_dir"),
          "The custom node source as a zero-argument callable named \"Custom Nodes\".");
}
