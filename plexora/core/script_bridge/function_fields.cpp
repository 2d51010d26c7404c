// A function node's field in the script: the text is read by the node's own rule
// (core/flag_union/field_text.hpp) with the annotation the node's parameter has, and the value it
// gives is written as source that rebuilds it. A custom node's function, and so its parameters'
// annotations, come from its node file in the custom-nodes folder, wherever the session is converted.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/flag_union/field_text.hpp"
#include "core/script_bridge/node_kind.hpp"
#include "core/script_bridge/py_text.hpp"

#include <pybind11/eval.h>

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

// The module of a custom node file `<stem>.py` in the custom-nodes folder (the package's own
// folder, where the script's import finds it): the module the editor's loader made from that same
// file, else the file loaded once per version of it. None when there is no such file or it fails to
// load.
constexpr const char* kCustomModuleSource = R"PY(
import importlib, importlib.machinery, importlib.util, os, sys

_loaded_files = {}

def custom_module(package_name, stem):
    try:
        package = importlib.import_module(package_name)
        name = package_name + '.' + stem
        spec = importlib.machinery.PathFinder.find_spec(name, list(package.__path__))
        if spec is None or spec.loader is None or not str(spec.origin).endswith('.py'):
            return None
        loaded = sys.modules.get(name)
        origin = getattr(loaded, '__file__', None)
        if origin and os.path.exists(origin) and os.path.samefile(origin, spec.origin):
            return loaded
        status = os.stat(spec.origin)
        version = (os.path.realpath(spec.origin), status.st_mtime_ns, status.st_size)
        if version not in _loaded_files:
            module = importlib.util.module_from_spec(spec)
            spec.loader.exec_module(module)
            _loaded_files[version] = module
        return _loaded_files[version]
    except Exception:
        return None
)PY";

py::object attributePath(py::object from, const std::string& dotted)
{
    for (py::handle segment : py::str(dotted).attr("split")("."))
        from = py::getattr(from, segment, py::none());
    return from;
}

} // namespace

py::object GraphToCodeConverter::customNodeModule(const std::string& stem)
{
    // Only a single name: the module is looked up in the custom-nodes folders and nowhere else.
    if (!pytext::isIdentifier(stem))
        return py::none();
    static py::object* finder = nullptr;
    if (!finder) {
        py::dict ns;
        ns["__builtins__"] = py::module_::import("builtins");
        py::exec(kCustomModuleSource, ns);
        finder = new py::object(ns["custom_module"]); // kept for the process: freed after finalising would crash
    }
    return (*finder)(kCustomNodesPackage, stem);
}

py::object GraphToCodeConverter::customNodeFunction(const Json& node) const
{
    const std::string type = truthyTextOr(node, "type_", "");
    if (!type.starts_with("custom.nodes."))
        return py::none();
    const auto [stem, className, callName] = parseCustomNodeType(type, customFunctionDisplayName(node));
    if (callName.empty())
        return py::none();
    const py::object module = customNodeModule(stem);
    if (module.is_none())
        return py::none();
    return attributePath(module, callName);
}

fieldtext::Annotation GraphToCodeConverter::parameterAnnotation(const Json& node, const std::string& portName) const
{
    const std::string path = callablePathFromNodeType(truthyTextOr(node, "type_", ""));
    try {
        const py::object function = customNodeFunction(node);
        if (!function.is_none()) {
            // The node keeps only enumeration annotations, and shows a parameter named by a
            // keyword as "<keyword>_param".
            const py::object parameters = py::module_::import("inspect").attr("signature")(function).attr("parameters");
            std::string declared = portName;
            if (declared.ends_with("_param") && pytext::isKeyword(declared.substr(0, declared.size() - 6)))
                declared = declared.substr(0, declared.size() - 6);
            if (!parameters.contains(py::str(declared)))
                return {};
            fieldtext::Annotation annotation = fieldtext::annotationOf(parameters[py::str(declared)].attr("annotation"));
            return annotation.kind == fieldtext::Annotation::Kind::Enum ? annotation : fieldtext::Annotation{};
        }
        const size_t dot = path.rfind('.');
        if (dot == std::string::npos)
            return {};
        const py::object lookup = py::module_::import("orvane_ext_plexora.core.choice_registry").attr("get_enum_annotation");
        const py::object choices = lookup(path.substr(0, dot), path.substr(dot + 1), portName);
        if (choices.is_none())
            return {};
        return fieldtext::annotationOf(choices);
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_Exception))
            throw;
        return {};
    }
}

std::optional<EnumConstant> GraphToCodeConverter::customEnumSource(const Json& node, py::handle member) const
{
    const std::string type = truthyTextOr(node, "type_", "");
    const py::object enumClass = py::reinterpret_borrow<py::object>(py::type::handle_of(member));
    const std::string stem = std::get<0>(parseCustomNodeType(type, customFunctionDisplayName(node)));
    const py::object module = customNodeModule(stem);
    if (module.is_none() || !fieldtext::isEnumClass(enumClass)
        || !py::getattr(enumClass, "__module__", py::none()).equal(module.attr("__name__")))
        return std::nullopt;
    // Reached from the module by its qualified name, which must lead to this very class.
    const std::string qualifiedName = py::str(enumClass.attr("__qualname__")).cast<std::string>();
    std::vector<std::string> segments;
    for (py::handle segment : py::str(qualifiedName).attr("split")("."))
        segments.push_back(segment.cast<std::string>());
    if (!attributePath(module, qualifiedName).is(enumClass))
        return std::nullopt;
    const std::string moduleName = std::string(kCustomNodesPackage) + "." + stem;
    EnumConstant constant;
    if (importsPlainly(stem, segments)) {
        constant.importLine = "from " + moduleName + " import " + segments.front();
        constant.expression = qualifiedName;
    } else {
        // Any other name is looked up as text: bound to no name of the script (so to none another
        // node file's import takes too), read as no other name.
        constant.importLine = "import importlib";
        constant.expression = "importlib.import_module(" + pytext::reprText(moduleName) + ")";
        for (const std::string& segment : segments)
            constant.expression = "getattr(" + constant.expression + ", " + pytext::reprText(segment) + ")";
    }
    const std::string memberName = py::str(member.attr("name")).cast<std::string>();
    constant.expression += isPlainName(memberName) ? "." + memberName : "[" + pytext::reprText(memberName) + "]";
    return constant;
}

EnumConstant GraphToCodeConverter::functionFieldSource(const Json& node, const std::string& portName,
                                                       const std::string& text) const
{
    const std::string path = callablePathFromNodeType(truthyTextOr(node, "type_", ""));
    fieldtext::Reading reading;
    try {
        reading = fieldtext::readParameterText(text, path, [&] { return parameterAnnotation(node, portName); });
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_Exception))
            throw;
        // The node reports the failure and passes the text.
        return {pytext::reprText(text), {}};
    }
    if (!reading.flagExpression.empty())
        return {reading.flagExpression, {}};
    const py::object& value = reading.value;
    if (value.is_none())
        return {"None", {}};
    const std::string trimmed = pytext::strip(text);
    // An OpenCV constant is written by its name, as OpenCV's own examples write it.
    if (flags::isOpenCvCall(path) && flags::isConstantName(text)) {
        if (std::optional<py::object> constant = flags::opencvConstant(text); constant && constant->equal(value))
            return {"cv2." + text, {}};
    }
    if (fieldtext::isEnumClass(py::type::handle_of(value))) {
        if (std::optional<EnumConstant> constant = customEnumSource(node, value))
            return {constant->expression, constant->importLine};
        return {pytext::reprText(text), {}};
    }
    // A literal the node read stands as typed (a bare tuple in brackets, as a call's argument needs).
    const bool literal = pytext::isPlainLiteral(trimmed);
    if (literal && !PyTuple_Check(value.ptr()))
        return {trimmed, {}};
    if (std::optional<std::string> source = fieldtext::valueSource(value))
        return {*source, {}};
    return {literal ? "(" + trimmed + ")" : pytext::reprText(text), {}};
}

} // namespace plexora::script_bridge
