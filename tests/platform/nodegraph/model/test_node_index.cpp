// The graph keeps its nodes' names and selection indexed: free names and the selection follow
// every way a node joins, leaves, is renamed or (de)selected.

#include "model_fixture.hpp"

#include <QUndoStack>

#include <functional>

using namespace nodegraph;
using namespace nodegraph::testing;

namespace {

// One row of the naming table: edit runs on five fresh nodes, and nextName is the name that the
// next created node must get.
struct NameCase {
    const char* what;
    std::function<void(NodeGraph&, std::vector<BaseNode*>&)> edit;
    const char* nextName;
};

} // namespace

TEST_F(Graph, AFreeNameFollowsNodesLeavingComingBackAndRenamed)
{
    // Each case starts from "Source", "Source 1" ... "Source 4".
    const std::vector<NameCase> cases{
        {"nothing", [](NodeGraph&, std::vector<BaseNode*>&) {}, "Source 5"},
        {"a numbered node deleted", [](NodeGraph& g, std::vector<BaseNode*>& n) { g.delete_node(n[2]); }, "Source 2"},
        {"deleted, then undone", [](NodeGraph& g, std::vector<BaseNode*>& n) {
             // The deletion frees "Source 2", but undo brings the node back under that name, so
             // the next free name is "Source 5" again.
             g.delete_node(n[2]);
             g.undo_stack()->undo();
         }, "Source 5"},
        {"two deleted at once", [](NodeGraph& g, std::vector<BaseNode*>& n) { g.delete_nodes({n[4], n[3]}); }, "Source 3"},
        {"renamed away", [](NodeGraph&, std::vector<BaseNode*>& n) { n[1]->set_name(QStringLiteral("other")); }, "Source 1"},
        {"renamed away, then undone", [](NodeGraph& g, std::vector<BaseNode*>& n) {
             // Undoing the rename takes "Source 1" back into use, which leaves no gap below 5.
             n[1]->set_name(QStringLiteral("other"));
             g.undo_stack()->undo();
         }, "Source 5"},
        {"the plain name freed", [](NodeGraph& g, std::vector<BaseNode*>& n) { g.delete_node(n[0]); }, "Source"},
        {"a later one renamed to a free number", [](NodeGraph&, std::vector<BaseNode*>& n) {
             // This node was "Source 4". The rename occupies 5 and frees 4, and the lowest free
             // number wins.
             n[4]->set_name(QStringLiteral("Source 5"));
         }, "Source 4"},
        {"pasted copies", [](NodeGraph& g, std::vector<BaseNode*>& n) {
             // "Source" is copied to the next free name, 5. "Source 1" is itself taken as the base
             // and gains a second number, so it uses up nothing in the plain series and 6 comes
             // next.
             g.copy_nodes({n[0], n[1]});
             g.paste_nodes();
         }, "Source 6"},  // the copies are "Source 5" and "Source 1 1"
    };
    for (const NameCase& c : cases) {
        // Clearing makes numbering start over, so a row doesn't depend on the names left by the
        // row before it.
        graph->clear_session();
        std::vector<BaseNode*> nodes;
        for (int i = 0; i < 5; ++i)
            nodes.push_back(source());
        c.edit(*graph, nodes);
        EXPECT_EQ(source()->name(), QString::fromUtf8(c.nextName)) << c.what;
    }
}

TEST_F(Graph, TheSelectionFollowsNodesLeavingAndEveryWayOfSelecting)
{
    SourceNode* a = source(QStringLiteral("A"));
    SourceNode* b = source(QStringLiteral("B"));
    SourceNode* c = source(QStringLiteral("C"));
    const auto selected = [this] { return graph->selected_nodes(); };
    EXPECT_EQ(selected(), (std::vector<BaseNode*>{c})) << "a new node is the selection";
    // The flag is written straight into the model, without the graph's selection calls, and the
    // graph must still notice.
    a->model().set_property(QStringLiteral("selected"), true);
    EXPECT_EQ(selected(), (std::vector<BaseNode*>{a, c})) << "in graph order, whoever set the flag";
    // The list is out of order and names B twice. The result follows graph order and holds B once.
    graph->setSelection({c, b, b});
    EXPECT_EQ(selected(), (std::vector<BaseNode*>{b, c}));
    graph->delete_node(b);
    EXPECT_EQ(selected(), (std::vector<BaseNode*>{c})) << "a node leaves the selection with the graph";
    // Undo returns B to the graph but not to the selection. It also returns to its old position,
    // which select_all shows by giving A, B, C.
    graph->undo_stack()->undo();
    EXPECT_EQ(selected(), (std::vector<BaseNode*>{c})) << "and comes back unselected";
    graph->select_all();
    EXPECT_EQ(selected(), (std::vector<BaseNode*>{a, b, c})) << "b is back in its place";
    graph->invert_selection();
    EXPECT_TRUE(selected().empty());
}
