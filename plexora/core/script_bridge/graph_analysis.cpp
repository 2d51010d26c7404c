// Execution order, for-loop structure, node-kind predicates and connection queries.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/node_kind.hpp"
#include "core/script_bridge/py_text.hpp"
#include "support/log.hpp"

#include <algorithm>
#include <deque>

namespace plexora::script_bridge {
namespace {

// Works out the structure the script writer needs from a loaded graph: which nodes sit in which
// for-loop, in what order nodes run, and what role a node or port plays. analyzeGraph drives it,
// settling loops first, then main() parameters, then a topological order, and last the if/else
// groups, which build on that order. Loop analysis pairs collectors with loops, gives ordinary
// nodes a loop by looking upstream, and then nests loops in one another. The results stay in
// member state, which the small queries further down read along with the connection list.
const char* const kCollectorType = "basic.forloopcollector.ForLoopCollector";

bool hasExactType(const Json& node, const char* type)
{
    const Json* value = findKey(node, "type_");
    return value && value->is_string() && value->get_ref<const std::string&>() == type;
}

// A null or falsy record gives an empty string, so the predicates built on this answer false for
// it; a truthy record that is not a mapping raises TypeError.
std::string lowerType(const Json* node)
{
    if (!node || !isTruthy(*node))
        return {};
    if (!node->is_object())
        throw pybind11::type_error("node records must be mappings");
    return pytext::lower(truthyTextOr(*node, "type_", ""));
}

// These are the loop outputs that change per iteration. A connection from one of them pulls its
// target into the loop body, while one from another loop port does not.
bool isItemPort(const std::string& port) { return port == "current" || port == "index"; }

} // namespace

void GraphToCodeConverter::analyzeGraph()
{
    analyzeForloopStructure();
    analyzeUiParamNodes();

    // Kahn's order: ties go by session order through the FIFO queue. Successor lists are kept
    // in table order so that releasing a node appends exactly as a full table walk would.
    const size_t count = m_nodes.size();
    std::vector<std::vector<size_t>> successors(count);
    std::vector<std::unordered_set<size_t>> predecessors(count);
    for (const Connection& c : m_connections.parsed()) {
        const long source = m_nodes.positionOf(c.outId);
        const long target = m_nodes.positionOf(c.inId);
        // An end that is not in the node table has a negative position and must be skipped before
        // it is used as an index.
        if (source < 0 || target < 0)
            continue;
        // Several connections between the same two nodes count once. With A feeding both x and y
        // of B, B has in-degree 1 and A lists B once; a second entry would decrement the unsigned
        // count past zero.
        if (predecessors[target].insert(static_cast<size_t>(source)).second)
            successors[source].push_back(static_cast<size_t>(target));
    }
    std::vector<size_t> inDegree(count);
    std::deque<size_t> queue;
    for (size_t i = 0; i < count; ++i) {
        std::sort(successors[i].begin(), successors[i].end());
        inDegree[i] = predecessors[i].size();
        if (inDegree[i] == 0)
            queue.push_back(i);
    }
    std::vector<bool> ordered(count, false);
    while (!queue.empty()) {
        const size_t next = queue.front();
        queue.pop_front();
        m_nodeOrder.push_back(m_nodes.ids()[next]);
        ordered[next] = true;
        for (size_t successor : successors[next])
            if (--inDegree[successor] == 0)
                queue.push_back(successor);
    }
    // What is left lies on a cycle, a self-connection included, or downstream of one; an isolated
    // node has in-degree 0 and was already placed. Appending the rest in table order keeps each
    // node in the order exactly once.
    if (m_nodeOrder.size() < count) {
        log::warning("Graph contains cycles or disconnected components");
        for (size_t i = 0; i < count; ++i)
            if (!ordered[i])
                m_nodeOrder.push_back(m_nodes.ids()[i]);
    }
    // Passing the list through the setter builds the position index, which has to match the order
    // before the if/else analysis runs.
    setNodeOrder(std::move(m_nodeOrder));
    analyzeIfelseStructure();
}

void GraphToCodeConverter::setNodeOrder(std::vector<std::string> order)
{
    m_nodeOrder = std::move(order);
    m_orderPosition.clear();
    for (size_t i = 0; i < m_nodeOrder.size(); ++i)
        m_orderPosition.emplace(m_nodeOrder[i], static_cast<long>(i));
}

// The steps depend on each other: collector pairs must be complete before membership is computed,
// because a paired collector ends the upstream search, and loops are nested last because that
// reads the membership of their sources.
void GraphToCodeConverter::analyzeForloopStructure()
{
    std::set<std::string> forloopNodes;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (hasExactType(m_nodes.recordAt(i), kForLoopType))
            forloopNodes.insert(m_nodes.ids()[i]);

    m_forloopContext.clear();
    // The lookup maps derive from m_forloopContext, so they must be rebuilt on the next query.
    m_contextIndexed = false;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (!hasExactType(m_nodes.recordAt(i), kCollectorType))
            continue;
        const std::string& collector = m_nodes.ids()[i];
        for (int position : m_connections.intoPort(collector, "trigger")) {
            const Connection& c = m_connections.parsed()[position];
            // The first trigger connection that comes from a for-loop decides the pair. A
            // collector without one gets no entry and is then treated like an ordinary node.
            if (forloopNodes.count(c.outId)) {
                m_forloopContext.emplace_back(collector, c.outId);
                break;
            }
        }
    }

    m_loopMembership.clear();
    bool acyclic = false;
    computeMembershipAcyclic(forloopNodes, acyclic);
    if (!acyclic) {
        m_loopMembership.clear();
        for (const std::string& id : m_nodes.ids())
            if (auto loop = identifyLoopMembership(id, forloopNodes))
                m_loopMembership[id] = *loop;
    }
    nestLoopsFedByLoops(forloopNodes);
}

// In an acyclic graph the upstream search of one node depends only on its sources' answers, so
// the answers can be computed once each in topological order; with a cycle the shared visited
// set makes answers path-dependent and the plain search runs instead.
void GraphToCodeConverter::computeMembershipAcyclic(const std::set<std::string>& forloopNodes, bool& acyclic)
{
    const auto& parsed = m_connections.parsed();
    std::unordered_map<std::string, size_t> pending;
    std::unordered_map<std::string, std::vector<std::string>> downstream;
    std::vector<std::string> all = m_nodes.ids();
    // Ids that appear only in connections join the walk too. Otherwise a node fed by such an id
    // would never reach zero pending sources and the graph would look cyclic.
    std::unordered_set<std::string> known(all.begin(), all.end());
    for (const Connection& c : parsed) {
        for (const std::string* id : {&c.outId, &c.inId})
            if (known.insert(*id).second)
                all.push_back(*id);
    }
    std::unordered_set<std::string> seenEdge;
    for (const Connection& c : parsed) {
        // The zero byte keeps id pairs apart that would otherwise join to the same text, such as
        // "ab" with "c" and "a" with "bc". Counting each pair once keeps pending and downstream in
        // step.
        if (seenEdge.insert(c.outId + '\0' + c.inId).second) {
            ++pending[c.inId];
            downstream[c.outId].push_back(c.inId);
        }
    }
    std::deque<std::string> queue;
    for (const std::string& id : all)
        if (pending[id] == 0)
            queue.push_back(id);
    std::unordered_set<std::string> collectors;
    for (const auto& entry : m_forloopContext)
        collectors.insert(entry.first);
    std::unordered_map<std::string, std::string> answer;
    size_t done = 0;
    while (!queue.empty()) {
        const std::string id = queue.front();
        queue.pop_front();
        ++done;
        const bool isCollectorWithLoop = collectors.count(id) != 0;
        // Loops and paired collectors get no answer, so membership does not flow through them and
        // a node fed only by a collector stays outside that loop.
        if (!forloopNodes.count(id) && !isCollectorWithLoop) {
            // The first connection that yields a loop wins. If L.current feeds A and A feeds B, A
            // gets L directly and B copies it from A, which was finished earlier; a node fed only
            // by another port of L gets nothing.
            for (int position : m_connections.intoNode(id)) {
                const Connection& c = parsed[position];
                if (forloopNodes.count(c.outId)) {
                    if (isItemPort(c.outPort)) {
                        answer[id] = c.outId;
                        break;
                    }
                    continue;
                }
                auto found = answer.find(c.outId);
                if (found != answer.end()) {
                    answer[id] = found->second;
                    break;
                }
            }
        }
        for (const std::string& next : downstream[id])
            if (--pending[next] == 0)
                queue.push_back(next);
    }
    // Nodes on a cycle never reach zero pending sources, so a shortfall here reveals one, and the
    // partial answers are dropped.
    acyclic = done == all.size();
    if (!acyclic)
        return;
    for (const std::string& id : m_nodes.ids()) {
        auto found = answer.find(id);
        if (found != answer.end())
            m_loopMembership[id] = found->second;
    }
}

// A loop whose inputs depend on another loop's item runs once per outer item: it becomes a
// member of that loop so that its whole group is written inside the outer body.
void GraphToCodeConverter::nestLoopsFedByLoops(const std::set<std::string>& forloopNodes)
{
    for (const std::string& loop : m_nodes.ids()) {
        if (!forloopNodes.count(loop))
            continue;
        std::optional<std::string> outer;
        for (int position : m_connections.intoNode(loop)) {
            const Connection& c = m_connections.parsed()[position];
            if (forloopNodes.count(c.outId)) {
                if (isItemPort(c.outPort) && c.outId != loop) {
                    outer = c.outId;
                    break;
                }
                continue;
            }
            // An ordinary source passes on its own loop, so an inner loop also nests when the
            // outer item reaches it through intermediate nodes.
            if (auto member = m_loopMembership.find(c.outId); member != m_loopMembership.end()) {
                outer = member->second;
                break;
            }
        }
        if (!outer)
            continue;
        // Refuse a nesting that would make a loop its own ancestor.
        bool cyclic = false;
        // Climbs from the proposed parent through the recorded ones. If L1 is already inside L2
        // and L2 now asks for L1, the climb goes L1, L2 and stops, so L2 keeps no parent. It ends
        // because each nesting recorded earlier passed the same test.
        for (std::string up = *outer;;) {
            if (up == loop) {
                cyclic = true;
                break;
            }
            auto parent = m_loopMembership.find(up);
            if (parent == m_loopMembership.end())
                break;
            up = parent->second;
        }
        if (!cyclic)
            m_loopMembership[loop] = *outer;
    }
}

// Depth-first search upstream that returns the first loop whose item reaches the node. It needs
// m_forloopContext to be filled, since paired collectors stop it.
std::optional<std::string> GraphToCodeConverter::identifyLoopMembership(const std::string& nodeId,
                                                                        const std::set<std::string>& forloopNodes,
                                                                        std::set<std::string>* visited) const
{
    std::set<std::string> fresh;
    if (!visited)
        visited = &fresh;
    // One set is shared by the whole recursion, which makes it end on cycles; a node reached a
    // second time adds no answer.
    if (!visited->insert(nodeId).second)
        return std::nullopt;
    if (forloopNodes.count(nodeId) || collectorLoop(nodeId))
        return std::nullopt;
    for (int position : m_connections.intoNode(nodeId)) {
        const Connection& c = m_connections.parsed()[position];
        if (forloopNodes.count(c.outId) && isItemPort(c.outPort))
            return c.outId;
        if (auto found = identifyLoopMembership(c.outId, forloopNodes, visited))
            return found;
    }
    return std::nullopt;
}

// Gives only the innermost loop. For a loop node it is the loop around it, so outer levels are
// found by asking again with the result.
std::optional<std::string> GraphToCodeConverter::findParentForloop(const std::string& nodeId) const
{
    auto it = m_loopMembership.find(nodeId);
    if (it == m_loopMembership.end())
        return std::nullopt;
    return it->second;
}

// Builds both lookup maps on first use, from const queries, hence the mutable members. Any change
// to m_forloopContext must clear m_contextIndexed, or the queries keep answering from the old
// pairs.
void GraphToCodeConverter::indexForloopContext() const
{
    if (m_contextIndexed)
        return;
    m_loopOfCollector.clear();
    m_collectorsOfLoop.clear();
    for (const auto& [collector, loop] : m_forloopContext) {
        // emplace keeps the first loop if a collector is listed twice.
        m_loopOfCollector.emplace(collector, loop);
        m_collectorsOfLoop[loop].push_back(collector);
    }
    m_contextIndexed = true;
}

std::optional<std::string> GraphToCodeConverter::collectorLoop(const std::string& collectorId) const
{
    indexForloopContext();
    auto it = m_loopOfCollector.find(collectorId);
    if (it == m_loopOfCollector.end())
        return std::nullopt;
    return it->second;
}

const std::vector<std::string>& GraphToCodeConverter::collectorsOf(const std::string& loopId) const
{
    // A shared empty list lets the method return a reference even for a loop without collectors.
    static const std::vector<std::string> none;
    indexForloopContext();
    auto it = m_collectorsOfLoop.find(loopId);
    return it == m_collectorsOfLoop.end() ? none : it->second;
}

bool GraphToCodeConverter::isIfelseNode(const Json* node)
{
    const std::string type = lowerType(node);
    // The merge test is needed because a merge node's type contains "ifelse" as well.
    return type.find("ifelse") != std::string::npos && type.find("merge") == std::string::npos;
}

bool GraphToCodeConverter::isIfelseMergeNode(const Json* node)
{
    return lowerType(node).find("ifelsemerge") != std::string::npos;
}

bool GraphToCodeConverter::isUnpackNode(const Json* node)
{
    return lowerType(node).find("unpack") != std::string::npos;
}

std::vector<OutgoingConnection> GraphToCodeConverter::outgoingConnections(const std::string& nodeId) const
{
    std::vector<OutgoingConnection> result;
    for (int position : m_connections.fromNode(nodeId)) {
        const Connection& c = m_connections.parsed()[position];
        result.emplace_back(c.inId, c.inPort, c.outPort);
    }
    return result;
}

// One entry per connection, so a source wired to two ports appears twice.
std::vector<std::string> GraphToCodeConverter::incomingSourceIds(const std::string& nodeId) const
{
    std::vector<std::string> result;
    for (int position : m_connections.intoNode(nodeId))
        result.push_back(m_connections.parsed()[position].outId);
    return result;
}

std::optional<long long> GraphToCodeConverter::unpackPortBranchIndex(const std::string& portName)
{
    if (portName.empty())
        return std::nullopt;
    const std::string name = pytext::strip(portName);
    // Python's \d and lower-casing reach beyond ASCII, so such names go to the Python-backed
    // helper; the scan below handles plain bytes only.
    if (!std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return pytext::branchIndexOfPort(name);
    // "(?:branch|arg|out)[ _]?(\d+)$", searched: only the maximal run of trailing digits can match.
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    if (digits == name.size())
        return std::nullopt;
    const std::string head = pytext::lower(name.substr(0, digits));
    bool matched = false;
    for (const char* word : {"branch", "arg", "out"}) {
        const std::string w = word;
        // At most one separator is allowed, and the word may end a longer one: "Branch_12" gives
        // 12 and "layout3" gives 3, but "branch__2" gives nothing.
        if (head.ends_with(w) || head.ends_with(w + " ") || head.ends_with(w + "_"))
            matched = true;
    }
    if (!matched)
        return std::nullopt;
    return pytext::parseInt(name.substr(digits));
}

// The comparison is case-sensitive and by prefix: "arg_0" and "branch2" match, while "arg0" does
// not, although unpackPortBranchIndex reads an index from it.
bool GraphToCodeConverter::isSwitchOrBranchInput(const std::string& portName)
{
    return portName == "switch" || portName == "*args" || portName.rfind("branch", 0) == 0
        || portName.rfind("arg_", 0) == 0;
}

} // namespace plexora::script_bridge
