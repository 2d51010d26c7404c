// Python face of the enumeration registry. At import it registers the OpenCV, Pillow and
// scipy.ndimage tables from the sibling modules, each optional.

#include <pybind11/pybind11.h>

#include "core/choice_registry/choice_registry.hpp"
#include "core/choice_registry/python_function.hpp"
#include "core/choice_registry/table_maps.hpp"
#include "support/log.hpp"
#include "support/py_errors.hpp"

#include <string>

namespace py = pybind11;
using namespace plexora::choices;

namespace {

/// A table module and its map, registered under a library prefix.
struct TableSource {
    // The registry key, compared with module paths during lookups.
    const char* prefix;
    const char* module;
    // Used only in the ImportError message; the map itself comes from the function pointer below.
    const char* mapName;
    // Called after the module's import; an empty object means that there is no map to register.
    py::object (*map)();
};

// Row order becomes registration order and thus the order in which prefixes are tried. No module
// path can match two of these three prefixes, so among them the order does not affect a result.
const TableSource kTables[] = {
    {"cv2", "opencv_choices", "CV2_ENUM_PARAMETER_MAP", &opencvParameterMap},
    {"PIL", "pillow_choices", "PIL_ENUM_PARAMETER_MAP", &pillowParameterMap},
    {"scipy.ndimage", "ndimage_choices", "SCIPY_NDIMAGE_ENUM_PARAMETER_MAP", &ndimageParameterMap},
};

/// The map of a sibling table module, imported on demand. A module that brought no map (another
/// copy of the library than the one this module links) raises ImportError, as `from . import`
/// does for a missing name.
py::object importMap(const std::string& package, const TableSource& table)
{
    const std::string moduleName = package.empty() ? table.module : package + "." + table.module;
    // The returned module is dropped, since the map is then fetched through the C++ accessor and
    // not as a Python attribute.
    py::module_::import(moduleName.c_str());
    py::object map = table.map();
    if (!map)
        plexora::raise(PyExc_ImportError,
                       "cannot import name '" + std::string(table.mapName) + "' from '" + moduleName + "'");
    return map;
}

void initializeRegistry(py::module_& m, py::dict registry)
{
    const std::string name = m.attr("__name__").cast<std::string>();
    const auto dot = name.rfind('.');
    // The siblings are looked up beside this module under whatever name it was loaded:
    // "orvane_ext_plexora.core.choice_registry" gives "orvane_ext_plexora.core", and a name
    // without a dot gives an empty package, so the tables are imported as top-level modules.
    const std::string package = dot == std::string::npos ? std::string() : name.substr(0, dot);
    for (const TableSource& table : kTables) {
        py::object map;
        try {
            map = importMap(package, table);
        } catch (py::error_already_set& error) {
            // Only ImportError and its subclasses, such as ModuleNotFoundError, make a table
            // optional. Any other error passes through and, during the initial run, makes the
            // import of this module fail.
            if (!error.matches(PyExc_ImportError))
                throw;
            plexora::log::debug("Could not import " + std::string(table.prefix) +
                                " enum mappings: " + py::str(error.value()).cast<std::string>());
            // A skipped table leaves the registry as it was, so on a repeated run a map already
            // stored under that prefix stays.
            continue;
        }
        registerEnumMappings(registry, table.prefix, map);
    }
}

std::string text(py::handle value, const char* argument)
{
    // Checking before the cast gives the caller a TypeError that names the argument, in place of
    // pybind11's general cast error.
    requireText(value, argument);
    return value.cast<std::string>();
}

} // namespace

PYBIND11_MODULE(choice_registry, m)
{
    py::options options;
    // Holds for functions defined while `options` is alive and keeps pybind11's generated
    // signature lines out of their docstrings.
    options.disable_function_signatures();
    m.doc() = "Registry for enum parameter mappings across different packages.\n\n"
              "Each package can define its own enum mappings (function name and parameter name to\n"
              "an enum class). The auto-wrapper uses them when it wraps functions; the enums are\n"
              "written to and read from the wrapper's cache, and the user interface builds enum\n"
              "text input widgets from them.\n\n"
              "To add a package:\n"
              "    1. create a table module for it,\n"
              "    2. define its enum classes and its parameter map there,\n"
              "    3. register the package in this module.";

    // The module attribute and the lambdas below share this one dict object. Changes made inside
    // it are seen by every lookup, but rebinding `_ENUM_REGISTRY` to another dict would not reach
    // the functions.
    py::dict registry;
    m.attr("_ENUM_REGISTRY") = registry;

    definePythonFunction(
        m, "register_enum_mappings",
        {{"package_prefix", "str"}, {"mappings", "Dict[Tuple[str, str], Type[enum.Enum]]"}}, nullptr,
        "Register enum parameter mappings for a package.\n\n"
        "Args:\n"
        "    package_prefix: Package name prefix (e.g., 'cv2', 'PIL', 'scipy.ndimage')\n"
        "    mappings: Dictionary mapping (function_name, param_name) to enum class",
        py::cpp_function([registry](py::object prefix, py::object mappings) {
            const std::string packagePrefix = text(prefix, "package_prefix");
            // The exact check also refuses dict subclasses such as OrderedDict or defaultdict.
            if (!PyDict_CheckExact(mappings.ptr()))
                throw py::type_error(std::string("mappings must be a dict, not ") + Py_TYPE(mappings.ptr())->tp_name);
            registerEnumMappings(registry, packagePrefix, mappings);
        }));

    // Both query functions go through this lambda, so they apply the same checks and matching
    // rules. The arguments are checked in order before the search starts, so the first one that is
    // not text is the one named in the error.
    const auto lookup = [registry](py::object modulePath, py::object funcName, py::object paramName) {
        const std::string path = text(modulePath, "module_path");
        const std::string function = text(funcName, "func_name");
        const std::string parameter = text(paramName, "param_name");
        return findEnumAnnotation(registry, path, function, parameter);
    };
    const std::initializer_list<PyParam> params{{"module_path", "str"}, {"func_name", "str"}, {"param_name", "str"}};
    definePythonFunction(
        m, "get_enum_annotation", params, "Optional[Type[enum.Enum]]",
        "Get enum type annotation for a function parameter.\n\n"
        "Parameter name sanitization for keywords is handled automatically: if param_name is\n"
        "'type', the lookup also tries 'type_param' (and the other way round).\n\n"
        "Args:\n"
        "    module_path: Module path (e.g., 'cv2', 'PIL.Image', 'scipy.ndimage')\n"
        "    func_name: Function name without module prefix\n"
        "    param_name: Parameter name, plain or keyword-safe\n\n"
        "Returns:\n"
        "    Enum class if mapping exists, None otherwise",
        py::cpp_function(lookup));
    definePythonFunction(
        m, "has_enum_annotation", params, "bool",
        "Check if a function parameter has an enum mapping.\n\n"
        "Returns:\n"
        "    True if mapping exists",
        py::cpp_function([lookup](py::object modulePath, py::object funcName, py::object paramName) {
            return !lookup(std::move(modulePath), std::move(funcName), std::move(paramName)).is_none();
        }));

    // Another call stores the table maps again, replacing what was registered under those three
    // prefixes meanwhile; entries under other prefixes stay. The lambda is mutable because
    // initializeRegistry takes the module by non-const reference.
    m.def("_initialize_registry", [m, registry]() mutable { initializeRegistry(m, registry); },
          "Initialize the enum registry with all available package mappings.");
    // Runs within the module's own initialisation, so the available tables are registered before
    // an importer can make its first lookup.
    initializeRegistry(m, registry);

    py::list exports;
    for (const char* name : {"register_enum_mappings", "get_enum_annotation", "has_enum_annotation"})
        exports.append(name);
    // A star import brings in just these three functions; the registry dict and the initialiser
    // are reached by name.
    m.attr("__all__") = exports;
}
