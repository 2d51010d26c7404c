// If/else blocks: truth flags for free-form wiring, one if/elif/else statement for a group, and
// the first-not-None pick of an If-Else-End node outside a group.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/py_text.hpp"

#include <algorithm>

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

// Writes the Python text for if/else nodes and their end nodes. generateIfelseNode asks groupOf
// first: a grouped node goes to generateStructuredIfelse, which puts the arms' code inside the
// statement through generateBranchBodyLines, while an ungrouped one only sets truth flags for
// other nodes to read. generateIfelsemergeNode writes nothing for an absorbed end node, because
// the arms already assign its variable. Nodes that get no value are noted in m_unsetVariables, and
// generateBranchBodyLines writes None instead of naming them.
std::vector<std::string> outputPortNames(const Json& node)
{
    std::vector<std::string> names;
    const Json* ports = findTruthy(node, "output_ports");
    if (!ports)
        return names;
    for (const Json& entry : *ports) {
        if (entry.is_object())
            names.push_back(truthyTextOr(entry, "name", ""));
        else
            names.push_back(isTruthy(entry) ? textOf(entry) : std::string());
    }
    return names;
}

// Chooses between one flag variable per branch and a single flag list. A node without listed ports
// counts as named, and one port starting with "branch" in any letter case is enough.
bool usesNamedBranches(const Json& node)
{
    const std::vector<std::string> names = outputPortNames(node);
    if (names.empty())
        return true;
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return pytext::lower(name).rfind("branch", 0) == 0; });
}

// The If-Else node decides nothing while its input x has no value: it tests no condition and its
// branch outputs are None; its statement would only fail on None.
std::string skippedIfelseComment(const Json& node)
{
    return "# If-Else: " + pytext::oneLine(textOr(node, "name", "IfElse"))
        + " - skipped: its input x is not connected or has no value, so it tests no condition and its branch"
          " outputs are None";
}

} // namespace

// Tells whether the node's variable is a list of flags. It has to agree with generateIfelseNode,
// which writes a list in the same two cases: no statements, or ports without branch names. A
// grouped node has no flags at all.
bool GraphToCodeConverter::isFlagListIfelse(const std::string& nodeId) const
{
    if (groupOf(nodeId))
        return false;
    const Json* node = m_nodes.find(nodeId);
    return node && (ifelseStatements(*node).empty() || !usesNamedBranches(*node));
}

std::string GraphToCodeConverter::generateIfelseNode(const std::string& nodeId, const Json& node,
                                                     const std::string& varName)
{
    if (const IfElseGroup* group = groupOf(nodeId))
        return generateStructuredIfelse(nodeId, node, *group);
    const std::string xInput = getInputValue(nodeId, "x");
    // The comparison is with the text of the Python expression, so it covers an input whose value
    // is written as None. The check comes before the one for empty statements, so without input
    // not even the fixed list is written.
    if (xInput == "None") {
        m_unsetVariables.insert(nodeId);
        return skippedIfelseComment(node);
    }
    std::vector<std::string> lines = {"# If-Else: " + pytext::oneLine(textOr(node, "name", "IfElse"))};
    const std::vector<std::string> statements = ifelseStatements(node);
    if (statements.empty()) {
        lines.push_back(varName + " = [False, True]");
        return pytext::joinLines(lines);
    }
    const bool named = usesNamedBranches(node);
    std::vector<std::string> conditions;
    bool needsX = false;
    for (const std::string& statement : statements) {
        // Returns the condition text and whether that text still refers to x. One such condition
        // is enough to require the x assignment ahead of the if line.
        auto [text, needsBinding] = prettyIfCondition(statement, xInput);
        conditions.push_back(text);
        needsX = needsX || needsBinding;
    }
    const size_t n = statements.size();
    if (needsX)
        lines.push_back("x = " + xInput);
    std::vector<std::string> flags;
    if (named) {
        // Runs to n inclusive because the else branch has a flag too: two statements give branch
        // 0, branch 1 and branch 2, the last being set under else.
        for (size_t i = 0; i <= n; ++i)
            flags.push_back(sourcePortExpr(varName, "branch " + std::to_string(i)));
        // All flags start as False, since the statement below sets just one of them and the others
        // would otherwise be undefined when read.
        for (const std::string& flag : flags)
            lines.push_back(flag + " = False");
    } else {
        for (size_t i = 0; i <= n; ++i)
            flags.push_back(varName + "[" + std::to_string(i) + "]");
        // For two statements this gives a list of three False values, and the else arm sets index
        // 2.
        lines.push_back(varName + " = [False] * " + std::to_string(n + 1));
    }
    for (size_t i = 0; i < n; ++i) {
        lines.push_back((i == 0 ? "if " : "elif ") + conditions[i] + ":");
        lines.push_back("    " + flags[i] + " = True");
    }
    lines.push_back("else:");
    lines.push_back("    " + flags[n] + " = True");
    return pytext::joinLines(lines);
}

std::string GraphToCodeConverter::generateStructuredIfelse(const std::string& nodeId, const Json& node,
                                                           const IfElseGroup& group)
{
    // Stays empty when the group has no end node or that node has no variable; the arms then run
    // without assigning a shared result.
    std::optional<std::string> mergeVar;
    if (group.mergeId)
        if (auto it = m_variableMapping.find(*group.mergeId); it != m_variableMapping.end())
            mergeVar = it->second;
    const std::string xExpr = getInputValue(nodeId, "x");
    if (xExpr == "None") {
        // No branch is chosen, so none of their nodes runs here and the end node has no value.
        for (const auto& branch : group.branches)
            for (const std::string& id : branch)
                m_unsetVariables.insert(id);
        std::string code = skippedIfelseComment(node);
        // Nodes after the end node may still read its variable, so it is defined even though no
        // arm runs.
        if (mergeVar && !mergeVar->empty())
            code += "\n" + *mergeVar + " = None";
        return code;
    }
    std::vector<std::string> conditions;
    bool needsX = false;
    for (const std::string& statement : group.statements) {
        auto [text, needsBinding] = prettyIfCondition(statement, xExpr);
        conditions.push_back(text);
        needsX = needsX || needsBinding;
    }
    std::vector<std::string> lines = {"# If-Else: " + pytext::oneLine(textOr(node, "name", "IfElse"))};
    if (needsX)
        lines.push_back("x = " + xExpr);
    // An index past the stored arms yields an empty list, which generateBranchBodyLines turns into
    // a valid body.
    auto branch = [&](size_t index) {
        return index < group.branches.size() ? group.branches[index] : std::vector<std::string>();
    };
    for (size_t i = 0; i < conditions.size(); ++i) {
        lines.push_back((i == 0 ? "if " : "elif ") + conditions[i] + ":");
        for (std::string& line : generateBranchBodyLines(branch(i), mergeVar, group.mergeId))
            lines.push_back(std::move(line));
    }
    const std::vector<std::string> elseNodes = branch(group.statements.size());
    // With a result variable the else arm is written even when it has no nodes, so that the
    // variable is assigned whichever way the conditions go. Without one, an empty else is left
    // out.
    if ((mergeVar && !mergeVar->empty()) || !elseNodes.empty()) {
        lines.push_back("else:");
        for (std::string& line : generateBranchBodyLines(elseNodes, mergeVar, group.mergeId))
            lines.push_back(std::move(line));
    }
    return pytext::joinLines(lines);
}

// Returns the lines of one arm, indented by four spaces. With a result variable, each path through
// here ends in an assignment to it, falling back to None.
std::vector<std::string> GraphToCodeConverter::generateBranchBodyLines(const std::vector<std::string>& branchNodes,
                                                                       const std::optional<std::string>& mergeVar,
                                                                       const std::optional<std::string>& mergeId)
{
    const bool hasMergeVar = mergeVar && !mergeVar->empty();
    const bool hasMerge = hasMergeVar && mergeId && !mergeId->empty();
    // Python does not accept an empty block, hence pass when there is nothing to assign.
    if (branchNodes.empty())
        return {hasMergeVar ? "    " + *mergeVar + " = None" : "    pass"};
    // Short form for an arm of one node: the call is assigned straight to the result variable and
    // the node's own variable is never written. That holds only if nothing but the end node reads
    // it. When functionCallRhs gives no expression, the general path below takes over.
    if (hasMerge && branchNodes.size() == 1 && branchFeedsOnly(branchNodes.front(), {*mergeId})) {
        if (auto call = functionCallRhs(branchNodes.front(), m_nodes.at(branchNodes.front())))
            return {"    " + *mergeVar + " = " + *call};
    }
    std::vector<std::string> body;
    const bool previousGuard = m_emitSwitchGuard;
    // The surrounding if or elif already decides whether these nodes run. The old value is kept
    // and put back, also when an exception passes through, so a nested arm leaves the setting of
    // its outer arm intact.
    m_emitSwitchGuard = false;
    try {
        for (const std::string& id : branchNodes) {
            const std::string code = generateNodeCode(id, m_nodes.at(id));
            if (code.empty())
                continue;
            size_t begin = 0;
            while (true) {
                const size_t end = code.find('\n', begin);
                const std::string line = code.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
                // Indents each line of the node's code separately, which carries nested blocks
                // along one level deeper. Blank lines stay empty, without trailing spaces.
                body.push_back(pytext::strip(line).empty() ? std::string() : "    " + line);
                if (end == std::string::npos)
                    break;
                begin = end + 1;
            }
        }
    } catch (...) {
        m_emitSwitchGuard = previousGuard;
        throw;
    }
    m_emitSwitchGuard = previousGuard;
    if (hasMerge) {
        std::optional<std::string> producer;
        // Searches backwards, so if several nodes of the arm feed the end node, the one written
        // last supplies the result.
        for (auto it = branchNodes.rbegin(); it != branchNodes.rend() && !producer; ++it)
            for (const auto& out : outgoingConnections(*it))
                if (std::get<0>(out) == *mergeId) {
                    producer = *it;
                    break;
                }
        if (producer) {
            auto var = m_variableMapping.find(*producer);
            // A producer that was skipped has no variable in the script, and naming it would raise
            // a NameError there; None is assigned instead.
            const bool unset = m_unsetVariables.count(*producer) != 0;
            body.push_back("    " + *mergeVar + " = "
                           + (var == m_variableMapping.end() || unset ? std::string("None") : var->second));
        } else {
            body.push_back("    " + *mergeVar + " = None");
        }
    }
    return body;
}

bool GraphToCodeConverter::branchFeedsOnly(const std::string& nodeId, const std::set<std::string>& destIds) const
{
    const auto outgoing = outgoingConnections(nodeId);
    // all_of is true for an empty range, so a node without consumers has to be turned away first.
    if (outgoing.empty())
        return false;
    return std::all_of(outgoing.begin(), outgoing.end(),
                       [&](const OutgoingConnection& c) { return destIds.count(std::get<0>(c)) != 0; });
}

std::string GraphToCodeConverter::generateIfelsemergeNode(const std::string& nodeId, const Json& node,
                                                          const std::string& varName)
{
    if (m_ifelseAbsorbed.count(nodeId))
        return {};
    const std::string header = "# If-Else-End: " + pytext::oneLine(textOr(node, "name", "End"));
    struct Input {
        long long key;
        int position;
    };
    std::vector<Input> inputs;
    for (int position : m_connections.intoNode(nodeId)) {
        const Connection& c = m_connections.parsed()[position];
        // Only value inputs are considered; connections to other ports of the end node take no
        // part in the pick. A port without an index gets 999999 and so comes after the numbered
        // ones.
        if (c.inPort == "*args" || c.inPort.rfind("arg_", 0) == 0 || pytext::lower(c.inPort).rfind("branch", 0) == 0)
            inputs.push_back({unpackPortBranchIndex(c.inPort).value_or(999999), position});
    }
    std::stable_sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.key < b.key; });
    std::vector<std::string> expressions;
    for (const Input& input : inputs)
        if (auto expr = readerExprFor(nodeId, m_connections.parsed()[input.position]))
            expressions.push_back(*expr);
    std::string value = "None";
    if (expressions.size() == 1) {
        value = expressions.front();
    } else if (expressions.size() > 1) {
        // Built from the back so that the lowest index is tested first: inputs a and b give "a if
        // a is not None else b if b is not None else None". Python groups such chains to the
        // right, so no brackets are needed. Testing against None keeps values such as 0, False or
        // an empty string.
        for (auto it = expressions.rbegin(); it != expressions.rend(); ++it)
            value = *it + " if " + *it + " is not None else " + value;
    }
    return header + "\n" + varName + " = " + value;
}

} // namespace plexora::script_bridge
