// The argument list of a function node's call: which ports become arguments, their order, and
// which go by position or by keyword.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/py_text.hpp"

#include <algorithm>

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

bool isKwargsType(const Json& node) { return truthyTextOr(node, "type_", "").find("basic.kwargs") != std::string::npos; }

// A keyword written into the call must be a plain identifier; other port names would splice text
// into the argument list.
bool isKeywordName(const std::string& name) { return pytext::isIdentifier(name) && !pytext::isKeyword(name); }

// The keyword argument for a parameter port. A node shows a parameter named by a reserved word
// ("type", "lambda") as "<word>_param"; the callable takes it under its own name, which a reserved
// word can only be given through "**{...}". Empty when the port name cannot be written.
std::string keywordArgument(const std::string& port, const std::string& value)
{
    const std::string suffix = "_param";
    if (port.size() > suffix.size() && port.ends_with(suffix)) {
        const std::string declared = port.substr(0, port.size() - suffix.size());
        if (declared == "type")
            return declared + "=" + value;
        if (pytext::isKeyword(declared))
            return "**{" + pytext::reprText(declared) + ": " + value + "}";
    }
    return isKeywordName(port) ? port + "=" + value : std::string();
}

// The parameters the node fills with None while nothing is set, because the library requires
// them (OpenCV's output arrays): the node's "_filled_with_none" list.
std::set<std::string> filledWithNone(const Json& node)
{
    std::set<std::string> names;
    const Json* stored = findKey(customOf(node), kFilledWithNoneKey);
    if (!stored || !stored->is_string())
        return names;
    for (const std::string& piece : GraphToCodeConverter::splitSignatureArgs(stored->get<std::string>()))
        names.insert(piece);
    return names;
}

// Whether the node stores a text field for parameter `port` (under its name or "input_<name>").
bool hasTextField(const Json& node, const std::string& port)
{
    const Json& custom = customOf(node);
    const Json* value = port == "info" || port == "control_panel" ? nullptr : findKey(custom, port);
    if (!value)
        value = findKey(custom, "input_" + port);
    return value && value->is_string();
}

} // namespace

std::pair<int, std::string> GraphToCodeConverter::portCallOrder(const std::string& name)
{
    if (name == "*args" || name.starts_with("arg_"))
        return {1, name};
    if (name == "**kwargs" || name.starts_with("kwarg_"))
        return {2, name};
    return {0, name};
}

std::vector<std::string> GraphToCodeConverter::getFunctionParams(const std::string& nodeId, const Json& node) const
{
    if (!node.is_object())
        throw py::type_error("argument 'node' must be dict");
    std::set<std::string> ports;
    auto add = [&](const std::string& name) {
        if (!name.empty() && name != "switch")
            ports.insert(name);
    };
    for (int position : m_connections.intoNode(nodeId))
        add(m_connections.parsed()[position].inPort);
    if (const Json* inputPorts = findTruthy(node, "input_ports")) {
        if (!inputPorts->is_array())
            throw py::type_error("node property 'input_ports' must be a list");
        for (const Json& entry : *inputPorts) {
            if (entry.is_object())
                add(truthyTextOr(entry, "name", ""));
            else if (isTruthy(entry))
                add(textOf(entry));
        }
    }
    const std::vector<ParamRecord> records = parseFunctionSignature(node);
    std::map<std::string, ParamRecord> byName;
    for (const ParamRecord& record : records)
        byName[record.name] = record;

    // Keys that other node kinds store ("indices", "label", ...) are still the callable's
    // arguments where its signature names them (numpy.take's indices); a function node's own keys
    // never are.
    const auto& nonParam = nonParamCustomKeys();
    auto isNodeOwnKey = [&](const std::string& key) {
        if (std::find(nonParam.begin(), nonParam.end(), key) == nonParam.end())
            return false;
        return key == "info" || key == "control_panel" || key == "input_switch" || !byName.count(key);
    };
    for (const auto& [key, value] : customOf(node).items()) {
        if (isNodeOwnKey(key) || key.starts_with("_"))
            continue;
        // A field named input_<name> holds parameter <name> (one that shares a name with the
        // node's own keys), unless the signature names input_<name> itself.
        const bool prefixed = key.starts_with("input_") && key != "input_switch" && !byName.count(key);
        add(prefixed ? key.substr(6) : key);
    }
    auto byCallOrder = [](const std::string& a, const std::string& b) { return portCallOrder(a) < portCallOrder(b); };
    std::vector<std::string> ordered;
    std::set<std::string> placed;
    for (const ParamRecord& record : records) {
        std::string candidate = record.name;
        if (record.kind == "var_positional" && ports.count("*args"))
            candidate = "*args";
        else if (record.kind == "var_keyword" && ports.count("**kwargs"))
            candidate = "**kwargs";
        if (ports.count(candidate) && placed.insert(candidate).second)
            ordered.push_back(candidate);
    }
    std::vector<std::string> rest;
    for (const std::string& port : ports)
        if (!placed.count(port))
            rest.push_back(port);
    std::stable_sort(rest.begin(), rest.end(), byCallOrder);
    ordered.insert(ordered.end(), rest.begin(), rest.end());

    // Python takes no positional argument after a keyword one, so the two are gathered apart and
    // the positional ones written first (each group in port order).
    // A None is written where the node passes it: a parameter the node fills with None for the
    // library, and a custom node's optional parameter whose field gives None (its function gets
    // what the field gives). Any other None is a parameter nobody set, which the node leaves to the
    // library, or a required one typed as None, which the node reports missing: left out, the call
    // fails for it.
    const std::set<std::string> filled = filledWithNone(node);
    const bool custom = truthyTextOr(node, "type_", "").starts_with("custom.nodes.");
    auto nonePassed = [&](const std::string& name, const ParamRecord* meta) {
        if (filled.count(name))
            return true;
        return custom && meta && meta->hasDefault && m_connections.intoPort(nodeId, name).empty()
            && hasTextField(node, name);
    };
    std::vector<std::string> args;
    std::vector<std::string> keywords;
    bool keywordMode = false;
    // A positional-only parameter left out stays out only at the end: one given after it keeps its
    // place, and the ones left out before it go as None (as the node passes them).
    std::size_t pendingNone = 0;
    auto pushPositional = [&](std::string value) {
        args.insert(args.end(), pendingNone, "None");
        pendingNone = 0;
        args.push_back(std::move(value));
    };
    for (const std::string& name : ordered) {
        if (name == "**kwargs") {
            for (std::string& expr : kwargsPortCallExprs(nodeId, "**kwargs"))
                keywords.push_back(std::move(expr));
            keywordMode = true;
            continue;
        }
        if (name == "*args") {
            for (std::string& expr : starArgsCallExprs(nodeId)) {
                if (expr.starts_with("**"))
                    keywords.push_back(std::move(expr));
                else
                    pushPositional(std::move(expr));
            }
            keywordMode = true;
            continue;
        }
        auto found = byName.find(name);
        const ParamRecord* meta = found == byName.end() ? nullptr : &found->second;
        const std::string value = getInputValue(nodeId, name);
        // A value that is the parameter's default is one nobody set: the call leaves it to the
        // library, as the node does. Not so for a custom node, whose information text may write a
        // default otherwise than its function declares it (an enumeration member as its value): its
        // function gets what its fields give.
        const bool asDefault = !custom && meta && meta->hasDefault && m_connections.intoPort(nodeId, name).empty()
            && sameLiteral(value, meta->defaultText);
        if ((value == "None" || asDefault) && !(value == "None" && nonePassed(name, meta))) {
            if (meta && meta->kind == "positional_only" && meta->hasDefault)
                ++pendingNone;
            if (!(meta && shouldPassAsKeyword(meta)))
                keywordMode = true;
            continue;
        }
        if (name.starts_with("kwarg_")) {
            if (isKwargsDictConnection(nodeId, name))
                keywords.push_back("**" + value);
            else if (isKeywordName(name))
                keywords.push_back(name + "=" + value);
            keywordMode = true;
            continue;
        }
        if (name.starts_with("arg_")) {
            pushPositional(value);
            keywordMode = true;
            continue;
        }
        bool keyword = keywordMode || shouldPassAsKeyword(meta);
        if (meta && meta->kind == "positional_only")
            keyword = false;
        if (keyword) {
            if (std::string argument = keywordArgument(name, value); !argument.empty())
                keywords.push_back(std::move(argument));
            keywordMode = true;
        } else {
            pushPositional(value);
        }
    }
    args.insert(args.end(), std::make_move_iterator(keywords.begin()), std::make_move_iterator(keywords.end()));
    return args;
}

std::vector<std::string> GraphToCodeConverter::kwargsPortCallExprs(const std::string& nodeId,
                                                                   const std::string& portName) const
{
    std::vector<std::string> exprs;
    for (int position : m_connections.intoPort(nodeId, portName)) {
        const Connection& c = m_connections.parsed()[position];
        const Json* source = m_nodes.find(c.outId);
        if (!source || !isTruthy(*source))
            continue;
        std::string value = getInputValue(nodeId, portName);
        if (auto var = m_variableMapping.find(c.outId); var != m_variableMapping.end())
            value = var->second;
        if (isKwargsType(*source)) {
            exprs.push_back("**" + value);
            continue;
        }
        std::string name = pytext::replaceNonWordRuns(pytext::strip(textOr(*source, "name", "var")));
        const size_t first = name.find_first_not_of('_');
        name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of('_') - first + 1);
        if (name.empty())
            name = "var";
        if (pytext::firstIsDigit(name))
            name = "v_" + name;
        if (isKeywordName(name))
            exprs.push_back(name + "=" + value);
    }
    return exprs;
}

std::vector<std::string> GraphToCodeConverter::starArgsCallExprs(const std::string& nodeId) const
{
    std::vector<std::string> positional;
    std::vector<std::string> unpacked;
    for (int position : m_connections.intoPort(nodeId, "*args")) {
        const Connection& c = m_connections.parsed()[position];
        const Json* source = m_nodes.find(c.outId);
        if (!source || !isTruthy(*source))
            continue;
        auto var = m_variableMapping.find(c.outId);
        const std::string name = var == m_variableMapping.end() ? "None" : var->second;
        if (isKwargsType(*source))
            unpacked.push_back("**" + name);
        else
            positional.push_back(name);
    }
    positional.insert(positional.end(), unpacked.begin(), unpacked.end());
    return positional;
}

std::vector<std::string> GraphToCodeConverter::starArgsKwargsExprs(const std::string& nodeId) const
{
    std::vector<std::string> result;
    for (const std::string& expr : starArgsCallExprs(nodeId))
        if (expr.starts_with("**"))
            result.push_back(expr);
    return result;
}

bool GraphToCodeConverter::isKwargsDictConnection(const std::string& nodeId, const std::string& portName) const
{
    for (int position : m_connections.intoPort(nodeId, portName)) {
        const Json* source = m_nodes.find(m_connections.parsed()[position].outId);
        if (source && isTruthy(*source))
            return isKwargsType(*source);
    }
    return false;
}

bool GraphToCodeConverter::nodeHasSwitchParam(const std::string& nodeId, const Json& node) const
{
    if (findKey(customOf(node), "input_switch"))
        return true;
    return !m_connections.intoPort(nodeId, "switch").empty();
}

std::vector<std::string> GraphToCodeConverter::getInputPorts(const std::string& nodeId) const
{
    std::set<std::string> ports;
    for (int position : m_connections.intoNode(nodeId))
        ports.insert(m_connections.parsed()[position].inPort);
    return {ports.begin(), ports.end()};
}

} // namespace plexora::script_bridge
