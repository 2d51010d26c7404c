// Finding the if/else regions that can be written as one if/elif/else statement.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/py_text.hpp"

#include <algorithm>
#include <deque>

namespace py = pybind11;

namespace plexora::script_bridge {

// Decides for each if/else node whether the nodes behind its branches fit into a single statement,
// and records the answer as an IfElseGroup. analyzeIfelseStructure has to run first, since it
// fills m_ifelseGroups and m_ifelseAbsorbed, from which groupOf and copyIfelseLineRanges answer.
// tryBuildIfelseGroup takes the conditions from ifelseStatements, finds the first nodes of each
// arm, walks on from them with collectIfelseBranchNodes and returns nullopt as soon as the wiring
// does not fit. Conditions are ordered by the number in their statement_ key, and their position
// in that order pairs them with an arm.
std::vector<std::string> GraphToCodeConverter::ifelseStatements(const Json& node)
{
    const Json& custom = customOf(node);
    std::vector<std::pair<long long, std::string>> numbered;
    for (const auto& [key, value] : custom.items()) {
        if (key.rfind("statement_", 0) != 0)
            continue;
        const auto number = pytext::parseInt(key.substr(key.find('_') + 1));
        if (!number)
            continue;
        numbered.emplace_back(*number, pytext::strip(textOf(value)));
    }
    // Compares numbers, not text, so statement_10 comes after statement_2. Gaps close up:
    // statement_0 and statement_2 end at positions 0 and 1.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> statements;
    for (auto& entry : numbered)
        statements.push_back(std::move(entry.second));
    return statements;
}

std::pair<std::string, bool> GraphToCodeConverter::prettyIfCondition(const std::string& condition,
                                                                     const std::string& xExpr)
{
    return pytext::prettyCondition(condition, xExpr);
}

void GraphToCodeConverter::analyzeIfelseStructure()
{
    m_ifelseGroups.clear();
    // Has to be emptied with the groups: groupOf rebuilds the index only when the sizes differ, so
    // a new analysis with as many groups as before would otherwise be served stale positions.
    m_groupIndex.clear();
    m_ifelseAbsorbed.clear();
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Json& node = m_nodes.recordAt(i);
        if (!isIfelseNode(&node))
            continue;
        // Tried for every if/else node, including one that an earlier group has absorbed, so a
        // nested if/else can have a group of its own.
        if (auto group = tryBuildIfelseGroup(m_nodes.ids()[i], node)) {
            m_ifelseAbsorbed.insert(group->absorbed.begin(), group->absorbed.end());
            m_ifelseGroups.emplace_back(m_nodes.ids()[i], std::move(*group));
        }
    }
}

// Looks the group up through an index built on first use after an analysis. The returned pointer
// refers into m_ifelseGroups and is valid only until that vector changes; nullptr means the node
// is written in flag form.
const IfElseGroup* GraphToCodeConverter::groupOf(const std::string& ifelseId) const
{
    if (m_groupIndex.size() != m_ifelseGroups.size()) {
        m_groupIndex.clear();
        for (size_t i = 0; i < m_ifelseGroups.size(); ++i)
            m_groupIndex.emplace(m_ifelseGroups[i].first, i);
    }
    auto it = m_groupIndex.find(ifelseId);
    return it == m_groupIndex.end() ? nullptr : &m_ifelseGroups[it->second].second;
}

std::optional<IfElseGroup> GraphToCodeConverter::tryBuildIfelseGroup(const std::string& ifelseId,
                                                                     const Json& node) const
{
    std::vector<std::string> statements = ifelseStatements(node);
    // Without input the node tests nothing and its branches all run (their switches receive None):
    // no if/elif/else statement stands for that, so the nodes are written one by one.
    if (statements.empty() || m_connections.intoPort(ifelseId, "x").empty())
        return std::nullopt;
    const long long last = static_cast<long long>(statements.size());
    // One slot per condition plus a last one for the else arm: with two statements, last is 2,
    // slots 0 and 1 belong to the conditions and slot 2 to else.
    std::vector<std::vector<std::string>> roots(statements.size() + 1);
    auto addRoot = [&](long long index, const std::string& id) {
        auto& list = roots[static_cast<size_t>(index)];
        if (std::find(list.begin(), list.end(), id) == list.end())
            list.push_back(id);
    };
    std::vector<std::string> unpackIds;
    bool otherConsumers = false;
    // Sorts the direct consumers into three kinds: unpack nodes, nodes switched by a valid branch
    // port, and anything else. The last kind needs the flag values themselves, which an
    // if/elif/else statement does not produce.
    for (const auto& [destId, destPort, srcPort] : outgoingConnections(ifelseId)) {
        if (isUnpackNode(m_nodes.find(destId))) {
            unpackIds.push_back(destId);
            continue;
        }
        const auto index = unpackPortBranchIndex(srcPort);
        if (index && destPort == "switch" && *index >= 0 && *index <= last)
            addRoot(*index, destId);
        else
            otherConsumers = true;
    }
    const bool anyRoot = std::any_of(roots.begin(), roots.end(), [](const auto& list) { return !list.empty(); });
    std::optional<std::string> unpackId;
    // Two wirings are accepted: branch ports leading straight to switch inputs, or exactly one
    // unpack node as the sole consumer, whose ports then lead to the switches. A mix of both is
    // refused.
    if (!(anyRoot && unpackIds.empty() && !otherConsumers)) {
        if (unpackIds.size() != 1 || anyRoot || otherConsumers)
            return std::nullopt;
        unpackId = unpackIds.front();
        for (const auto& [destId, destPort, srcPort] : outgoingConnections(*unpackId)) {
            const auto index = unpackPortBranchIndex(srcPort);
            // Stricter than needed for a single arm on purpose of the whole group: one unpack
            // output that goes anywhere but a switch, or has an index outside 0 to last, rejects
            // the region, because the unpack node is absorbed and leaves no variable to read.
            if (destPort != "switch" || !index || *index < 0 || *index > last)
                return std::nullopt;
            addRoot(*index, destId);
        }
        if (std::all_of(roots.begin(), roots.end(), [](const auto& list) { return list.empty(); }))
            return std::nullopt;
    }
    // A for-loop cannot sit inside an arm: its group and collectors are written at the loop's
    // own place, so a region rooted in one stays in flag form.
    for (const auto& list : roots)
        for (const std::string& root : list)
            if (const Json* record = m_nodes.find(root);
                record && pytext::lower(truthyTextOr(*record, "type_", "")).find("forloop") != std::string::npos)
                return std::nullopt;

    std::set<std::string> mergeIds;
    // Maps each collected node to the arm that owns it. The map spans all arms, which is how a
    // node reachable from two of them is noticed.
    std::map<std::string, size_t> seen;
    IfElseGroup group;
    group.ifelseId = ifelseId;
    group.unpackId = unpackId;
    group.statements = std::move(statements);
    group.branches.resize(roots.size());
    for (size_t index = 0; index < roots.size(); ++index) {
        std::vector<std::string> unique;
        for (const std::string& root : roots[index]) {
            for (const std::string& id : collectIfelseBranchNodes(root, mergeIds)) {
                if (std::find(unique.begin(), unique.end(), id) != unique.end())
                    continue;
                auto found = seen.find(id);
                // A node shared by two arms would have to be written twice or run under both
                // conditions, so the region is refused. Reaching it again from another root of the
                // same arm is harmless and is skipped above.
                if (found != seen.end() && found->second != index)
                    return std::nullopt;
                seen[id] = index;
                unique.push_back(id);
            }
        }
        group.branches[index] = sortIdsByNodeOrder(unique);
    }
    // The statement can assign one result variable, so arms that end in different end nodes cannot
    // share it.
    if (mergeIds.size() > 1)
        return std::nullopt;
    if (mergeIds.size() == 1) {
        const std::string merge = *mergeIds.begin();
        // Each source of the end node must lie inside an arm; a value arriving from outside would
        // have no arm to be assigned in.
        for (const std::string& source : incomingSourceIds(merge))
            if (!seen.count(source))
                return std::nullopt;
        group.mergeId = merge;
    }
    // The if/else node itself stays out of the absorbed set, as the statement is written in its
    // place.
    for (const auto& entry : seen)
        group.absorbed.insert(entry.first);
    if (group.unpackId)
        group.absorbed.insert(*group.unpackId);
    if (group.mergeId)
        group.absorbed.insert(*group.mergeId);
    return group;
}

// Walks breadth-first from one root along outgoing connections and returns what belongs to the
// arm. End nodes are reported through mergeIds and not passed, so nodes behind them stay outside
// the arm. Ids without a node are ignored.
std::vector<std::string> GraphToCodeConverter::collectIfelseBranchNodes(const std::string& rootId,
                                                                        std::set<std::string>& mergeIds) const
{
    std::vector<std::string> collected;
    std::deque<std::string> queue{rootId};
    std::set<std::string> visited;
    while (!queue.empty()) {
        const std::string id = queue.front();
        queue.pop_front();
        if (visited.count(id) || !m_nodes.contains(id))
            continue;
        visited.insert(id);
        const Json& node = m_nodes.at(id);
        if (isIfelseMergeNode(&node)) {
            mergeIds.insert(id);
            continue;
        }
        // The root is exempt from the stop test, so an arm may begin with a nested if/else node;
        // the same node met further along ends the walk there.
        if (id != rootId && ifelseStopNode(id))
            continue;
        collected.push_back(id);
        for (const auto& [destId, destPort, srcPort] : outgoingConnections(id)) {
            if (isIfelseMergeNode(m_nodes.find(destId)))
                mergeIds.insert(destId);
            else if (!visited.count(destId))
                queue.push_back(destId);
        }
    }
    return collected;
}

bool GraphToCodeConverter::ifelseStopNode(const std::string& nodeId) const
{
    const Json* node = m_nodes.find(nodeId);
    if (!node || !isTruthy(*node))
        return true;
    if (isIfelseNode(node) || isIfelseMergeNode(node) || isUnpackNode(node))
        return true;
    return pytext::lower(truthyTextOr(*node, "type_", "")).find("forloop") != std::string::npos;
}

std::vector<std::string> GraphToCodeConverter::sortIdsByNodeOrder(const std::vector<std::string>& nodeIds) const
{
    std::unordered_map<std::string, long> positions;
    // Falls back to positions counted from m_nodeOrder while m_orderPosition has not been filled.
    // Ids found in neither go to the end, in their given order thanks to the stable sort.
    if (m_orderPosition.empty())
        for (size_t i = 0; i < m_nodeOrder.size(); ++i)
            positions.emplace(m_nodeOrder[i], static_cast<long>(i));
    const auto& table = m_orderPosition.empty() ? positions : m_orderPosition;
    auto position = [&](const std::string& id) {
        auto it = table.find(id);
        return it == table.end() ? 1000000000L : it->second;
    };
    std::vector<std::string> sorted = nodeIds;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const std::string& a, const std::string& b) { return position(a) < position(b); });
    return sorted;
}

void GraphToCodeConverter::copyIfelseLineRanges(const std::string& ifelseId)
{
    const IfElseGroup* group = groupOf(ifelseId);
    auto range = m_nodeLineRanges.find(ifelseId);
    if (!group || range == m_nodeLineRanges.end())
        return;
    const LineRange copy = range->second;
    // Absorbed nodes have no code of their own place, so they point to the lines of the whole
    // statement. emplace keeps a range that a node already has.
    for (const std::string& id : group->absorbed)
        m_nodeLineRanges.emplace(id, copy);
}

} // namespace plexora::script_bridge
