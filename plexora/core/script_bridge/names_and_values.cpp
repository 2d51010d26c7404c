// Variable names, input expressions, literals of stored values and signature parsing.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/node_kind.hpp"
#include "core/script_bridge/py_text.hpp"

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

bool isMainValuePort(const std::string& port)
{
    return port == "out" || port == "result" || port == "output" || port == "value" || port == "path"
        || port == "current" || port == "index";
}

bool isQuote(char c) { return c == '\'' || c == '"'; }

// Whether the Pillow module `module` has the attribute `name`. Only Pillow's own modules are
// imported to answer; when Pillow cannot be imported the name is taken on trust.
bool pillowHasConstant(const std::string& module, const std::string& name)
{
    if (module != "PIL" && !module.starts_with("PIL."))
        return true;
    try {
        return py::hasattr(py::module_::import(module.c_str()), name.c_str());
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_ImportError))
            throw;
        return true;
    }
}

// Digits only, as the index of a "result_<i>" output.
std::optional<std::string> tupleElementIndex(const std::string& port)
{
    if (!port.starts_with("result_") || port.size() == 7)
        return std::nullopt;
    const std::string digits = port.substr(7);
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    const size_t significant = digits.find_first_not_of('0');
    return significant == std::string::npos ? std::string("0") : digits.substr(significant);
}

} // namespace

std::string GraphToCodeConverter::getVariableName(const std::string&, const std::string& nodeName)
{
    const std::string base = pytext::sanitizeVariableName(nodeName);
    std::string name = base;
    if (m_usedVariableNames.count(name)) {
        // Every candidate below the last one handed out for this base was taken then, and the
        // set only grows, so the search resumes there.
        long& counter = m_nameCounters[base];
        if (counter < 2)
            counter = 2;
        while (m_usedVariableNames.count(base + "_" + std::to_string(counter)))
            ++counter;
        name = base + "_" + std::to_string(counter);
    }
    m_usedVariableNames.insert(name);
    return name;
}

std::string GraphToCodeConverter::sourcePortExpr(const std::string& sourceVar, const std::string& sourcePort)
{
    if (isMainValuePort(sourcePort))
        return sourceVar;
    std::string safe = pytext::replaceNonWordRuns(sourcePort);
    const size_t first = safe.find_first_not_of('_');
    safe = first == std::string::npos ? std::string() : safe.substr(first, safe.find_last_not_of('_') - first + 1);
    return safe.empty() ? sourceVar : sourceVar + "_" + safe;
}

long GraphToCodeConverter::orderPosition(const std::string& nodeId) const
{
    auto it = m_orderPosition.find(nodeId);
    return it == m_orderPosition.end() ? -1 : it->second;
}

bool GraphToCodeConverter::isFunctionReader(const std::string& nodeId) const
{
    const Json* node = m_nodes.find(nodeId);
    return node && nodeKindOf(*node) == NodeKind::Function;
}

// The expression a reader gets from one connection, or nullopt when the source has no variable.
// Names the script never defines do not reach it: a source that is written later (a cycle) or
// never assigned reads as None, a tuple element as a subscript, a finished loop's "done" as
// True, and a branch flag of an if/else written as a flag list as its list entry.
std::optional<std::string> GraphToCodeConverter::readerExprFor(const std::string& readerId,
                                                               const Connection& connection) const
{
    auto var = m_variableMapping.find(connection.outId);
    if (var == m_variableMapping.end())
        return std::nullopt;
    if (m_unsetVariables.count(connection.outId))
        return "None";
    const long readerPosition = orderPosition(readerId);
    const long sourcePosition = orderPosition(connection.outId);
    if (readerPosition >= 0 && sourcePosition >= readerPosition)
        return "None";
    const std::string& port = connection.outPort;
    const Json* source = m_nodes.find(connection.outId);
    // A variable whose text gives None passes a function node nothing, as the node reads it (a
    // required input fed by it is missing).
    if (source && port == "out" && nodeKindOf(*source) == NodeKind::Variable && isFunctionReader(readerId)
        && variableValueSource(variableText(*source)) == "None")
        return "None";
    if (isMainValuePort(port))
        return var->second;
    if (source) {
        const NodeKind kind = nodeKindOf(*source);
        if (kind == NodeKind::ForLoop && port == "done")
            return "True";
        if (kind == NodeKind::Function || kind == NodeKind::Unrecognised) {
            if (auto index = tupleElementIndex(port))
                return var->second + "[" + *index + "]";
        }
        if (kind == NodeKind::IfElse && isFlagListIfelse(connection.outId)) {
            if (auto index = unpackPortBranchIndex(port))
                return var->second + "[" + std::to_string(*index) + "]";
        }
    }
    return sourcePortExpr(var->second, port);
}

std::string GraphToCodeConverter::getInputValue(const std::string& nodeId, const std::string& portName) const
{
    for (int position : m_connections.intoPort(nodeId, portName))
        if (auto expr = readerExprFor(nodeId, m_connections.parsed()[position]))
            return *expr;
    const Json& node = m_nodes.at(nodeId);
    const Json& custom = customOf(node);
    // A function node keeps its documentation under "info": a parameter of that name has its
    // field under "input_info".
    const Json* value = portName == "info" || portName == "control_panel" ? nullptr : findKey(custom, portName);
    if (!value)
        value = findKey(custom, "input_" + portName);
    if (!value)
        return "None";
    const NodeKind kind = nodeKindOf(node);
    if (value->is_string() && (kind == NodeKind::Function || kind == NodeKind::Unrecognised))
        return functionFieldSource(node, portName, value->get_ref<const std::string&>()).expression;
    return formatWidgetLiteral(*value, &node);
}

bool GraphToCodeConverter::sameLiteral(const std::string& value, const std::string& defaultText)
{
    if (value == defaultText)
        return true;
    try {
        const py::object literalEval = py::module_::import("ast").attr("literal_eval");
        const py::object left = literalEval(value);
        const py::object right = literalEval(defaultText);
        return py::type::handle_of(left).is(py::type::handle_of(right)) && py::repr(left).equal(py::repr(right));
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_Exception))
            throw;
        return false;
    }
}

std::string GraphToCodeConverter::formatWidgetLiteral(const Json& widgetValue, const Json* node) const
{
    if (widgetValue.is_null())
        return "None";
    if (widgetValue.is_boolean())
        return widgetValue.get<bool>() ? "True" : "False";
    if (widgetValue.is_number_float())
        return pytext::floatSource(widgetValue.get<double>());
    if (widgetValue.is_number())
        return widgetValue.dump();
    if (!widgetValue.is_string())
        return reprOf(widgetValue);
    const std::string& raw = widgetValue.get_ref<const std::string&>();
    const std::string t = pytext::strip(raw);
    if (t.empty())
        return "None";
    if (auto constant = enumConstantExpr(t, node))
        return *constant;
    const std::string lowered = pytext::lower(t);
    if (lowered == "true")
        return "True";
    if (lowered == "false")
        return "False";
    if (lowered == "none")
        return "None";
    if (auto number = pytext::parseFloat(t)) {
        // Texts float() reads but the language does not ("inf", "nan", other digits) are
        // written as float(...) so that they run.
        return pytext::isPlainLiteral(t) ? t : "float(" + pytext::reprText(t) + ")";
    }
    const char first = t.front();
    const char last = t.back();
    const bool bracketed = (first == '[' && last == ']') || (first == '(' && last == ')')
        || (first == '{' && last == '}') || (isQuote(first) && isQuote(last));
    if (bracketed) {
        const std::string inner = t.size() >= 2 ? t.substr(1, t.size() - 2) : t;
        if (auto constant = enumConstantExpr(inner, node))
            return *constant;
        // Verbatim only what is one plain literal; anything else stays text.
        if (pytext::isPlainLiteral(t))
            return t;
    }
    return pytext::reprText(raw);
}

std::optional<std::string> GraphToCodeConverter::enumConstantExpr(const std::string& name, const Json* node) const
{
    if (!node || !isTruthy(*node) || name.empty())
        return std::nullopt;
    std::string value = pytext::strip(name);
    const size_t first = value.find_first_not_of("'\"");
    value = first == std::string::npos ? std::string() : value.substr(first, value.find_last_not_of("'\"") - first + 1);
    if (!flags::isConstantName(value))
        return std::nullopt;
    const std::string nodeType = truthyTextOr(*node, "type_", "");
    const std::string path = callablePathFromNodeType(nodeType);
    const std::string lowered = pytext::lower(nodeType);
    if (path.starts_with("cv2") || lowered.starts_with("cv2."))
        return "cv2." + value;
    if (path.starts_with("PIL.") || lowered.starts_with("pil.")) {
        const size_t dot = path.rfind('.');
        const std::string module = dot == std::string::npos ? "PIL.Image" : path.substr(0, dot);
        // The module comes from the session's type text: only a dotted name may stand there, and
        // only a constant the module has ("RGB" is a mode's text, not PIL.Image.RGB).
        if (!pytext::isDottedName(module) || !pillowHasConstant(module, value))
            return std::nullopt;
        return module + "." + value;
    }
    if (path.starts_with("SimpleITK") || lowered.find("simpleitk") != std::string::npos)
        return "SimpleITK." + value;
    return std::nullopt;
}

std::string GraphToCodeConverter::extractSignatureText(const Json& node) const
{
    const Json* info = findTruthy(customOf(node), "info");
    if (!info)
        return {};
    for (const std::string& line : pytext::splitLines(textOf(*info))) {
        const std::string trimmed = pytext::strip(line);
        const std::string lowered = pytext::lower(trimmed);
        if (lowered.starts_with("signature:") || lowered.starts_with("function:"))
            return pytext::strip(trimmed.substr(trimmed.find(':') + 1));
    }
    return {};
}

std::vector<std::string> GraphToCodeConverter::splitSignatureArgs(const std::string& argsText)
{
    std::vector<std::string> pieces;
    std::string current;
    int depth = 0;
    char quote = 0;
    auto flush = [&] {
        std::string piece = pytext::strip(current);
        if (!piece.empty())
            pieces.push_back(piece);
        current.clear();
    };
    for (char c : argsText) {
        if (quote) {
            const bool escaped = !current.empty() && current.back() == '\\';
            current += c;
            if (c == quote && !escaped)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
            current += c;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
            current += c;
        } else if (c == ')' || c == ']' || c == '}') {
            depth = depth > 0 ? depth - 1 : 0;
            current += c;
        } else if (c == ',' && depth == 0) {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return pieces;
}

std::vector<ParamRecord> GraphToCodeConverter::parseFunctionSignature(const Json& node) const
{
    const std::string sig = extractSignatureText(node);
    if (sig.empty() || sig.find('(') == std::string::npos || sig.back() != ')')
        return {};
    const size_t open = sig.find('(');
    const std::string args = pytext::strip(sig.substr(open + 1, sig.size() - open - 2));
    if (args.empty())
        return {};
    bool positionalOnly = args.find('/') != std::string::npos;
    bool keywordOnly = false;
    std::vector<ParamRecord> records;
    for (const std::string& piece : splitSignatureArgs(args)) {
        if (piece == "/") {
            positionalOnly = false;
        } else if (piece == "*") {
            positionalOnly = false;
            keywordOnly = true;
        } else if (piece.starts_with("**") || piece.starts_with("*")) {
            const bool keywordStar = piece.starts_with("**");
            const std::string rest = pytext::strip(piece.substr(keywordStar ? 2 : 1));
            records.push_back({rest.empty() ? (keywordStar ? "**kwargs" : "*args") : rest,
                               keywordStar ? "var_keyword" : "var_positional", false, {}});
            positionalOnly = false;
            keywordOnly = true;
        } else {
            const bool hasDefault = piece.find('=') != std::string::npos;
            std::string name = pytext::strip(piece.substr(0, piece.find('=')));
            if (name.find(':') != std::string::npos)
                name = pytext::strip(name.substr(0, name.find(':')));
            bool valid = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
            for (char c : name)
                valid = valid && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
            if (!valid)
                continue;
            // Everything before a "/" is positional-only, parameters with a default included.
            const char* kind = keywordOnly ? "keyword_only" : positionalOnly ? "positional_only" : "positional";
            records.push_back({name, kind, hasDefault, hasDefault ? pytext::strip(piece.substr(piece.find('=') + 1)) : ""});
        }
    }
    return records;
}

bool GraphToCodeConverter::shouldPassAsKeyword(const ParamRecord* meta)
{
    if (!meta)
        return true;
    if (meta->kind == "positional_only" || meta->kind == "var_positional")
        return false;
    if (meta->kind == "keyword_only" || meta->kind == "var_keyword")
        return true;
    return meta->hasDefault;
}

} // namespace plexora::script_bridge
