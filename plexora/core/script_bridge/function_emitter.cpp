// Blocks of function nodes: one assignment of the wrapped callable's call, guarded by the node's
// switch where it has one.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/py_text.hpp"

namespace plexora::script_bridge {
namespace {

std::string joinArgs(const std::vector<std::string>& args)
{
    std::string text;
    for (size_t i = 0; i < args.size(); ++i)
        text += (i ? ", " : "") + args[i];
    return text;
}

} // namespace

// Returns a comment line followed by an assignment to `varName`. A node whose call cannot be
// written still assigns None, so code that reads the variable later finds it defined.
std::string GraphToCodeConverter::generateFunctionNode(const std::string& nodeId, const Json& node,
                                                       const std::string& varName)
{
    const std::string name = textOr(node, "name", "function");
    const std::string type = textOr(node, "type_", "");
    std::string block = "# Function: " + pytext::oneLine(name) + " (" + pytext::oneLine(type) + ")";
    const auto [callPath, importLines] = resolveFunctionCall(nodeId, node);
    m_imports.insert(importLines.begin(), importLines.end());
    if (callPath.empty()) {
        // This second lookup serves only to choose the explanation: a builtin's name gives the
        // "Refused" line, an empty one the "Unable to determine" line.
        const std::string builtin = codeRunningBuiltin(unguardedFunctionCall(nodeId, node).first);
        if (!builtin.empty())
            return block + "\n# Refused: node " + pytext::oneLine(name) + " would call Python's " + builtin
                   + ", which runs code\n" + varName + " = None";
        return block + "\n# Unable to determine function name for " + pytext::oneLine(name) + "\n" + varName + " = None";
    }
    m_functionNames[nodeId] = callPath;
    for (const std::string& line : customEnumImports(nodeId, node))
        m_imports.insert(line);
    const std::string call = callPath + "(" + joinArgs(getFunctionParams(nodeId, node)) + ")";
    if (nodeHasSwitchParam(nodeId, node) && m_emitSwitchGuard) {
        // A switch that receives None stays on, as the node's does (an If-Else without input).
        const std::string switchValue = getInputValue(nodeId, "switch");
        if (switchValue == "None")
            return block + "\n" + varName + " = " + call;
        // Python tests the condition of such an expression first, so with a false switch the call
        // is not made at all: `x = f(a) if on else None` leaves x as None.
        return block + "\n" + varName + " = " + call + " if " + switchValue + " else None";
    }
    return block + "\n" + varName + " = " + call;
}

// Gives the same call as generateFunctionNode, but without the comment, the assignment or the
// switch guard, so a caller that needs the guard must add it.
std::optional<std::string> GraphToCodeConverter::functionCallRhs(const std::string& nodeId, const Json& node)
{
    const auto [callPath, importLines] = resolveFunctionCall(nodeId, node);
    if (callPath.empty())
        return std::nullopt;
    // Registered only after the path is known, so a nullopt result leaves the script's imports and
    // function names untouched.
    m_imports.insert(importLines.begin(), importLines.end());
    for (const std::string& line : customEnumImports(nodeId, node))
        m_imports.insert(line);
    m_functionNames[nodeId] = callPath;
    return callPath + "(" + joinArgs(getFunctionParams(nodeId, node)) + ")";
}

} // namespace plexora::script_bridge
