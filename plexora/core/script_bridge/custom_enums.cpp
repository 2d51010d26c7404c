// Members of a custom node file's own enumerations: a field naming one is written as the class and
// the member, the class imported from the node's module, since the node passes the member itself.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/py_text.hpp"

namespace py = pybind11;

namespace plexora::script_bridge {

std::optional<EnumConstant> GraphToCodeConverter::customEnumConstant(const std::string& nodeId, const Json& node,
                                                                     const std::string& portName,
                                                                     const std::string& text) const
{
    // The node reads a field as a literal first, so the names Python's literals take are no members.
    if (!node.is_object() || !truthyTextOr(node, "type_", "").starts_with("custom.nodes.")
        || !pytext::isIdentifier(text) || pytext::isKeyword(text))
        return std::nullopt;
    const auto [callPath, imports] = resolveFunctionCall(nodeId, node);
    if (callPath.empty() || imports.size() != 1)
        return std::nullopt;
    const std::string& functionImport = imports.front();
    const std::string modulePath = functionImport.substr(5, functionImport.find(" import ") - 5);
    try {
        // The module as the custom node loader left it: the session names it, so nothing is
        // imported (and no file is run) on its behalf.
        const py::object module = py::module_::import("sys").attr("modules").attr("get")(modulePath);
        if (module.is_none())
            return std::nullopt;
        py::object function = module;
        for (py::handle segment : py::str(callPath).attr("split")("."))
            function = py::getattr(function, segment, py::none());
        const py::object parameters = py::module_::import("inspect").attr("signature")(function).attr("parameters");
        if (!parameters.contains(py::str(portName)))
            return std::nullopt;
        const py::object annotation = parameters[py::str(portName)].attr("annotation");
        const py::object enumBase = py::module_::import("enum").attr("Enum");
        if (!PyType_Check(annotation.ptr()) || !py::module_::import("builtins").attr("issubclass")(annotation, enumBase).cast<bool>()
            || !py::getattr(annotation, "__module__", py::none()).equal(py::str(modulePath))
            || !annotation.attr("__members__").contains(py::str(text)))
            return std::nullopt;
        // Written by its qualified name, which must lead from the module to this very class.
        const std::string qualifiedName = py::str(annotation.attr("__qualname__")).cast<std::string>();
        if (!pytext::isDottedName(qualifiedName))
            return std::nullopt;
        py::object found = module;
        for (py::handle segment : py::str(qualifiedName).attr("split")("."))
            found = py::getattr(found, segment, py::none());
        if (!found.is(annotation))
            return std::nullopt;
        return EnumConstant{qualifiedName + "." + text,
                            "from " + modulePath + " import " + qualifiedName.substr(0, qualifiedName.find('.'))};
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_Exception))
            throw;
        return std::nullopt;
    }
}

std::vector<std::string> GraphToCodeConverter::customEnumImports(const std::string& nodeId, const Json& node) const
{
    std::set<std::string> lines;
    if (!node.is_object() || !truthyTextOr(node, "type_", "").starts_with("custom.nodes."))
        return {};
    for (const auto& [key, value] : customOf(node).items()) {
        if (!value.is_string())
            continue;
        const std::string port = key.starts_with("input_") ? key.substr(6) : key;
        const auto constant = customEnumConstant(nodeId, node, port, value.get_ref<const std::string&>());
        // Only a constant the call writes: a connection or the other key of the port may win.
        if (constant && getInputValue(nodeId, port) == constant->expression)
            lines.insert(constant->importLine);
    }
    return {lines.begin(), lines.end()};
}

} // namespace plexora::script_bridge
