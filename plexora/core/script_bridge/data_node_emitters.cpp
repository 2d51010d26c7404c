// Blocks of the variable, slider, unpack and keyword-argument nodes.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/py_text.hpp"

#include <functional>
#include <optional>

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

// The display name for a comment line: its text, kept on one line.
std::string commentLabel(const Json& node, const std::string& fallback)
{
    return pytext::oneLine(textOr(node, "name", fallback));
}

// `value` written as source when Python writes it back as itself (JSON's values, none of them a
// float that is not finite); nullopt otherwise.
std::optional<std::string> plainValueSource(const py::object& value)
{
    const py::object text = py::repr(value);
    try {
        const py::object again = py::module_::import("ast").attr("literal_eval")(text);
        if (again.equal(value))
            return text.cast<std::string>();
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_Exception))
            throw;
    }
    return std::nullopt;
}

} // namespace

std::string GraphToCodeConverter::variableValueSource(const std::string& text)
{
    // The variable node's own conversion, step by step, so that the script's value is the one the
    // graph passes on: blank is None, a text that opens with a bracket or brace is JSON or a Python
    // literal, true and false in any case are booleans, then an integer, a float, else the
    // trimmed text.
    try {
        return convertedVariableSource(text);
    } catch (const py::error_already_set& error) {
        // The node logs a type or attribute error of its conversion ({[1]: 2}) and gives None.
        if (!error.matches(PyExc_TypeError) && !error.matches(PyExc_AttributeError))
            throw;
        return "None";
    }
}

std::string GraphToCodeConverter::convertedVariableSource(const std::string& text)
{
    const py::str trimmed = py::str(text).attr("strip")();
    const std::string value = trimmed.cast<std::string>();
    if (value.empty())
        return "None";
    const py::object literalEval = py::module_::import("ast").attr("literal_eval");
    auto attempt = [](const std::function<py::object()>& step) -> std::optional<py::object> {
        try {
            return step();
        } catch (const py::error_already_set& error) {
            if (!error.matches(PyExc_ValueError) && !error.matches(PyExc_SyntaxError))
                throw;
            return std::nullopt;
        }
    };
    const char first = value.front();
    if (first == '[' || first == '{') {
        if (auto parsed = attempt([&] { return py::module_::import("json").attr("loads")(trimmed); })) {
            if (auto source = plainValueSource(*parsed))
                return *source;
            m_imports.insert("import json");
            return "json.loads(" + pytext::reprText(value) + ")";
        }
    }
    if (first == '[' || first == '{' || first == '(') {
        if (attempt([&] { return literalEval(trimmed); }))
            return pytext::isPlainLiteral(value) ? value : pytext::reprText(value);
    }
    const std::string lower = pytext::lower(value);
    if (lower == "true" || lower == "false")
        return lower == "true" ? "True" : "False";
    const py::object builtins = py::module_::import("builtins");
    if (lower.find('.') == std::string::npos && lower.find('e') == std::string::npos) {
        if (auto number = attempt([&] { return builtins.attr("int")(trimmed); }))
            return py::repr(*number).cast<std::string>();
    }
    if (auto number = attempt([&] { return builtins.attr("float")(trimmed); }))
        return pytext::floatSource(number->cast<double>());
    return pytext::reprText(value);
}

std::string GraphToCodeConverter::generateVarNode(const std::string&, const Json& node, const std::string& varName)
{
    const Json* stored = findKey(customOf(node), "var_value");
    if (stored && !stored->is_string())
        throw py::type_error("'var_value' must be a text");
    const std::string v = stored ? stored->get<std::string>() : std::string();
    return "# Variable: " + commentLabel(node, "VAR") + "\n" + varName + " = " + variableValueSource(v);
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
            const std::string text = textOr(entry, "value", "");
            value = pytext::isPlainLiteral(text) ? text : pytext::reprText(text);
        }
        items.push_back(pytext::reprText(key) + ": " + *value);
    }
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i)
        joined += (i ? ", " : "") + items[i];
    return header + "\n" + varName + " = {" + joined + "}";
}

} // namespace plexora::script_bridge
