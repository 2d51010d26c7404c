// Python face of the wrapper settings: the settings record, the manager and the dry run.

#include "core/binder_settings/binder_settings.hpp"

namespace py = pybind11;
using namespace plexora::binder;

// Publishes three things to Python: the settings record, the manager class and the dry-run
// function. Calls go straight to the C++ functions, most of which take bare Python objects, so
// pybind11 converts little on the way in and a wrong type is met in the function body. Importing
// the module builds no manager and runs no dry run.
PYBIND11_MODULE(binder_settings, m)
{
    // Has to run before the first record is made: configClass looks the type up in pybind11's
    // registry and throws when it is not registered.
    registerPackageWrapperConfig(m);

    py::class_<AutoWrapperManager>(m, "AutoWrapperManager")
        .def(py::init<py::handle, py::handle>(), py::arg("config_path") = py::none(), py::arg("cache_dir") = py::none())
        .def_property("config_path", &AutoWrapperManager::configPath, &AutoWrapperManager::setConfigPath)
        .def_property("cache_dir", &AutoWrapperManager::cacheDir, &AutoWrapperManager::setCacheDir)
        .def_property_readonly("configs", &AutoWrapperManager::configs)
        .def_property_readonly("wrappers", &AutoWrapperManager::wrappers)
        .def("load_config", &AutoWrapperManager::loadConfig, py::arg("path"))
        .def("save_config", &AutoWrapperManager::saveConfig, py::arg("path") = py::none())
        .def("_init_default_configs", &AutoWrapperManager::initDefaultConfigs)
        .def("add_package", &AutoWrapperManager::addPackage, py::arg("config"))
        .def("add_config", &AutoWrapperManager::addConfig, py::arg("key"), py::arg("config"))
        .def("get_config", &AutoWrapperManager::getConfig, py::arg("key"))
        .def("set_enabled", &AutoWrapperManager::setEnabled, py::arg("key"), py::arg("enabled"))
        .def("enable_package", &AutoWrapperManager::enablePackage, py::arg("package_name"))
        .def("disable_package", &AutoWrapperManager::disablePackage, py::arg("package_name"))
        .def("get_enabled_configs", &AutoWrapperManager::getEnabledConfigs)
        .def("get_enabled_packages", &AutoWrapperManager::getEnabledPackages)
        .def("create_wrapper", &AutoWrapperManager::createWrapper, py::arg("package_name"))
        .def("create_wrapper_from_config", &AutoWrapperManager::createWrapperFromConfig, py::arg("config"))
        .def("get_all_node_classes", &AutoWrapperManager::getAllNodeClasses)
        .def("clear_cache", &AutoWrapperManager::clearCache, py::arg("package_name") = py::none());

    // The defaults mirror those of a settings record: a None include list becomes ".*", a None
    // exclude list excludes nothing, and the limit is 1000. A None cache folder selects a
    // temporary one that lives for this call only.
    m.def("test_package_wrap", &testPackageWrap, py::arg("package_name"), py::arg("identifier_base"),
          py::arg("include_patterns") = py::none(), py::arg("exclude_patterns") = py::none(),
          py::arg("max_functions") = 1000, py::arg("cache_dir") = py::none(), py::arg("create_nodes") = true);
}
