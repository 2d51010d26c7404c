// Edits made without an undo step, among recorded ones: undo and redo replay each recorded step
// as it was made, wherever unrecorded edits changed the graph meanwhile; nothing of an unrecorded
// edit is kept but the nodes it removed, and those only while a step made before their removal
// remains on the undo stack.

#include "model_fixture.hpp"

#include <QUndoStack>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime keeps the heap itself (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace nodegraph::testing {
namespace {

/// Bytes the heap hands out at the moment.
std::size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // uordblks covers blocks inside the heap and hblkhd those mapped separately. Large texts
    // usually get a mapping of their own, so leaving out the second field would hide the very
    // growth being measured.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// --- the oracle -----------------------------------------------------------------------------

/// A pipe from a node's "out" to a sink's "many".
using Pipe = std::pair<std::string, std::string>;

/// What the graph holds, and the steps of its undo stack with what each does when replayed: a
/// step acts where it still can (its nodes in the graph) and leaves the rest.
class ExpectedGraph {
public:
    struct Node {
        bool sink = false;
        std::string value = "1"; ///< a source's "value"; a node out of the graph keeps it
    };

    std::map<std::string, Node> nodes; ///< every node made, in the graph or not
    // A sorted set, so nodes come out by id whatever order they were added in.
    std::set<std::string> present;
    // Both ends of a pipe listed here are in the graph: removing a node takes its pipes out, and
    // replay adds a pipe only between present nodes.
    std::set<Pipe> pipes;

    bool has(const std::string& id) const { return present.count(id) > 0; }

    void addNode(const std::string& id, bool sink, bool recorded)
    {
        nodes[id].sink = sink;
        present.insert(id);
        if (recorded)
            push(Step(Step::Add, id));
    }
    void removeNode(const std::string& id, bool recorded)
    {
        // The step is built even for an unrecorded removal, because takeOut fills it with the lost
        // pipes; it is simply dropped when not pushed.
        Step step(Step::Remove, id);
        takeOut(id, &step.pipes);
        step.held = true;
        if (recorded)
            push(std::move(step));
        else if (!m_steps.empty())
            m_removals.push_back(m_nextSerial);
    }
    void connect(const Pipe& pipe, bool recorded)
    {
        pipes.insert(pipe);
        if (recorded)
            push(Step(Step::Connect, pipe.first, pipe.second));
    }
    void disconnect(const Pipe& pipe, bool recorded)
    {
        pipes.erase(pipe);
        if (recorded)
            push(Step(Step::Disconnect, pipe.first, pipe.second));
    }
    void setValue(const std::string& id, const std::string& value, bool recorded)
    {
        // The old value has to be read before the next line overwrites it.
        Step step(Step::Set, id, {}, nodes[id].value, value);
        nodes[id].value = value;
        if (recorded)
            push(std::move(step));
    }
    void undo()
    {
        // m_index counts the steps that are done, so with three done, undo moves it to 2 and
        // replays m_steps[2]. At 0 nothing happens, as with QUndoStack.
        if (m_index > 0)
            replay(m_steps[--m_index], false);
    }
    void redo()
    {
        if (m_index < m_steps.size())
            replay(m_steps[m_index++], true);
    }
    /// Nodes that unrecorded edits removed while a step made before remains.
    std::size_t kept() const
    {
        if (m_steps.empty())
            return 0;
        // Serials only grow and steps are appended, so the first step holds the smallest.
        const quint64 oldest = m_steps.front().serial;
        // Example: steps 0 and 1 exist when a node is removed, so the removal notes 2. It counts
        // while step 0 is the oldest, since 0 < 2. If both are undone and a new step gets serial
        // 2, then 2 < 2 is false and the node is released.
        return static_cast<std::size_t>(
            std::count_if(m_removals.begin(), m_removals.end(), [oldest](quint64 made) { return oldest < made; }));
    }

    /// The canonical form the graph's session is compared in (Canonical below).
    PropertyValue canonical() const
    {
        // Starting from an empty object and an empty array makes an empty graph compare as {} and
        // [] instead of null.
        PropertyValue result = {{"nodes", PropertyValue::object()}, {"pipes", PropertyValue::array()}};
        for (const std::string& id : present) {
            const Node& node = nodes.at(id);
            result["nodes"][id] = node.sink ? PropertyValue("sink") : PropertyValue(node.value);
        }
        for (const Pipe& pipe : pipes)
            result["pipes"].push_back({pipe.first, pipe.second});
        return result;
    }

private:
    // One entry of the modelled undo stack. Which fields matter depends on the kind: other is used
    // by connections, the two values by Set, and held and pipes by steps that take nodes out.
    struct Step {
        enum Kind { Add, Remove, Connect, Disconnect, Set };
        Step(Kind kind, std::string id, std::string other = {}, std::string oldValue = {}, std::string newValue = {})
            : kind(kind)
            , id(std::move(id))
            , other(std::move(other))
            , oldValue(std::move(oldValue))
            , newValue(std::move(newValue))
        {
        }
        Kind kind;
        std::string id;
        std::string other;
        std::string oldValue;
        std::string newValue;
        bool held = false;       ///< Add: undone, holding its node; Remove: holding its node
        std::set<Pipe> pipes;    ///< Remove: the pipes it took out with its node
        quint64 serial = 0;
    };

    void push(Step step)
    {
        // A new step discards the undone ones. With five steps and m_index at 3, the last two go
        // and the new one becomes the fourth.
        m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(m_index), m_steps.end());
        // Numbers of discarded steps are not given out again; the comparison in kept depends on
        // that.
        step.serial = m_nextSerial++;
        m_steps.push_back(std::move(step));
        ++m_index;
    }
    void takeOut(const std::string& id, std::set<Pipe>* taken)
    {
        present.erase(id);
        // erase returns the next iterator, so the loop advances by itself only when it keeps a
        // pipe.
        for (auto it = pipes.begin(); it != pipes.end();) {
            if (it->first != id && it->second != id) {
                ++it;
                continue;
            }
            // Undoing an Add passes null, and the pipes at that node are then dropped instead of
            // stored for later.
            if (taken)
                taken->insert(*it);
            it = pipes.erase(it);
        }
    }
    void replay(Step& step, bool forward)
    {
        const Pipe pipe{step.id, step.other};
        // Computed before anything changes. Kinds without a second node leave other empty, which
        // makes this false, but they do not use it.
        const bool ends = has(step.id) && has(step.other);
        switch (step.kind) {
        case Step::Add:
            // If an unrecorded edit has already removed the node, undo does nothing and held stays
            // false, so a later redo does not bring the node back either.
            if (!forward && has(step.id)) {
                takeOut(step.id, nullptr);
                step.held = true;
            } else if (forward && step.held) {
                present.insert(step.id);
                step.held = false;
            }
            break;
        case Step::Remove:
            if (!forward && step.held) {
                present.insert(step.id);
                for (const Pipe& p : step.pipes) {
                    // The neighbour may have been removed without a record since then, and a pipe
                    // to it must not return.
                    if (has(p.first) && has(p.second))
                        pipes.insert(p);
                }
                // Cleared so that a later redo collects the pipes the node has at that moment and
                // does not mix in old ones.
                step.pipes.clear();
                step.held = false;
            } else if (forward && has(step.id)) {
                takeOut(step.id, &step.pipes);
                step.held = true;
            }
            break;
        case Step::Connect:
        case Step::Disconnect:
            // True for redoing a connect and for undoing a disconnect; the other two combinations
            // erase. Inserting a pipe that exists or erasing one that does not has no effect on
            // the set.
            if (ends && forward == (step.kind == Step::Connect))
                pipes.insert(pipe);
            else if (ends)
                pipes.erase(pipe);
            break;
        case Step::Set:
            // Writes the recorded value whatever the node holds now. If "1" became "v1" recorded
            // and then "v2" unrecorded, undo gives "1" and redo gives "v1".
            if (has(step.id))
                nodes[step.id].value = forward ? step.newValue : step.oldValue;
            break;
        }
    }

    std::vector<Step> m_steps;
    // Number of steps done; the steps from this position on are undone and wait for redo.
    std::size_t m_index = 0;
    quint64 m_nextSerial = 0;
    std::vector<quint64> m_removals; ///< per unrecorded removal: the serial the next step got then
};

/// The graph's session in the oracle's form: each node by id (a source's "value", or "sink"),
/// and the pipes, sorted.
PropertyValue canonical(NodeGraph& graph)
{
    const PropertyValue session = graph.serialize_session();
    PropertyValue result = {{"nodes", PropertyValue::object()}, {"pipes", PropertyValue::array()}};
    // The session lists nodes in graph order, while the oracle goes by id, so they are sorted
    // before being compared.
    std::map<std::string, PropertyValue> nodes;
    for (const auto& [id, record] : session["nodes"].items()) {
        const bool sink = record["type_"] == SinkNode::nodeType().type().toStdString();
        nodes[id] = sink ? PropertyValue("sink") : record["custom"]["value"];
    }
    for (auto& [id, value] : nodes)
        result["nodes"][id] = value;
    std::set<Pipe> pipes;
    for (const PropertyValue& connection : session["connections"]) {
        // The canonical form keeps just the node ids of a pipe, so the port names are checked here
        // before they are dropped.
        EXPECT_EQ(connection["out"][1], "out");
        EXPECT_EQ(connection["in"][1], "many");
        pipes.insert({connection["out"][0].get<std::string>(), connection["in"][0].get<std::string>()});
    }
    for (const Pipe& pipe : pipes)
        result["pipes"].push_back({pipe.first, pipe.second});
    return result;
}

// --- random sequences -----------------------------------------------------------------------

class UnrecordedAmongRecorded : public ModelTest, public ::testing::WithParamInterface<unsigned> {
protected:
    // Gives null for an id that is not in the graph; edit passes ids that the oracle lists as
    // present.
    BaseNode* node(const std::string& id) const { return graph->get_node_by_id(QString::fromStdString(id)); }

    // The items must not be empty: size() - 1 would wrap around to a huge upper bound. The result
    // is a copy, so it remains valid after the edit removes the element from its container.
    template <typename Container>
    static auto pick(std::mt19937& random, const Container& items)
    {
        auto it = items.begin();
        std::advance(it, std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random));
        return *it;
    }

    /// One random edit, made on the graph and on the oracle alike; its description.
    std::string edit(std::mt19937& random, ExpectedGraph& expected)
    {
        const bool recorded = std::bernoulli_distribution(0.5)(random);
        const std::string how = recorded ? " (recorded)" : " (unrecorded)";
        std::vector<std::string> sources;
        std::vector<std::string> sinks;
        // Candidates come from the oracle, which matched the graph after the previous edit.
        for (const std::string& id : expected.present)
            (expected.nodes.at(id).sink ? sinks : sources).push_back(id);
        std::vector<Pipe> possible;
        for (const std::string& from : expected.present) {
            for (const std::string& to : sinks) {
                // Leaves out pipes from a node to itself and pipes that exist already. Sinks have
                // an output too, so two sinks may be joined in both directions.
                if (from != to && !expected.pipes.count({from, to}))
                    possible.emplace_back(from, to);
            }
        }
        // Repeated labels set the weights: adding, connecting and setting a value get two chances
        // in ten each, while removing, disconnecting, undo and redo get one.
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
        case 1: {
            const bool sink = std::bernoulli_distribution(0.5)(random);
            BaseNode* made = sink ? static_cast<BaseNode*>(graph->create_node(SinkNode::nodeType().type(), {}, false, std::nullopt, recorded))
                                  : graph->create_node(SourceNode::nodeType().type(), {}, false, std::nullopt, recorded);
            // The graph chooses the id and the oracle takes it over, so both speak of the same
            // node.
            expected.addNode(made->id().toStdString(), sink, recorded);
            return "add " + made->id().toStdString() + how;
        }
        case 2:
            if (expected.present.empty())
                return "nothing to remove";
            {
                const std::string id = pick(random, expected.present);
                // Both sides must receive the same recorded flag, or their undo stacks would drift
                // apart.
                graph->delete_nodes({node(id)}, recorded);
                expected.removeNode(id, recorded);
                return "remove " + id + how;
            }
        case 3:
        case 4:
            if (possible.empty())
                return "nothing to connect";
            {
                const Pipe pipe = pick(random, possible);
                node(pipe.first)->get_output(QStringLiteral("out"))->connect_to(node(pipe.second)->get_input(QStringLiteral("many")), recorded);
                expected.connect(pipe, recorded);
                return "connect " + pipe.first + "->" + pipe.second + how;
            }
        case 5:
            if (expected.pipes.empty())
                return "nothing to disconnect";
            {
                const Pipe pipe = pick(random, expected.pipes);
                node(pipe.first)->get_output(QStringLiteral("out"))->disconnect_from(node(pipe.second)->get_input(QStringLiteral("many")), recorded);
                expected.disconnect(pipe, recorded);
                return "disconnect " + pipe.first + "->" + pipe.second + how;
            }
        case 6:
        case 7:
            if (sources.empty())
                return "nothing to set";
            {
                const std::string id = pick(random, sources);
                // Each value is new within the test, so an outdated one left behind by a wrong
                // replay cannot match by chance.
                const std::string value = "v" + std::to_string(++m_values);
                node(id)->set_property(QStringLiteral("value"), value, recorded);
                expected.setValue(id, value, recorded);
                return "set " + id + "=" + value + how;
            }
        case 8:
            // Chosen even with nothing to undo; both sides must then leave the graph alone.
            graph->undo_stack()->undo();
            expected.undo();
            return "undo";
        default:
            graph->undo_stack()->redo();
            expected.redo();
            return "redo";
        }
    }

private:
    int m_values = 0;
};

TEST_P(UnrecordedAmongRecorded, UndoAndRedoReplayEachStepAsTheOracleDoes)
{
    std::mt19937 random(GetParam());
    ExpectedGraph expected;
    std::vector<std::string> done;
    for (int i = 0; i < 160; ++i) {
        done.push_back(edit(random, expected));
        // Compared after each edit, so a failure shows at the first wrong step, and the printed
        // list tells which edits led there.
        ASSERT_EQ(canonical(*graph), expected.canonical()) << ::testing::PrintToString(done);
        // The same graph content could hide nodes that are held too long or released too early, so
        // the count is checked separately.
        ASSERT_EQ(graph->keptRemovals(), expected.kept()) << ::testing::PrintToString(done);
    }
    // Undoing everything and redoing it all replays the same way.
    while (graph->undo_stack()->canUndo()) {
        graph->undo_stack()->undo();
        expected.undo();
        ASSERT_EQ(canonical(*graph), expected.canonical()) << ::testing::PrintToString(done);
    }
    // Starts with everything undone, so each remaining step is replayed forward once against the
    // oracle.
    while (graph->undo_stack()->canRedo()) {
        graph->undo_stack()->redo();
        expected.redo();
        ASSERT_EQ(canonical(*graph), expected.canonical()) << ::testing::PrintToString(done);
    }
}

// The end of the range is excluded: the seeds are 1 to 20.
INSTANTIATE_TEST_SUITE_P(Seeds, UnrecordedAmongRecorded, ::testing::Range(1u, 21u));

// --- what is kept ---------------------------------------------------------------------------

TEST_F(ModelTest, UnrecordedPropertyChangesKeepNoValue)
{
    SourceNode* node = source(QStringLiteral("Shown")); // a step to undo
    // 256 KB per text makes kept values stand out clearly from the small allocations around them.
    const std::string padding(256 * 1024, '.');
    const std::size_t before = heapInUse();
    for (int i = 0; i < 100; ++i)
        node->set_property(QStringLiteral("value"), std::to_string(i) + padding, false);
    // The sizes are unsigned, so a heap that shrank would give a huge difference. Taking the
    // smaller of the two values turns that case into 0.
    const std::size_t growth = heapInUse() - std::min(before, heapInUse());
    // Kept, each change would hold its old and new texts: 50 MB.
    EXPECT_LT(growth, 8u * 1024 * 1024);
    EXPECT_EQ(graph->keptRemovals(), 0u);
    // The creation of the node is the one entry; none of the hundred changes added to it.
    EXPECT_EQ(graph->undo_stack()->count(), 1);
    EXPECT_EQ(node->get_property(QStringLiteral("value")), "99" + padding);
    // The creation must still be undoable after changes that the stack knows nothing about.
    graph->undo_stack()->undo();
    EXPECT_TRUE(graph->all_nodes().empty());
}

struct ReleaseCase {
    const char* name;
    std::function<void(NodeGraph&)> after; ///< after A and B (recorded), an unrecorded removal
    // Removals the graph should still hold after the action: 1 while a step older than the removal
    // is left, otherwise 0.
    std::size_t kept;
};

// GoogleTest calls this when it prints a parameter; without it the struct would appear as raw
// bytes.
void PrintTo(const ReleaseCase& release, std::ostream* out)
{
    *out << release.name;
}

class KeptRemovals : public ModelTest, public ::testing::WithParamInterface<ReleaseCase> {};

const ReleaseCase kReleases[] = {
    {"nothing_else", [](NodeGraph&) {}, 1},
    {"undone_some_then_a_new_step", [](NodeGraph& g) {
         // Undoes the creation of B, and C takes its place. The creation of A is older than the
         // removal and stays, so the removed node is still held.
         g.undo_stack()->undo();
         g.create_node(SinkNode::nodeType().type(), QStringLiteral("C"));
     }, 1},
    {"undone_all_then_a_new_step", [](NodeGraph& g) {
         // Everything is undone first, so the new step discards both older ones and nothing from
         // before the removal remains.
         g.undo_stack()->setIndex(0);
         g.create_node(SinkNode::nodeType().type(), QStringLiteral("C"));
     }, 0},
    {"undone_all_then_a_new_group", [](NodeGraph& g) {
         g.undo_stack()->setIndex(0);
         // The same with a group, which must also discard the undone steps when it starts the new
         // history.
         const UndoStep step(g, QStringLiteral("Group"));
         g.create_node(SinkNode::nodeType().type(), QStringLiteral("C"));
     }, 0},
    {"history_cleared", [](NodeGraph& g) { g.clear_undo_stack(); }, 0},
    {"oldest_steps_over_the_limit", [](NodeGraph& g) {
         // With a limit of 3 the stack holds A, B and C after the first pass. D pushes out A and E
         // pushes out B, leaving three steps that are all newer than the removal.
         for (const char* name : {"C", "D", "E"})
             g.create_node(SinkNode::nodeType().type(), QString::fromLatin1(name));
     }, 0},
};

TEST_P(KeptRemovals, StayWhileAStepOfTheirTimeRemains)
{
    // Qt accepts a new limit only while the stack is empty, so this has to come before the first
    // recorded edit.
    graph->undo_stack()->setUndoLimit(3);
    SourceNode* a = source(QStringLiteral("A"));
    SinkNode* b = sink(QStringLiteral("B"));
    a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("many")), false);
    graph->delete_nodes({a}, false);
    // Confirms the starting point: the steps for A and B are on the stack, and both are older than
    // the removal.
    ASSERT_EQ(graph->keptRemovals(), 1u);
    GetParam().after(*graph);
    EXPECT_EQ(graph->keptRemovals(), GetParam().kept);
    // What is left to undo and redo replays as before, and never brings the removed node back.
    const PropertyValue now = canonical(*graph);
    auto names = [this] {
        QStringList list;
        for (BaseNode* node : graph->all_nodes())
            list.append(node->name());
        return list;
    };
    const QStringList present = names();
    // Undoes whatever is left, including the creation of A where that step still exists, though
    // its node is already gone.
    graph->undo_stack()->setIndex(0);
    EXPECT_FALSE(names().contains(QStringLiteral("A")));
    // Redoes to the end. B may return, depending on the case, but the list must be exactly the one
    // seen before.
    graph->undo_stack()->setIndex(graph->undo_stack()->count());
    EXPECT_EQ(names(), present);
    EXPECT_EQ(canonical(*graph), now);
}

INSTANTIATE_TEST_SUITE_P(Model, KeptRemovals, ::testing::ValuesIn(kReleases),
                         [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

/// Changing "sweep" marks its target and removes it from the graph, as a reply.
class SweeperNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.react"), QStringLiteral("Sweeper"), QStringLiteral("SweeperNode")}; }
    SweeperNode()
        : BaseNode(nodeType())
    {
        create_property(QStringLiteral("sweep"), 0);
    }
    void onPropertyChanged(const QString& name, const PropertyValue&) override
    {
        // The check with contains makes a change of "sweep" harmless once the target is out of the
        // graph. Without a target the node reacts to nothing.
        if (name != QLatin1String("sweep") || !target || !graph()->contains(target))
            return;
        // Both edits are recorded and run while the change of "sweep" is still being handled, so
        // they belong to the same first step.
        target->set_property(QStringLiteral("value"), "swept");
        graph()->delete_nodes({target});
    }
    // Set by the test and not owned by this node.
    BaseNode* target = nullptr;
};

TEST_F(ModelTest, AFirstStepWhoseReplyRemovesANodeKeepsItForItsUndo)
{
    graph->register_node<SweeperNode>();
    // Created without a record, like the target below, so the stack is still empty when "sweep"
    // changes.
    auto* sweeper = static_cast<SweeperNode*>(graph->create_node(SweeperNode::nodeType().type(), {}, false, std::nullopt, false));
    sweeper->target = graph->create_node(SourceNode::nodeType().type(), QStringLiteral("Target"), false, std::nullopt, false);
    ASSERT_EQ(graph->undo_stack()->count(), 0);
    sweeper->set_property(QStringLiteral("sweep"), 1); // the first step; its reply names the target
    ASSERT_EQ(graph->all_nodes().size(), 1u);
    EXPECT_EQ(graph->keptRemovals(), 1u);
    // Nodes made since cannot be taken for the target by the step's undo.
    std::vector<BaseNode*> later;
    // Had the target been freed, one of these nodes might be given its address, and an undo
    // through the old pointer would then write to the wrong node.
    for (int i = 0; i < 8; ++i) {
        later.push_back(graph->create_node(SourceNode::nodeType().type(), {}, false, std::nullopt, false));
        later.back()->set_property(QStringLiteral("value"), "later", false);
    }
    graph->undo_stack()->undo();
    EXPECT_EQ(sweeper->get_property(QStringLiteral("sweep")), 0);
    // The undo reverses the target's "value" as well; a node mistaken for it would lose the text
    // "later".
    for (BaseNode* node : later)
        EXPECT_EQ(node->get_property(QStringLiteral("value")), "later");
    // With the history gone, no step refers to the removed node any more and it can be released.
    graph->clear_undo_stack();
    EXPECT_EQ(graph->keptRemovals(), 0u);
}

} // namespace
} // namespace nodegraph::testing
