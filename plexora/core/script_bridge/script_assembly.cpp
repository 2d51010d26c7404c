// The script's frame (docstring, imports, helpers, main() head) and the placement of every
// node block, with the line map.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/node_kind.hpp"
#include "core/script_bridge/py_text.hpp"

#include <algorithm>

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

// The name an import line binds in the script's namespace.
std::string boundName(const std::string& importLine)
{
    if (importLine.starts_with(kAliasBindingPrefix)) {
        const std::string binding = importLine.substr(std::string(kAliasBindingPrefix).size());
        return binding.substr(0, binding.find(' '));
    }
    if (importLine.rfind("from ", 0) == 0) {
        const size_t at = importLine.rfind(" import ");
        return at == std::string::npos ? std::string() : importLine.substr(at + 8);
    }
    if (importLine.rfind("import ", 0) == 0) {
        std::string module = importLine.substr(7);
        const size_t as = module.find(" as ");
        if (as != std::string::npos)
            return module.substr(as + 4);
        return module.substr(0, module.find('.'));
    }
    return {};
}

bool isBlank(const std::string& line) { return pytext::strip(line).empty(); }

// Python compiles at most this many blocks (for-loops, try statements, ...) nested inside one
// another in a function; a script beyond it fails to compile ("too many statically nested blocks").
constexpr long kMaxNestedBlocks = 20;

// Raises ValueError naming the limit when `text` nests more blocks than Python compiles. Only a
// script whose loops nest `loopDepth` deep can come near the limit (the deepest statement a node
// block writes, a try with its handler, adds two), so only such a script is compiled to see.
void requireCompilableNesting(const std::string& text, long loopDepth)
{
    if (loopDepth < kMaxNestedBlocks - 1)
        return;
    try {
        py::module_::import("builtins").attr("compile")(text, "<generated script>", "exec", py::arg("dont_inherit") = true);
    } catch (const py::error_already_set& error) {
        // From 100 levels on, Python's tokenizer refuses the indentation before its compiler
        // counts the blocks: the same limit, met earlier.
        const std::string why = error.matches(PyExc_SyntaxError) ? py::str(error.value().attr("msg")).cast<std::string>()
                                                                 : std::string();
        if (why != "too many statically nested blocks" && why != "too many levels of indentation")
            throw;
        // Two short lines, so that a message box shows them whole.
        throw py::value_error("Cannot write the script: Python compiles at most " + std::to_string(kMaxNestedBlocks)
                              + " nested blocks in one function (too many statically nested blocks).\nIts for-loops nest "
                              + std::to_string(loopDepth)
                              + " deep and the blocks inside them count too: chain fewer For-Loop nodes through their items.");
    }
}

} // namespace

const std::set<std::string>& GraphToCodeConverter::scriptOwnNames()
{
    // Names the script binds or reads itself, and builtins main() calls that the naming rule
    // does not already keep free (workspace and globals() serve save-to-workspace).
    static const std::set<std::string> names = {"cv2", "numpy", "np", "logging", "x", "main", "workspace", "globals",
                                                "NameError", "Any", "Optional", "importlib"};
    return names;
}

std::vector<std::pair<std::string, std::vector<std::string>>> GraphToCodeConverter::resolvedCalls() const
{
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Json& node = m_nodes.recordAt(i);
        const NodeKind kind = nodeKindOf(node);
        if (kind != NodeKind::Function && kind != NodeKind::Unrecognised)
            continue;
        try {
            auto resolved = resolveFunctionCall(m_nodes.ids()[i], node);
            for (std::string& line : customEnumImports(m_nodes.ids()[i], node))
                resolved.second.push_back(std::move(line));
            calls.push_back(std::move(resolved));
        } catch (const py::error_already_set&) {
            throw;
        } catch (const std::exception&) {
            // A node that cannot be resolved binds no name; the emitter reports it.
        }
    }
    return calls;
}

// Names the script binds itself (modules, main, the if/else binding `x` and the import names of
// the function nodes) are reserved before nodes are named, so no node variable shadows them. First,
// a name that custom node imports would bind as it stands is kept from them where two node files
// give it (the later import would win for both nodes) or the script binds or reads it for something
// else: those imports take private aliases.
void GraphToCodeConverter::reserveScriptNames()
{
    const std::string customImport = "from " + std::string(kCustomNodesPackage) + ".";
    std::map<std::string, std::set<std::string>> customLines;
    std::set<std::string> otherNames;
    m_sharedCustomNames.clear();
    auto calls = resolvedCalls();
    for (const auto& [callPath, importLines] : calls) {
        std::set<std::string> bound;
        for (const std::string& line : importLines) {
            const std::string name = boundName(line);
            if (line.starts_with(customImport))
                customLines[name].insert(line);
            else
                otherNames.insert(name);
            bound.insert(name);
        }
        if (const std::string root = callPath.substr(0, callPath.find('.')); !root.empty() && !bound.count(root))
            otherNames.insert(root);
    }
    for (const auto& [name, lines] : customLines)
        if (lines.size() > 1 || otherNames.count(name))
            m_sharedCustomNames.insert(name);
    if (!m_sharedCustomNames.empty())
        calls = resolvedCalls();

    m_usedVariableNames.insert(scriptOwnNames().begin(), scriptOwnNames().end());
    for (const auto& [callPath, importLines] : calls) {
        for (const std::string& line : importLines)
            if (const std::string name = boundName(line); !name.empty())
                m_usedVariableNames.insert(name);
        if (const std::string root = callPath.substr(0, callPath.find('.')); !root.empty())
            m_usedVariableNames.insert(root);
    }
}

std::string GraphToCodeConverter::generateCode()
{
    std::vector<std::string> lines = {"\"\"\"", "Generated from Plexora node graph",
                                      "This code can be executed directly in a Python environment", "\"\"\"", ""};
    m_nodeLineRanges.clear();
    m_deepestLoop = 0;
    m_imports.insert("import logging");
    m_imports.insert("from typing import Any, Optional");

    // Every node written as a loop header gets a body (at least "pass"), also one whose type only
    // mentions the loop and so holds no body nodes.
    std::set<std::string> loopIds;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (nodeKindOf(m_nodes.recordAt(i)) == NodeKind::ForLoop)
            loopIds.insert(m_nodes.ids()[i]);
    std::set<std::string> collectorIds;
    for (const auto& entry : m_forloopContext)
        collectorIds.insert(entry.first);

    reserveScriptNames();
    for (const std::string& id : m_nodeOrder) {
        const Json& node = m_nodes.at(id);
        const std::string type = truthyTextOr(node, "type_", "");
        const std::string name = type == kForLoopType ? "iterate_item" : textOr(node, "name", "unnamed");
        m_variableMapping[id] = getVariableName(id, name);
    }
    for (const auto& [collector, loop] : m_forloopContext) {
        auto loopVar = m_variableMapping.find(loop);
        if (loopVar != m_variableMapping.end())
            m_variableMapping[collector] = loopVar->second + "_collector";
    }

    std::set<std::string> skipped = collectorIds;
    for (const UiParam& record : m_uiParamNodes)
        skipped.insert(record.nodeId);
    skipped.insert(m_ifelseAbsorbed.begin(), m_ifelseAbsorbed.end());

    std::map<std::string, std::string> nodeCode;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> bodies;
    for (const std::string& id : m_nodeOrder) {
        if (skipped.count(id))
            continue;
        const std::string code = generateNodeCode(id, m_nodes.at(id));
        if (code.empty())
            continue;
        if (auto loop = findParentForloop(id); loop && loopIds.count(*loop) && !skipped.count(*loop))
            bodies[*loop].emplace_back(id, code);
        else
            nodeCode[id] = code;
    }

    if (!m_imports.empty()) {
        lines.insert(lines.end(), m_imports.begin(), m_imports.end());
        lines.emplace_back();
    }
    const std::string helpers = generateHelperFunctions();
    if (!helpers.empty()) {
        for (const std::string& line : pytext::splitLines(helpers))
            lines.push_back(line);
        lines.emplace_back();
    }
    for (const std::string& line : pytext::splitLines(formatMainSignature()))
        lines.push_back(line);
    if (!m_uiParamNodes.empty()) {
        lines.insert(lines.end(), {"    \"\"\"", "    Main execution function.", "",
                                   "    Parameters come from UI nodes in the graph",
                                   "    (sliders, file/folder dialogs, etc.). Defaults",
                                   "    match the values set in the graph editor.", "    \"\"\""});
    } else {
        lines.emplace_back("    \"\"\"Main execution function\"\"\"");
    }
    lines.emplace_back("    logging.basicConfig(level=logging.INFO)");
    lines.emplace_back();

    for (const std::string& id : m_nodeOrder) {
        if (skipped.count(id))
            continue;
        if (loopIds.count(id)) {
            if (auto parent = findParentForloop(id); parent && loopIds.count(*parent) && !skipped.count(*parent))
                continue; // written inside its outer loop
            auto code = nodeCode.find(id);
            emitLoopGroup(lines, id, code == nodeCode.end() ? std::string() : code->second, "    ", bodies, loopIds);
        } else if (auto code = nodeCode.find(id); code != nodeCode.end()) {
            appendCodeBlock(lines, id, code->second, "    ");
            copyIfelseLineRanges(id);
        }
    }
    lines.emplace_back();
    lines.emplace_back("main()");

    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += '\n';
        text += lines[i];
    }
    requireCompilableNesting(text, m_deepestLoop);
    return text;
}

void GraphToCodeConverter::emitLoopGroup(std::vector<std::string>& lines, const std::string& loopId,
                                         const std::string& loopCode, const std::string& indent,
                                         const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& bodies,
                                         const std::set<std::string>& loopIds)
{
    appendCodeBlock(lines, loopId, loopCode, indent);
    m_deepestLoop = std::max(m_deepestLoop, static_cast<long>(indent.size() / 4));
    const std::string inner = indent + "    ";
    if (auto body = bodies.find(loopId); body != bodies.end()) {
        for (const auto& [id, code] : body->second) {
            if (loopIds.count(id)) {
                emitLoopGroup(lines, id, code, inner, bodies, loopIds);
                continue;
            }
            appendCodeBlock(lines, id, code, inner);
            copyIfelseLineRanges(id);
        }
    }
    for (const std::string& collector : collectorsOf(loopId))
        appendCodeBlock(lines, collector, generateNodeCode(collector, m_nodes.at(collector)), inner);
    // A loop without body blocks still needs a statement under its header.
    auto range = m_nodeLineRanges.find(loopId);
    if (range != m_nodeLineRanges.end() && range->second.second == static_cast<long>(lines.size()) - 1) {
        lines.push_back(inner + "pass");
        range->second.second = static_cast<long>(lines.size()) - 1;
    }
    if (indent == "    ")
        lines.emplace_back();
}

void GraphToCodeConverter::appendCodeBlock(std::vector<std::string>& lines, const std::string& nodeId,
                                           const std::string& code, const std::string& indent)
{
    if (code.empty())
        return;
    const long start = static_cast<long>(lines.size());
    for (const std::string& piece : pytext::splitLines(code))
        lines.push_back(isBlank(piece) ? std::string() : indent + piece);
    recordAppendedLines(lines, nodeId, start);
}

void GraphToCodeConverter::recordAppendedLines(const std::vector<std::string>& lines, const std::string& nodeId,
                                               long start)
{
    long end = static_cast<long>(lines.size()) - 1;
    while (end >= start && isBlank(lines[static_cast<size_t>(end)]))
        --end;
    if (end >= start)
        m_nodeLineRanges[nodeId] = {start, end};
}

} // namespace plexora::script_bridge
