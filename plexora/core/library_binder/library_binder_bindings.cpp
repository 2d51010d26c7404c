// Python face of the package auto-wrapper: the metadata record, the inspector, signature recovery,
// the node wrappers and the binder with its preset factories. Loading it loads the function node
// module, whose node type every wrapped function becomes; without that module it fails to load.

#include "core/library_binder/binder_access_abi.hpp"
#include "core/library_binder/bounded_pattern.hpp"
#include "core/library_binder/lazy_node_wrapper.hpp"
#include "core/library_binder/library_binder.hpp"
#include "core/library_binder/signature_recovery.hpp"
#include "support/py_errors.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;
using namespace plexora::binder;

namespace {

// Any Exception from the packaged import leads on to the top-level name, while KeyboardInterrupt
// and SystemExit pass straight through. The second import has no handler, so its error is the one
// that reaches whoever loads this module.
py::module_ loadFunctionNodeModule()
{
    try {
        return py::module_::import("orvane_ext_plexora.core.callableblock");
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
    }
    return py::module_::import("callableblock");
}

// The presets take *args and **kwargs, so pybind11 lets every call through and the checks are made
// here by hand. A keyword the preset fixes itself is refused in the preset's own name, since
// passing it on would give the class the same keyword twice. Other keywords, misspelt ones
// included, go on to the class, whose constructor judges them.
py::dict presetKeywords(const char* preset, const py::args& args, const py::kwargs& kwargs,
                        std::initializer_list<const char*> ownKeywords)
{
    if (py::len(args) > 0)
        plexora::raise(PyExc_TypeError, std::string(preset) + "() takes 0 positional arguments but "
                                            + std::to_string(py::len(args)) + " were given");
    for (const char* keyword : ownKeywords)
        if (kwargs.contains(keyword))
            plexora::raise(PyExc_TypeError,
                           std::string(preset) + "() got multiple values for keyword argument '" + keyword + "'");
    return py::dict(kwargs);
}

// Presets call the Python class and not the C++ constructor, so the defaults declared in
// registerLibraryBinder apply: create_pil_image_wrapper gets max_functions 1000 unless the caller
// passes another number. The class has to be registered by the time a preset runs.
py::object binderClass() { return py::type::of<LibraryBinder>(); }

// The settings module's typed way in (binder_access_abi.hpp).
class BinderAccessImpl final : public BinderAccess {
public:
    // The cast throws when the handle does not hold a LibraryBinder, so a wrong object ends in an
    // exception here and in the two methods below.
    void resetListing(py::handle binder) const override { binder.cast<LibraryBinder&>().resetListing(); }
    py::dict lazyWrappers(py::handle binder) const override { return binder.cast<LibraryBinder&>().lazyWrappers; }
    py::str cachePath(py::handle binder) const override
    {
        // The full qualification is needed: inside this class the plain name cachePath finds the
        // member function, which hides the free function that takes the settings.
        return plexora::binder::cachePath(binder.cast<const LibraryBinder&>().cacheSettings());
    }
};

// The capsule holds the bare address of this object and has no destructor, so the object needs
// static lifetime.
const BinderAccessImpl kBinderAccess;

void publishBinderAccess(py::module_& m)
{
    // The address is converted to the BinderAccess base before it becomes void*, because a reader
    // can only cast the void* back to the exact type it was made from. The capsule name is what a
    // reader must present to get the pointer.
    m.attr(kBinderAccessAttribute) =
        py::capsule(static_cast<const void*>(static_cast<const BinderAccess*>(&kBinderAccess)), kBinderAccessCapsuleName);
}

void registerPresets(py::module_& m)
{
    m.def("create_cv2_wrapper", [](py::args args, py::kwargs kwargs) {
        py::dict keywords = presetKeywords("create_cv2_wrapper", args, kwargs, {"package_name", "identifier_base"});
        // exclude_patterns is taken out of the keywords because it is passed on by name below;
        // left in, it would be given twice.
        py::object exclude = keywords.attr("pop")("exclude_patterns", py::none());
        if (exclude.is_none())
            exclude = py::list();
        // These patterns join the caller's own, so a caller can exclude more but cannot drop them.
        // With "cuda.*", for example, a name such as cuda_GpuMat is left out.
        exclude.attr("extend")(py::make_tuple(".*__.*", "cuda.*", "ocl.*"));
        return binderClass()(py::arg("package_name") = "cv2", py::arg("identifier_base") = "cv2.functions",
                             py::arg("exclude_patterns") = exclude, **keywords);
    });
    m.def("create_pil_image_wrapper", [](py::args args, py::kwargs kwargs) {
        py::dict keywords = presetKeywords("create_pil_image_wrapper", args, kwargs, {"package_name", "identifier_base"});
        return binderClass()(py::arg("package_name") = "PIL.Image", py::arg("identifier_base") = "pil.image", **keywords);
    });
    m.def("create_numpy_wrapper", [](py::args args, py::kwargs kwargs) {
        // max_functions is among the fixed keywords here, so unlike in the other two presets a
        // caller cannot change the limit of 500.
        py::dict keywords = presetKeywords("create_numpy_wrapper", args, kwargs,
                                           {"package_name", "identifier_base", "max_functions"});
        py::object include = keywords.attr("pop")("include_patterns", py::none());
        // The groups serve only as a default: a caller's include_patterns replaces them and is not
        // added to them. Matching begins at the start of a name and need not reach its end, so
        // "array" also admits array_equal and "min" admits minimum.
        if (include.is_none())
            include = py::list(py::make_tuple("array|zeros|ones|full|empty|eye|identity",
                                              "add|subtract|multiply|divide|power|sqrt|exp|log",
                                              "sum|mean|std|var|min|max|median", "dot|matmul|cross",
                                              "concatenate|stack|split|reshape|transpose|flatten"));
        return binderClass()(py::arg("package_name") = "numpy", py::arg("identifier_base") = "numpy.functions",
                             py::arg("include_patterns") = include, py::arg("max_functions") = 500, **keywords);
    });
}

} // namespace

namespace plexora::binder {

void registerLibraryBinder(py::module_& m)
{
    m.attr("WRAPPER_VERSION") = kWrapperVersion;
    // Read-only attributes such as _lazy_wrappers cannot be rebound from Python, though an object
    // they return may still be changed in place. The cache methods call cacheSettings() anew at
    // each use and do not keep a key or path between calls.
    py::class_<LibraryBinder>(m, "LibraryBinder")
        .def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle, py::handle>(), py::arg("package_name"),
             py::arg("identifier_base") = py::none(), py::arg("include_patterns") = py::none(),
             py::arg("exclude_patterns") = py::none(), py::arg("max_functions") = 1000, py::arg("cache_dir") = py::none())
        .def_readwrite("package_name", &LibraryBinder::packageName)
        .def_readwrite("identifier_base", &LibraryBinder::identifierBase)
        .def_readwrite("include_patterns", &LibraryBinder::includePatterns)
        .def_readwrite("exclude_patterns", &LibraryBinder::excludePatterns)
        .def_readwrite("max_functions", &LibraryBinder::maxFunctions)
        .def_readwrite("cache_dir", &LibraryBinder::cacheDir)
        .def_readonly("inspector", &LibraryBinder::inspector)
        .def_readonly("_lazy_wrappers", &LibraryBinder::lazyWrappers)
        .def_readonly("_placeholder_classes", &LibraryBinder::placeholderClasses)
        .def_readwrite("_initialized", &LibraryBinder::initialized)
        .def_readonly("_lock", &LibraryBinder::lock)
        .def("initialize", &LibraryBinder::initialize)
        .def("get_node_classes", &LibraryBinder::getNodeClasses)
        .def("get_function_metadata", &LibraryBinder::getFunctionMetadata, py::arg("func_name"))
        .def("discover_functions", &LibraryBinder::discoverFunctions)
        .def("get_lazy_node_dict", &LibraryBinder::getLazyNodeDict)
        .def("create_node_class", &LibraryBinder::createNodeClass, py::arg("metadata"))
        .def("clear_cache", [](const LibraryBinder& b) { return clearCache(b.cacheSettings()); })
        .def("force_refresh", &LibraryBinder::forceRefresh)
        .def("_get_cache_key", [](const LibraryBinder& b) { return cacheKey(b.cacheSettings()); })
        .def("_get_cache_path", [](const LibraryBinder& b) { return cachePath(b.cacheSettings()); })
        .def("_save_cache", [](const LibraryBinder& b, py::handle functions) { saveCache(b.cacheSettings(), functions); },
             py::arg("functions"))
        .def("_load_cache", [](const LibraryBinder& b) { return loadCache(b.cacheSettings()); });
    registerPresets(m);
}

} // namespace plexora::binder

PYBIND11_MODULE(library_binder, m)
{
    m.doc() = "Wraps the functions of whole packages as function node types.";
    // Loaded before any type is registered, so a missing node module stops the import at once. The
    // attribute also keeps a reference to the module that was found.
    m.attr("_callableblock") = loadFunctionNodeModule();
    // Record, inspector, pattern and wrapper types are registered before the binder, so that
    // pybind11 knows them when it writes the binder's signatures. The access capsule is published
    // last, once the binder class its methods cast to exists.
    registerFunctionMetadata(m);
    registerSignatureRecovery(m);
    registerPackageFunctionInspector(m);
    registerBoundedPattern(m);
    registerLazyNodeWrapper(m);
    registerLibraryBinder(m);
    publishBinderAccess(m);
}
