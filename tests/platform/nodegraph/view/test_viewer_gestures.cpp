// Mouse gestures on the viewer end up as model edits: connections, moves and selection.

#include <QGraphicsTextItem>
#include <QUndoStack>

#include <cmath>

#include "nodegraph/view/pipe_item.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

// Returns the connections by value, so a test can compare the whole list, its length and order
// included, with the ports it expects.
std::vector<Port*> ports(const Port* port)
{
    return port->connected_ports();
}

TEST_F(ViewTest, DraggingFromAnOutputToAnInputConnectsThemInTheModel)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {320, 40});
    Port* out = source->get_output(QStringLiteral("out"));
    Port* in = sink->get_input(QStringLiteral("in"));
    QStringList connected;
    // The signal passes the input first and the output second, even though this drag starts at the
    // output, which is why the text expected below is "in<-out".
    graph->port_connected.connect([&](Port* a, Port* b) { connected.append(a->name() + "<-" + b->name()); });

    drag(viewPos(out), viewPos(in));

    EXPECT_EQ(ports(in), std::vector<Port*>{out});
    EXPECT_EQ(connected, QStringList{"in<-out"});
    // Fatal on failure, since the next line takes the first pipe of the list.
    ASSERT_EQ(in->view()->connected_pipes().size(), 1);
    EXPECT_EQ(in->view()->connected_pipes().first()->output_port(), out->view());
    EXPECT_FALSE(viewer->livePipe()->isVisible());
    // One undo step takes it back.
    graph->undo_stack()->undo();
    // Undo has to clear both sides: the connection in the model and the pipe item in the view.
    EXPECT_TRUE(ports(in).empty());
    EXPECT_TRUE(in->view()->connected_pipes().isEmpty());
}

TEST_F(ViewTest, DraggingFromAnInputToAnOutputConnectsToo)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {320, 40});
    Port* out = source->get_output(QStringLiteral("out"));
    Port* many = sink->get_input(QStringLiteral("many"));
    // The same gesture with its ends swapped. The direction of the drag must not matter to the
    // resulting connection.
    drag(viewPos(many), viewPos(out));
    EXPECT_EQ(ports(many), std::vector<Port*>{out});
}

TEST_F(ViewTest, ReleasingOverEmptyCanvasOrAnIncompatiblePortConnectsNothing)
{
    BaseNode* a = make(SourceNode::nodeType(), QStringLiteral("a"), {0, 0});
    BaseNode* b = make(SourceNode::nodeType(), QStringLiteral("b"), {320, 0});
    Port* outA = a->get_output(QStringLiteral("out"));
    Port* outB = b->get_output(QStringLiteral("out"));
    drag(viewPos(outA), viewPos(QPointF(200, 300)));
    drag(viewPos(outA), viewPos(outB)); // two outputs never connect
    EXPECT_TRUE(ports(outA).empty());
    EXPECT_TRUE(ports(outB).empty());
    // Counting steps catches more than the port lists do: a drag that pushed an empty step, or a
    // connect followed by a disconnect, would leave the ports empty but raise the count above 2.
    EXPECT_EQ(graph->undo_stack()->count(), 2) << "only the two node creations";
}

TEST_F(ViewTest, DraggingAConnectedSingleInputAwayRemovesItsPipe)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {320, 40});
    Port* out = source->get_output(QStringLiteral("out"));
    Port* in = sink->get_input(QStringLiteral("in"));
    out->connect_to(in);
    ASSERT_EQ(in->view()->connected_pipes().size(), 1);

    // Pressing on the connected input picks up its pipe, and the drop point lies on empty canvas
    // below both nodes, so the pipe has nowhere to attach.
    drag(viewPos(in), viewPos(QPointF(200, 400)));

    EXPECT_TRUE(ports(in).empty());
    // Looks at the far end, which the drag never touched, to see that the pipe was taken off both
    // ports.
    EXPECT_TRUE(out->view()->connected_pipes().isEmpty());
}

TEST_F(ViewTest, DroppingADetachedPipeBackOnItsPortKeepsTheConnection)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {320, 40});
    Port* out = source->get_output(QStringLiteral("out"));
    Port* in = sink->get_input(QStringLiteral("in"));
    out->connect_to(in);
    // Taken after the setup, so the comparison at the end covers the drag alone.
    const int steps = graph->undo_stack()->count();

    // The pipe is picked up at the input and let go over the output it already came from, so the
    // pair of ports is the same as before.
    drag(viewPos(in), viewPos(out));

    EXPECT_EQ(ports(in), std::vector<Port*>{out});
    EXPECT_EQ(in->view()->connected_pipes().size(), 1);
    // An unchanged count means the drag did not record a removal and a new connection that merely
    // cancel out.
    EXPECT_EQ(graph->undo_stack()->count(), steps);
}

TEST_F(ViewTest, DraggingANodeMovesItAsOneUndoStep)
{
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {0, 0});
    const QPointF start = sink->pos();
    // Grips the node at half its width and 8 units below its top, away from its left and right
    // edges, and converts that from item to scene coordinates.
    const QPointF grip = sink->view()->mapToScene(QPointF(sink->view()->width() / 2.0, 8.0));
    drag(viewPos(grip), viewPos(grip + QPointF(100, 50)));

    EXPECT_EQ(sink->pos(), start + QPointF(100, 50));
    // A single undo must reach the start, so the positions passed through during the drag may not
    // be steps of their own.
    graph->undo_stack()->undo();
    EXPECT_EQ(sink->pos(), start);
    EXPECT_EQ(sink->view()->pos(), start);
}

TEST_F(ViewTest, RubberBandSelectsTheNodesItCrosses)
{
    BaseNode* a = make(SinkNode::nodeType(), QStringLiteral("a"), {0, 0});
    BaseNode* b = make(SinkNode::nodeType(), QStringLiteral("b"), {0, 200});
    BaseNode* far = make(SinkNode::nodeType(), QStringLiteral("far"), {600, 600});
    // The band starts on empty canvas, as a press on a node would drag that node instead. It ends
    // 30 units below the top of b at y 200, so b is selected by being crossed, and it stays well
    // short of the node at 600, 600.
    drag(viewPos(QPointF(-40, -40)), viewPos(QPointF(60, 230)));

    EXPECT_TRUE(a->selected());
    EXPECT_TRUE(b->selected());
    EXPECT_FALSE(far->selected());
    EXPECT_FALSE(viewer->rubberBand()->isActive);
    EXPECT_FALSE(viewer->rubberBand()->isVisible());
}

TEST_F(ViewTest, SelectionChangesWhileReportsAreHeldAreReportedOnceWhenTheHoldEnds)
{
    std::vector<BaseNode*> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(make(SinkNode::nodeType(), QStringLiteral("n%1").arg(i), {i * 200.0, 0}));
    std::vector<std::pair<QStringList, QStringList>> reports;
    // Declared after reports, so it is destroyed first and the lambda can no longer write to a
    // vector that is gone.
    const QObject listening; // the connection ends with the test
    QObject::connect(viewer, &NodeViewer::node_selection_changed, &listening,
                     [&](const QStringList& selected, const QStringList& deselected) {
                         reports.emplace_back(selected, deselected);
                     });
    nodes[0]->view()->setSelected(true);
    ASSERT_EQ(reports.size(), 1u) << "unheld, each change is reported";
    reports.clear();

    // Two holds need two releases. The first release below must stay silent and only the second
    // may report.
    viewer->holdSelectionReports(true);
    viewer->holdSelectionReports(true);
    nodes[0]->view()->setSelected(false);
    for (int i = 1; i < 4; ++i)
        nodes[i]->view()->setSelected(true);
    viewer->holdSelectionReports(false);
    EXPECT_TRUE(reports.empty()) << "holds nest";
    viewer->holdSelectionReports(false);
    // Four changes make one report of the net difference: node 0 was selected before the hold and
    // nodes 1 to 3 are after it, so three ids come as selected and one as deselected.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, (QStringList{nodes[1]->id(), nodes[2]->id(), nodes[3]->id()}));
    EXPECT_EQ(reports[0].second, QStringList{nodes[0]->id()});
    EXPECT_EQ(graph->selected_nodes(), (std::vector<BaseNode*>{nodes[1], nodes[2], nodes[3]}));
}

TEST_F(ViewTest, PastedOrDuplicatedNodesAreTheWholeSelection)
{
    BaseNode* a = make(SourceNode::nodeType(), QStringLiteral("a"), {0, 0});
    BaseNode* b = make(SinkNode::nodeType(), QStringLiteral("b"), {300, 0});
    a->get_output(QStringLiteral("out"))->connect_to(b->get_input(QStringLiteral("in")));
    for (const bool paste : {true, false}) {
        SCOPED_TRACE(paste ? "paste" : "duplicate");
        // A band over both nodes takes the pipe between them too.
        drag(viewPos(QPointF(-40, -40)), viewPos(QPointF(500, 120)));
        // A precondition: without a selected pipe here, the later check that no pipe is selected
        // would prove nothing.
        ASSERT_EQ(graph->selected_pipes().size(), 1u);
        std::vector<BaseNode*> added;
        if (paste) {
            graph->copy_nodes(graph->selected_nodes());
            added = graph->paste_nodes();
        } else {
            added = graph->duplicate_nodes(graph->selected_nodes());
        }
        ASSERT_EQ(added.size(), 2u);
        EXPECT_EQ(graph->selected_nodes(), added);
        // Else Delete, which also disconnects the selected pipes, would cut the copied nodes apart.
        EXPECT_TRUE(graph->selected_pipes().empty());
        // Removes the new nodes so that the second pass starts from the same two nodes and one
        // pipe, and its band finds nothing else.
        graph->delete_nodes(added);
    }
}

TEST_F(ViewTest, ClickingANodeSelectsItAndReportsIt)
{
    BaseNode* a = make(SinkNode::nodeType(), QStringLiteral("a"), {0, 0});
    BaseNode* b = make(SinkNode::nodeType(), QStringLiteral("b"), {300, 0});
    std::vector<BaseNode*> clicked;
    graph->node_selected.connect([&](BaseNode* node) { clicked.push_back(node); });
    const QPoint onB = viewPos(b->view()->mapToScene(QPointF(b->view()->width() / 2.0, 8.0)));
    mouse(QEvent::MouseButtonPress, onB, Qt::LeftButton, Qt::LeftButton);
    // Press and release at the same point make a click without a move. The list compared below
    // holds b once, so the pair must not report it twice.
    mouse(QEvent::MouseButtonRelease, onB, Qt::LeftButton, Qt::NoButton);

    EXPECT_FALSE(a->selected());
    EXPECT_TRUE(b->selected());
    EXPECT_EQ(clicked, std::vector<BaseNode*>{b});
}

TEST_F(ViewTest, SlicingRemovesTheCrossedPipesInOneStep)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {400, 0});
    Port* out = source->get_output(QStringLiteral("out"));
    out->connect_to(sink->get_input(QStringLiteral("in")));
    out->connect_to(sink->get_input(QStringLiteral("many")));
    const int steps = graph->undo_stack()->count();
    // Halfway between the output and the left edge of the sink, where both pipes have to pass:
    // with the output at 160 and the sink at 400, x is 280.
    const double x = (out->view()->sceneCenter().x() + sink->view()->x()) / 2.0;

    drag(viewPos(QPointF(x, -200)), viewPos(QPointF(x, 300)), Qt::LeftButton,
         Qt::AltModifier | Qt::ShiftModifier);

    EXPECT_TRUE(ports(out).empty());
    // Two pipes are cut but the count rises by one, so a single undo can bring both back.
    EXPECT_EQ(graph->undo_stack()->count(), steps + 1);
    EXPECT_FALSE(viewer->slicerPipe()->isVisible());
}

TEST_F(ViewTest, MiddleDragPansWithoutZooming)
{
    const QPointF before = viewer->mapToScene(viewer->viewport()->rect().center());
    // Pulling the canvas 100 pixels left and 50 up moves the view's centre 100 right and 50 down
    // in the scene, hence the positive differences. The tolerance of 1 allows for scrolling in
    // whole pixels.
    drag(QPoint(400, 300), QPoint(300, 250), Qt::MiddleButton);
    const QPointF after = viewer->mapToScene(viewer->viewport()->rect().center());
    EXPECT_NEAR(after.x() - before.x(), 100.0, 1.0);
    EXPECT_NEAR(after.y() - before.y(), 50.0, 1.0);
    EXPECT_DOUBLE_EQ(viewer->get_zoom(), 0.0);
}

TEST_F(ViewTest, TheModifierHintIsReadableOnTheCanvasBackground)
{
    const std::vector<QColor> backgrounds = {QColor(35, 35, 35), QColor(236, 236, 236), QColor(120, 140, 160)};
    for (const QColor& background : backgrounds) {
        viewer->set_background_color(background.red(), background.green(), background.blue());
        const QColor text = viewer->cursorText()->defaultTextColor();
        // Compares brightness from 0 to 255. The grey 35 needs text above 135 and the grey 236
        // needs text below 136, while the middle tone has a brightness of 136 and leaves only
        // values above 236 or below 36.
        EXPECT_GT(std::abs(qGray(text.rgb()) - qGray(background.rgb())), 100) << background.name().toStdString();
    }
}

} // namespace
} // namespace nodegraph::viewtest
