/*
 * Converts the record of a wrapped function to a plain dict and back, and exposes both directions
 * to Python. Writing reduces the signature to text and enumeration annotations to a module and
 * class name. Reading finds the callable again by walking attributes from a package, takes the
 * signature afresh from it, and imports enumeration classes by name from a fixed list of modules.
 * An annotation that can't be converted is dropped with a debug message rather than failing the
 * whole record.
 */
#include "core/library_binder/function_metadata.hpp"
#include "support/py_convert.hpp"

#include "core/library_binder/text_helpers.hpp"

#include "support/log.hpp"

#include <array>
#include <string>

namespace py = pybind11;

namespace plexora::binder {
namespace {

// The type check comes first because `PyObject_IsSubclass` raises TypeError for a non-class, and
// annotations may be strings or other instances.
bool isEnumClass(py::handle value)
{
    if (!PyType_Check(value.ptr()))
        return false;
    const int result = PyObject_IsSubclass(value.ptr(), py::module_::import("enum").attr("Enum").ptr());
    if (result < 0)
        throw py::error_already_set();
    return result == 1;
}

// Formatting a signature runs the `__repr__` of its default values, which can raise; the text is
// then given up as None.
py::object signatureText(py::handle signature)
{
    if (signature.is_none())
        return py::none();
    try {
        return py::str(signature);
    } catch (py::error_already_set&) {
        return py::none();
    }
}

// For {"mode": SomeEnum, "size": int}, "mode" becomes type "enum" with the class's module and
// name, and "size" becomes type "other" with repr "<class 'int'>". Only the first kind can be
// turned back into a class by `restoreEnum`.
py::object serializeAnnotations(py::handle annotations)
{
    if (annotations.is_none() || !pyTruthy(annotations))
        return py::none();
    py::dict result;
    for (py::handle parameter : annotations) {
        try {
            py::object value = annotations[parameter];
            py::dict entry;
            if (isEnumClass(value)) {
                entry["type"] = "enum";
                entry["module"] = value.attr("__module__");
                entry["name"] = value.attr("__name__");
            } else {
                entry["type"] = "other";
                entry["repr"] = py::str(value);
            }
            // Stored last, so a failure above leaves no half-filled entry.
            result[parameter] = entry;
        } catch (py::error_already_set& err) {
            log::debug("Could not serialize annotation for " + escapedText(parameter) + ": "
                       + escapedText(err.value()));
        }
    }
    return result;
}

// Walks the dotted name from the package; a missing attribute leaves the record without callable.
void restoreCallable(FunctionMetadata& record, const py::dict& data, py::handle packageModule)
{
    // A name "a.b" is resolved as `package.a`, then `.b`; `module_path` plays no part.
    py::object target = py::reinterpret_borrow<py::object>(packageModule);
    try {
        for (py::handle part : py::str(data["name"]).attr("split")("."))
            target = target.attr(part);
    } catch (py::error_already_set& err) {
        // Other errors, such as one raised while a lazy attribute loads, go on to the caller of
        // `fromDict`.
        if (!err.matches(PyExc_AttributeError))
            throw;
        log::warning("Could not restore function object for " + escapedText(data["name"]));
        return;
    }
    // Assigned only after the whole walk, so the record never holds an intermediate object.
    record.funcObj = target;
    // `inspect.signature` raises for some built-in callables; these keep their callable and get
    // None as signature.
    try {
        record.signature = py::module_::import("inspect").attr("signature")(target);
    } catch (py::error_already_set&) {
        record.signature = py::none();
    }
}

// None means "leave this parameter out". Entries of type "other" take that way silently, while
// malformed ones are logged.
py::object restoreEnum(py::handle parameter, py::handle entry)
{
    py::object module;
    py::object name;
    try {
        // Item lookups are lazy in pybind11 and run on conversion, so a missing key or an entry
        // that isn't a mapping raises inside this try.
        if (!py::object(entry["type"]).equal(py::str("enum")))
            return py::none();
        module = entry["module"];
        name = entry["name"];
    } catch (py::error_already_set& err) {
        log::debug("Could not deserialize annotation for " + escapedText(parameter) + ": " + escapedText(err.value()));
        return py::none();
    }
    try {
        // A cache file is outside input: only the enumeration tables may be imported from it.
        if (!PyUnicode_Check(module.ptr()) || !isEnumTableModule(escapedText(module)))
            throw py::value_error("not an enumeration table module");
        // Importing runs the module's code, so the name check has to stay ahead of it. Its
        // `py::value_error` is a C++ exception, not `error_already_set`, and lands in the second
        // handler.
        py::object cls = py::module_::import(escapedText(module).c_str()).attr(name);
        // The attribute name also comes from the data and may refer to a function or constant,
        // hence the class check.
        return isEnumClass(cls) ? cls : py::object(py::none());
    } catch (py::error_already_set& err) {
        log::debug("Could not restore enum annotation " + escapedText(module) + "." + escapedText(name) + ": "
                   + escapedText(err.value()));
    } catch (const std::exception& err) {
        log::debug("Could not restore enum annotation " + escapedText(module) + "." + escapedText(name) + ": "
                   + err.what());
    }
    return py::none();
}

} // namespace

// Compares whole strings: "pillow_choices" and "orvane_ext_plexora.core.pillow_choices" pass,
// "core.pillow_choices" doesn't. A new enumeration table must be listed here, or its annotations
// are lost on reading.
bool isEnumTableModule(const std::string& module)
{
    static constexpr std::array<const char*, 3> kTables{"opencv_choices", "ndimage_choices", "pillow_choices"};
    for (const char* table : kTables)
        if (module == table || module == std::string("orvane_ext_plexora.core.") + table)
            return true;
    return false;
}

// Both parts go through `str`, so "a.b" and "f" give "a.b.f" and a None module path gives "None.f"
// instead of an error.
py::str FunctionMetadata::fullName() const
{
    return py::str(modulePath).attr("__add__")(".").attr("__add__")(py::str(name));
}

// The callable itself isn't written, and `signature_str` is informative only: `fromDict` doesn't
// read it.
py::dict FunctionMetadata::toDict() const
{
    py::dict result;
    result["name"] = name;
    result["module_path"] = modulePath;
    result["docstring"] = docstring;
    result["is_async"] = isAsync;
    result["signature_str"] = signatureText(signature);
    result["annotations"] = serializeAnnotations(annotations);
    return result;
}

FunctionMetadata FunctionMetadata::fromDict(py::handle data, py::handle packageModule)
{
    // `reinterpret_borrow` below doesn't check the type, so this test has to precede it.
    if (!PyDict_Check(data.ptr()))
        throw py::type_error("data must be a dict");
    const auto entries = py::reinterpret_borrow<py::dict>(data);
    FunctionMetadata record;
    // Name and module path are required and raise KeyError when absent; the docstring falls back
    // to None and `is_async` to False.
    record.name = entries["name"];
    record.modulePath = entries["module_path"];
    record.docstring = entries.attr("get")("docstring");
    record.isAsync = entries.attr("get")("is_async", false);
    // Without a package, the callable and signature keep the record's defaults.
    if (!packageModule.is_none())
        restoreCallable(record, entries, packageModule);

    py::object stored = entries.attr("get")("annotations");
    if (!stored.is_none() && pyTruthy(stored)) {
        py::dict restored;
        for (py::handle parameter : stored) {
            py::object cls = restoreEnum(parameter, stored[parameter]);
            if (!cls.is_none())
                restored[parameter] = cls;
        }
        // If no enumeration survives, the field keeps its default rather than becoming an empty
        // dict.
        if (py::len(restored) > 0)
            record.annotations = restored;
    }
    return record;
}

void registerFunctionMetadata(py::module_& module)
{
    py::class_<FunctionMetadata> cls(module, "FunctionMetadata");
    cls.def(py::init([](py::object name, py::object modulePath, py::object funcObj, py::object docstring,
                        py::object signature, py::object isAsync, py::object annotations) {
                // The values are filled in by position, so this order must follow the fields of
                // `FunctionMetadata`.
                return FunctionMetadata{std::move(name), std::move(modulePath), std::move(funcObj),
                                        std::move(docstring), std::move(signature), std::move(isAsync),
                                        std::move(annotations)};
            }),
            py::arg("name"), py::arg("module_path"), py::arg("func_obj") = py::none(),
            py::arg("docstring") = py::none(), py::arg("signature") = py::none(), py::arg("is_async") = false,
            py::arg("annotations") = py::none());
    cls.def_readwrite("name", &FunctionMetadata::name)
        .def_readwrite("module_path", &FunctionMetadata::modulePath)
        .def_readwrite("func_obj", &FunctionMetadata::funcObj)
        .def_readwrite("docstring", &FunctionMetadata::docstring)
        .def_readwrite("signature", &FunctionMetadata::signature)
        .def_readwrite("is_async", &FunctionMetadata::isAsync)
        .def_readwrite("annotations", &FunctionMetadata::annotations)
        .def_property_readonly("full_name", &FunctionMetadata::fullName)
        .def("to_dict", &FunctionMetadata::toDict);
    // A classmethod, so that `type` is the class it was called on and a subclass gets an instance
    // of its own. Such a subclass must be constructible from name and module path alone; the other
    // fields are set afterwards and replace what its constructor put there.
    cls.attr("from_dict") = py::module_::import("builtins").attr("classmethod")(py::cpp_function(
        [](py::object type, py::handle data, py::handle packageModule) {
            FunctionMetadata record = FunctionMetadata::fromDict(data, packageModule);
            py::object instance = type(record.name, record.modulePath);
            instance.attr("docstring") = record.docstring;
            instance.attr("is_async") = record.isAsync;
            instance.attr("func_obj") = record.funcObj;
            instance.attr("signature") = record.signature;
            instance.attr("annotations") = record.annotations;
            return instance;
        },
        py::arg("cls"), py::arg("data"), py::arg("package_module") = py::none()));
}

} // namespace plexora::binder
