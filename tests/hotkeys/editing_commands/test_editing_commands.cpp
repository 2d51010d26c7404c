// The editing commands: each one's effect on the graph, its undo, and its two status messages.

#include "commands_fixture.hpp"

#include "hotkeys/shortcut_actions/editing_commands.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_scene.hpp"
#include "nodegraph/view/pipe_item.hpp"
#include "nodegraph/view/port_item.hpp"
#include "ui/canvas_window/ifelse_pairing.hpp"

#include <QGraphicsScene>
#include <QTemporaryDir>
#include <QUndoStack>

namespace hk = plexora::hotkeys;
using commands_test::CommandsTest;
using commands_test::PairedNode;
using plexora::prompts::Reply;

namespace {

// The property holds the partner's id as a `std::string`, so it is converted to `QString` here to
// compare directly with `id()`. An emptied link comes back as an empty string, which equals the
// `QString()` used below because Qt treats null and empty strings as equal.
QString pairOf(const nodegraph::BaseNode* node)
{
    return QString::fromStdString(node->get_property(QStringLiteral("paired_node_id")).get<std::string>());
}

// The steps build on one another: each undo has to bring the graph back to three nodes before the
// next command runs, or the later counts would be off.
TEST_F(CommandsTest, ClipboardCommandsCountTheSelectionAndUndo)
{
    auto nodes = chain(3);
    nodes[0]->set_selected();
    nodes[1]->set_selected();
    hk::copy_nodes(*graph);
    EXPECT_EQ(status(), QStringLiteral("Copied 2 node(s) to clipboard"));
    hk::paste_nodes(*graph);
    EXPECT_EQ(status(), QStringLiteral("Nodes pasted from clipboard"));
    EXPECT_EQ(graph->all_nodes().size(), 5u);
    // Three chained nodes have two pipes. Copying nodes 0 and 1 brings along the pipe between
    // them, giving 2 + 1 = 3. The pipe from node 1 to node 2 gets no copy, since node 2 was not
    // selected.
    EXPECT_EQ(connectionCount(), 3) << "the pipe between the two copies is pasted with them";
    // A single undo has to take the graph from 5 nodes back to 3, so the paste must be one step on
    // the stack and not one per node.
    graph->undo_stack()->undo();
    EXPECT_EQ(graph->all_nodes().size(), 3u);

    graph->select_all();
    hk::cut_nodes(*graph);
    EXPECT_EQ(status(), QStringLiteral("Cut 3 node(s) to clipboard"));
    EXPECT_TRUE(graph->all_nodes().empty());
    graph->undo_stack()->undo();
    EXPECT_EQ(graph->all_nodes().size(), 3u);

    // An empty selection still produces a message with the count 0, so the status bar does not go
    // on showing the result of an earlier command.
    graph->clear_selection();
    hk::copy_nodes(*graph);
    EXPECT_EQ(status(), QStringLiteral("Copied 0 node(s) to clipboard"));
}

TEST_F(CommandsTest, PastedAndDuplicatedPairsLinkToEachOther)
{
    // The editor window keeps pair links through every adoption; the commands add nothing.
    graph->nodes_adopted.connect(&plexora::ui::relinkAdoptedPairs);
    // Two situations are prepared here: `first` and `second` point at each other and are copied
    // together, while `lone` is later copied without the node it points at.
    nodegraph::BaseNode* first = add(0, 0, PairedNode::nodeType().type());
    nodegraph::BaseNode* second = add(300, 0, PairedNode::nodeType().type());
    nodegraph::BaseNode* lone = add(0, 300, PairedNode::nodeType().type());
    first->set_property(QStringLiteral("paired_node_id"), second->id().toStdString());
    second->set_property(QStringLiteral("paired_node_id"), first->id().toStdString());
    // This link is one-sided, as `second` keeps pointing at `first`. It puts the id of a node that
    // still exists into the copy of `lone`, so a link that was merely carried over would look
    // valid and would be caught only by the last check.
    lone->set_property(QStringLiteral("paired_node_id"), second->id().toStdString());

    graph->setSelection({first, second});
    hk::duplicate_nodes(*graph);
    EXPECT_EQ(status(), QStringLiteral("Duplicated 2 node(s)"));
    // The copies are reached through the selection, so the test relies on duplicating to leave
    // exactly the new nodes selected. The size is asserted because both entries are indexed next.
    auto copies = graph->selected_nodes();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(pairOf(copies[0]), copies[1]->id());
    EXPECT_EQ(pairOf(copies[1]), copies[0]->id());
    EXPECT_EQ(pairOf(first), second->id()) << "the originals keep their link";

    // A copy whose partner stayed behind never points at the original's partner.
    graph->setSelection({lone});
    hk::copy_nodes(*graph);
    hk::paste_nodes(*graph);
    copies = graph->selected_nodes();
    ASSERT_EQ(copies.size(), 1u);
    // `second` is still in the graph but was not part of the copy, so the copied link is emptied
    // instead of being left on a node that belongs to another pair.
    EXPECT_EQ(pairOf(copies[0]), QString());
}

TEST_F(CommandsTest, DeletingSkipsPipesThatWentWithTheirNodes)
{
    auto nodes = chain(4);
    // Select node 1 and both pipes 0->1 (which goes with node 1) and 2->3 (which is only a pipe).
    nodes[1]->set_selected();
    // Pipes are view items, so they are found by walking the scene; the cast skips nodes, ports
    // and whatever else is drawn there.
    for (QGraphicsItem* item : graph->viewer()->scene()->items()) {
        // The source node decides: 0->1 and 2->3 start at other nodes and get selected, while 1->2
        // starts at node 1 and stays unselected. A pipe without an output port is left unselected
        // too, which also keeps the null pointer from being followed.
        if (auto* pipe = dynamic_cast<nodegraph::PipeItem*>(item))
            pipe->setSelected(pipe->output_port() && pipe->output_port()->port()->node() != nodes[1]);
    }
    // The selection was changed on the view items, so queued Qt events get a chance to run before
    // the graph is asked which pipes are selected.
    QApplication::processEvents();
    const auto pipes = graph->selected_pipes();
    ASSERT_EQ(pipes.size(), 2u);
    hk::delete_nodes_and_pipes(*graph);
    // The count of 2 is the number of selected pipes, including 0->1, which also goes with node 1.
    // The unselected 1->2 disappears with node 1 as well but is not counted, which is why no
    // connection is left although the message names two.
    EXPECT_EQ(status(), QStringLiteral("Deleted 1 node(s) and 2 connection(s)"));
    EXPECT_EQ(graph->all_nodes().size(), 3u);
    EXPECT_EQ(connectionCount(), 0);

    graph->clear_selection();
    hk::delete_nodes_and_pipes(*graph);
    EXPECT_EQ(status(), QStringLiteral("Deleted 0 node(s) and 0 connection(s)"));
}

TEST_F(CommandsTest, ClearingConnectionsIsOneUndoStep)
{
    auto nodes = chain(3);
    nodes[1]->set_selected();
    // Building the chain may have filled the stack already, so the count is taken just before the
    // command. It also serves as the index of the new step, since stack indexes start at 0.
    const int before = graph->undo_stack()->count();
    hk::clear_node_connections(*graph);
    EXPECT_EQ(status(), QStringLiteral("Cleared connections on 1 node(s)"));
    EXPECT_EQ(connectionCount(), 0);
    // Node 1 is in the middle of the chain and has a pipe on either side. Two pipes are removed,
    // yet the stack may grow by one step only; a step per pipe would give `before + 2` and make
    // the user undo twice.
    ASSERT_EQ(graph->undo_stack()->count(), before + 1);
    EXPECT_EQ(graph->undo_stack()->text(before), QStringLiteral("clear selected node connections"));
    graph->undo_stack()->undo();
    EXPECT_EQ(connectionCount(), 2);
}

TEST_F(CommandsTest, SelectionCommandsCountTheSelectionAfterTheChange)
{
    auto nodes = chain(3);
    nodes[0]->set_selected();
    // One of three nodes is selected before the command and two afterwards, so a count taken too
    // early would read 1 instead of 2.
    hk::invert_node_selection(*graph);
    EXPECT_EQ(status(), QStringLiteral("Selection inverted - 2 node(s) selected"));
    hk::select_all_nodes(*graph);
    EXPECT_EQ(status(), QStringLiteral("Selected 3 node(s)"));
    hk::clear_node_selection(*graph);
    EXPECT_EQ(status(), QStringLiteral("Selection cleared"));
    EXPECT_TRUE(graph->selected_nodes().empty());

    // The selection was just cleared, so picking node 2 here is what makes the disable command act
    // on one node.
    nodes[2]->set_selected();
    hk::disable_nodes(*graph);
    EXPECT_EQ(status(), QStringLiteral("Toggled disable on 1 node(s)"));
    EXPECT_TRUE(nodes[2]->disabled());
    graph->undo_stack()->undo();
    EXPECT_FALSE(nodes[2]->disabled());
}

TEST_F(CommandsTest, ExpandingAGroupExplainsThatNoneIsSelected)
{
    // Something is selected, but it is no group. The command therefore has to look at the kind of
    // node and cannot stop at checking for an empty selection.
    add()->set_selected();
    hk::expand_group_node(*graph);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Please select a \"GroupNode\" to expand."));
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("Expand Group Node"));
    EXPECT_EQ(status(), QStringLiteral("No group node selected"));
}

TEST_F(CommandsTest, ClearUndoAsksWithTitleAndQuestionTheRightWayRound)
{
    add();
    // The replies are used up in order, one per question: the first call is answered No, the
    // second Yes.
    prompts.replies = {Reply::No, Reply::Yes};
    hk::clear_undo(*graph);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Clear Undo History"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Clear all undo history, Are you sure?"));
    EXPECT_EQ(status(), QStringLiteral("Clear undo cancelled"));
    // Adding the node left one step on the stack, and a declined question must not touch it. The
    // second call then brings the count from 1 to 0.
    EXPECT_EQ(graph->undo_stack()->count(), 1);
    hk::clear_undo(*graph);
    EXPECT_EQ(status(), QStringLiteral("Undo history cleared"));
    EXPECT_EQ(graph->undo_stack()->count(), 0);
}

// Quit closes the graph's window first; a window that stays open (its owner settles unsaved
// changes there and was answered Cancel) keeps the program running.
TEST_F(CommandsTest, QuitClosesTheGraphsWindowFirstAndStopsWhenItStaysOpen)
{
    struct KeepOpen : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Other events pass through unhandled, so the window keeps working normally apart from
            // refusing to close.
            if (event->type() != QEvent::Close)
                return false;
            // Both steps are needed. Ignoring the event tells Qt that the close was refused, and
            // returning true keeps it from the window's own handler, whose default would accept it
            // again.
            event->ignore();
            return true;
        }
    } keepOpen;
    window.installEventFilter(&keepOpen);
    hk::quit_qt(*graph);
    EXPECT_EQ(status(), QStringLiteral("Quit cancelled"));
    EXPECT_TRUE(window.isVisible());

    // Without the filter the same command runs again, this time with a window that does close, so
    // the two outcomes differ only in the window's answer.
    window.removeEventFilter(&keepOpen);
    hk::quit_qt(*graph);
    EXPECT_EQ(status(), QStringLiteral("Quitting application..."));
    EXPECT_FALSE(window.isVisible());
}

// One row per command run: the function, the key to look up under "graph" in the serialized
// session, the value expected there and the status message. Plain function pointers suffice
// because the commands share one signature.
struct LookCase {
    void (*command)(nodegraph::NodeGraph&);
    const char* key;
    int value;
    const char* message;
};

TEST_F(CommandsTest, PipeAndGridCommandsSetTheGraphsLook)
{
    // The dots row appears twice in a row on purpose: the second run finds the value already set
    // and must still leave it in place and report it.
    const LookCase cases[] = {
        {hk::straight_pipe, "pipe_style", nodegraph::PipeLayoutEnum::STRAIGHT, "Pipe style set to straight"},
        {hk::angle_pipe, "pipe_style", nodegraph::PipeLayoutEnum::ANGLE, "Pipe style set to angled"},
        {hk::curved_pipe, "pipe_style", nodegraph::PipeLayoutEnum::CURVED, "Pipe style set to curved"},
        {hk::bg_grid_none, "grid_mode", nodegraph::ViewerEnum::GRID_DISPLAY_NONE, "Background grid disabled"},
        {hk::bg_grid_lines, "grid_mode", nodegraph::ViewerEnum::GRID_DISPLAY_LINES, "Background grid set to lines"},
        {hk::bg_grid_dots, "grid_mode", nodegraph::ViewerEnum::GRID_DISPLAY_DOTS, "Background grid set to dots"},
        {hk::bg_grid_dots, "grid_mode", nodegraph::ViewerEnum::GRID_DISPLAY_DOTS, "Background grid set to dots"},
    };
    for (const LookCase& c : cases) {
        c.command(*graph);
        EXPECT_EQ(status(), QString::fromLatin1(c.message));
        // The session is serialized afresh for every row, so the check covers what a save would
        // write, not just what the canvas shows.
        EXPECT_EQ(graph->serialize_session()["graph"][c.key].get<int>(), c.value) << c.message;
    }
}

TEST_F(CommandsTest, TheGridKindTheCanvasShowsSurvivesSaveAndLoad)
{
    // Reads the mode from the scene that draws the grid, not from the graph's stored settings, and
    // does so anew at each call. A load that restored the setting without passing it on to the
    // canvas would fail here.
    const auto drawn = [this] { return graph->viewer()->nodeScene()->grid_mode(); };
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("grid.json"));
    chain(2);
    ASSERT_EQ(drawn(), nodegraph::ViewerEnum::GRID_DISPLAY_LINES) << "a new canvas draws lines";
    // No grid command has run yet, so this first round trip covers the default: saving and loading
    // must not change a kind the user never chose.
    graph->save_session(file);
    graph->load_session(file);
    EXPECT_EQ(drawn(), nodegraph::ViewerEnum::GRID_DISPLAY_LINES);

    hk::bg_grid_dots(*graph);
    graph->save_session(file);
    // The grid is switched off after the save so that the load has something to put back. Had it
    // stayed on dots, the last check would pass even if loading ignored the grid.
    hk::bg_grid_none(*graph);
    graph->load_session(file);
    EXPECT_EQ(drawn(), nodegraph::ViewerEnum::GRID_DISPLAY_DOTS) << "the saved kind comes back";
}

TEST_F(CommandsTest, LayoutCommandsLayOutTheSelectionOrEverything)
{
    auto nodes = chain(5);
    // Every node starts on the same spot, so two nodes at different positions can only have been
    // moved by the layout.
    for (auto* node : nodes)
        node->set_pos(0, 0);
    nodes[0]->set_selected();
    nodes[1]->set_selected();
    hk::layout_graph_down(*graph);
    EXPECT_EQ(status(), QStringLiteral("Auto-layout complete (2 node(s))"));
    EXPECT_NE(nodes[0]->pos(), nodes[1]->pos());
    // Nodes 2 and 3 still share the position they were given above; a layout of the whole chain
    // would have spread them apart.
    EXPECT_EQ(nodes[2]->pos(), nodes[3]->pos()) << "unselected nodes stay";
    EXPECT_EQ(graph->undo_stack()->text(graph->undo_stack()->count() - 1), QStringLiteral("Auto Layout Nodes"));

    // Far from where the view looks: the laid-out graph is brought into view.
    for (auto* node : nodes)
        node->set_pos(8000, 6000);
    // With nothing selected the command lays out the whole graph, so the message now counts 5
    // nodes instead of 2.
    graph->clear_selection();
    hk::layout_graph_up(*graph);
    EXPECT_EQ(status(), QStringLiteral("Auto-layout complete (5 node(s))"));
    EXPECT_NE(nodes[2]->pos(), nodes[3]->pos());
    nodegraph::NodeViewer* viewer = graph->viewer();
    // Maps the visible part of the view into scene coordinates, where node rectangles are given.
    // The loop below asks for each whole rectangle to be inside, so a node cut off at the edge
    // fails.
    const QRectF visible = viewer->mapToScene(viewer->viewport()->rect()).boundingRect();
    for (auto* node : nodes)
        EXPECT_TRUE(visible.contains(node->view()->sceneBoundingRect())) << node->pos().x() << "," << node->pos().y();
}

} // namespace
