// Blocks of the variable, slider, unpack and keyword-argument nodes.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/flag_union/field_text.hpp"
#include "core/script_bridge/py_text.hpp"

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

// The display name for a comment line: its text, kept on one line.
std::string commentLabel(const Json& node, const std::string& fallback)
{
    return pytext::oneLine(textOr(node, "name", fallback));
}

} // namespace

std::string GraphToCodeConverter::variableValueSource(const std::string& text)
{
    py::object value;
    try {
        value = fieldtext::readVariableText(text);
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_Exception))
            throw;
        // The node reports the failure and outputs None.
        return "None";
    }
    if (std::optional<std::string> source = fieldtext::valueSource(value))
        return *source;
    // A literal holding what no source is written for (an Ellipsis): as typed, in brackets.
    const std::string trimmed = pytext::strip(text);
    return pytext::isPlainLiteral(trimmed) ? "(" + trimmed + ")" : "None";
}

std::string GraphToCodeConverter::variableText(const Json& node)
{
    const Json* stored = findKey(customOf(node), "var_value");
    if (stored && !stored->is_string())
        throw py::type_error("'var_value' must be a text");
    return stored ? stored->get<std::string>() : std::string();
}

std::string GraphToCodeConverter::generateVarNode(const std::string&, const Json& node, const std::string& varName)
{
    return "# Variable: " + commentLabel(node, "VAR") + "\n" + varName + " = " + variableValueSource(variableText(node));
}

std::string GraphToCodeConverter::generateSliderNode(const std::string&, const Json&, const std::string&)
{
    return {};
}

std::string GraphToCodeConverter::generateUnpackNode(const std::string& nodeId, const Json& node,
                                                     const std::string& varName)
{
    const std::string source = getInputValue(nodeId, "in");
    const Json* stored = findKey(customOf(node), "indices");
    if (stored && !stored->is_string())
        throw py::type_error("'indices' must be a text");
    const std::string text = stored ? stored->get<std::string>() : "0,1,2";
    std::vector<long long> indices;
    size_t begin = 0;
    while (true) {
        const size_t comma = text.find(',', begin);
        const std::string piece = pytext::strip(text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (!piece.empty())
            if (auto index = pytext::parseInt(piece))
                indices.push_back(*index);
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
    if (indices.empty())
        indices = {0, 1, 2};
    if (source == "None") {
        // Nothing reaches the node: in the graph its outputs stay empty, so readers downstream
        // take None (a function node then reports its missing input), as they do here.
        m_unsetVariables.insert(nodeId);
        return "# Unpack: " + commentLabel(node, "Unpack") + " - skipped: its input is not connected or has no value";
    }
    std::vector<std::string> lines = {"# Unpack: " + commentLabel(node, "Unpack")};
    for (long long index : indices) {
        const std::string i = std::to_string(index);
        lines.push_back(sourcePortExpr(varName, "out_" + i) + " = " + source + "[" + i + "]");
    }
    return pytext::joinLines(lines);
}

std::string GraphToCodeConverter::generateKwargsNode(const std::string& nodeId, const Json& node,
                                                     const std::string& varName)
{
    const Json* raw = findKey(customOf(node), "kwargs_entries");
    Json entries = Json::array();
    if (raw && raw->is_string()) {
        try {
            entries = jsonFromPython(py::module_::import("json").attr("loads")(raw->get<std::string>()));
        } catch (const std::exception&) {
            entries = Json::array();
        }
    } else if (raw && isTruthy(*raw)) {
        entries = *raw;
    }
    const std::string header = "# Kwargs: " + commentLabel(node, "Kwargs");
    if (!isTruthy(entries))
        return header + "\n" + varName + " = None";
    if (!entries.is_array())
        throw py::type_error("'kwargs_entries' must be a list of rows");

    // The n-th row is fed by the n-th "arg_" input in the node's stored port order (row numbers
    // are not reused, so row 2 may be "arg_3"); sessions without a port list number them 1..N.
    std::vector<std::string> rowPorts;
    if (auto ports = node.find("input_ports"); ports != node.end() && ports->is_array()) {
        for (const Json& port : *ports) {
            const std::string name = port.is_object() ? textOr(port, "name", "") : std::string();
            if (name.rfind("arg_", 0) == 0)
                rowPorts.push_back(name);
        }
    }
    std::vector<std::string> items;
    size_t position = 0;
    for (const Json& entry : entries) {
        ++position;
        if (!entry.is_object())
            throw py::type_error("'kwargs_entries' rows must be mappings");
        const std::string n = std::to_string(position);
        std::string key = pytext::strip(textOr(entry, "key", ""));
        if (key.empty())
            key = "key" + n;
        const std::string rowPort = position <= rowPorts.size() ? rowPorts[position - 1] : "arg_" + n;
        std::optional<std::string> value;
        for (int at : m_connections.intoPort(nodeId, rowPort))
            if ((value = readerExprFor(nodeId, m_connections.parsed()[at])))
                break;
        if (!value) {
            // The value the node's row passes, written as source (a bare tuple in brackets).
            const std::string text = textOr(entry, "value", "");
            value = fieldtext::valueSource(fieldtext::readKeywordValueText(text));
            if (!value)
                value = "(" + pytext::strip(text) + ")";
        }
        items.push_back(pytext::reprText(key) + ": " + *value);
    }
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i)
        joined += (i ? ", " : "") + items[i];
    return header + "\n" + varName + " = {" + joined + "}";
}

} // namespace plexora::script_bridge
