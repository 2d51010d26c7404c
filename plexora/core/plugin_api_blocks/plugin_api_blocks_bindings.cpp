// Python face of the extension API node source: discovery of installed host extensions, API stub
// parsing and lazy API callables, `wrap_plugin_api_blocks` and `extension_api_loader`, the
// background loader's callable for the editor. Loading it loads the user block loader module
// (whose `UserBlockLoader` writes the node classes); without it the module fails to load.

#include "core/plugin_api_blocks/plugin_api_blocks.hpp"
#include "support/py_log.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;
using namespace plexora::pluginapi;

namespace {

py::module_ loadUserBlockLoaderModule()
{
    try {
        return py::module_::import("orvane_ext_plexora.core.user_block_loader");
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
    }
    return py::module_::import("user_block_loader");
}

void initDiscovery(py::module_& m)
{
    m.attr("_SKIP_DIST_NAMES") = skipDistNames();
    m.attr("_SKIP_IMPORT_NAMES") = skipImportNames();
    m.attr("_SKIP_API_NAMES") = skipApiNames();
    m.attr("logger") = plexora::log::pythonLogger(kLoggerName);
    m.def("_norm_dist_name", &normDistName, py::arg("name"));
    m.def("is_orvane_ext_distribution", &isOrvaneExtDistribution, py::arg("name"),
          "Whether a distribution name is a host extension's.");
    m.def("extension_short_name", &extensionShortName, py::arg("dist_or_import_name"),
          "The name an extension's nodes are grouped under.");
    m.def("_import_names_for_distribution", &importNamesForDistribution, py::arg("dist"));
    m.def("iter_installed_orvane_ext_packages", &iterInstalledOrvaneExtPackages,
          "Records of the installed host extensions, sorted by short name.");
    m.def("_package_dir", &packageDir, py::arg("import_name"));
    m.def("_api_paths", &apiPaths, py::arg("import_name"));
    m.def("_api_source_files", &apiSourceFiles, py::arg("import_name"));
    m.def("_read_text", &readText, py::arg("path"));
    m.def("_load_api_module", &loadApiModule, py::arg("import_name"));
}

void initStubs(py::module_& m)
{
    m.def("_parse_api_function_defs", &parseApiFunctionDefs, py::arg("source"));
    m.def("parse_api_stub_functions", &parseApiStubFunctions, py::arg("source"),
          "Names of the public top-level functions of an API description text.");
    m.def("_safe_unparse_default", &safeUnparseDefault, py::arg("node"));
    m.def("_ast_param_strings", &astParamStrings, py::arg("fn_node"));
    m.def("_make_lazy_api_callable", &makeLazyApiCallable, py::arg("import_name"), py::arg("func_name"),
          py::arg("fn_node"));
}

void initNodeSource(py::module_& m)
{
    m.def("_func_info", &funcInfo, py::arg("record"), py::arg("name"), py::arg("obj"), py::arg("source_path"));
    m.def("collect_extension_api_functions", &collectExtensionApiFunctions, py::arg("record"),
          "Function records of one extension's API functions.");
    m.def("wrap_plugin_api_blocks", &wrapPluginApiBlocks,
          "Node classes (GUI thread) or factories (elsewhere) of every installed extension's API functions.");
    m.def("extension_api_loader", &extensionApiLoader,
          "The extension API source as a zero-argument callable named \"Extension APIs\".");
}

} // namespace

PYBIND11_MODULE(plugin_api_blocks, m)
{
    m.doc() = "The API functions of installed host extensions as node classes.";
    m.attr("UserBlockLoader") = loadUserBlockLoaderModule().attr("UserBlockLoader");
    initDiscovery(m);
    initStubs(m);
    initNodeSource(m);
}
