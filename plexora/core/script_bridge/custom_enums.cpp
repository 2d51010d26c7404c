// Members of a custom node file's own enumerations that a node's fields pass: the script names them
// through their class, imported from the node's module.
#include "core/script_bridge/graph_to_code_converter.hpp"

namespace plexora::script_bridge {

std::optional<EnumConstant> GraphToCodeConverter::customEnumConstant(const std::string&, const Json& node,
                                                                     const std::string& portName,
                                                                     const std::string& text) const
{
    if (!node.is_object() || !truthyTextOr(node, "type_", "").starts_with("custom.nodes."))
        return std::nullopt;
    EnumConstant source = functionFieldSource(node, portName, text);
    if (source.importLine.empty())
        return std::nullopt;
    return source;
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
