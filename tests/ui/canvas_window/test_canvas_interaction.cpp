// The window's canvas interaction: hit testing, hover tracking and its popups, the context
// menu's Align rule, upstream influence on double-click, and the starter graph.

#include "window_fixture.hpp"

#include "ui/canvas_window/align_menu.hpp"
#include "ui/canvas_window/canvas_hit_test.hpp"
#include "ui/canvas_window/canvas_hover.hpp"
#include "ui/canvas_window/influence.hpp"
#include "ui/canvas_window/node_popups.hpp"

#include "core/badge_icons/badge_icons.hpp"
#include "core/block_docs_panel/block_docs_panel.hpp"
#include "core/block_docs_panel/info_badge.hpp"
#include "core/callableblock/value_protocol.hpp"

#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QCoreApplication>
#include <QDockWidget>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsSvgItem>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUndoStack>

namespace window_test {
namespace {

namespace canvas = plexora::ui::canvas;
namespace popups = plexora::ui::popups;
using nodegraph::AbstractNodeItem;
using nodegraph::BaseNode;
using nodegraph::NodeItem;

// A node whose evaluation status the test sets: one input, one output.
class StatusNode : public BaseNode, public plexora::callable::NodeStatus {
public:
    // The four strings are identifier, display name, class name and description. The popup tests
    // look for the display name and the description in the panel's page, so changing either string
    // here breaks them.
    static nodegraph::NodeType nodeType()
    {
        return {QStringLiteral("test.status"), QStringLiteral("Status Probe"), QStringLiteral("StatusNode"),
                QStringLiteral("Reports how its last run went.")};
    }
    // The port names matter: InfluenceTest::link looks the ports up as "in" and "out" when it
    // chains nodes together.
    StatusNode() : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_output(QStringLiteral("out"));
    }
    // Validity is just the absence of an error, so a node with only a warning still reports a
    // valid result and its warning has to be asked for separately.
    bool isResultValid() const override { return !error; }
    bool isResultError() const override { return error; }
    std::optional<std::string> lastErrorMessage() const override { return errorText; }
    bool isResultWarning() const override { return warning; }
    std::optional<std::string> lastWarningMessage() const override { return warningText; }

    // Tests write these fields directly and nothing is signalled, so a change is noticed only when
    // the status is next asked for. An absent text and an empty one are distinct inputs, although
    // both lead to the fallback message.
    bool error = false;
    bool warning = false;
    std::optional<std::string> errorText;
    std::optional<std::string> warningText;
};

// A node view without a title text.
class BareNodeItem : public AbstractNodeItem {
public:
    // Draws nothing, because the item is only asked for its title height and is not put into a
    // scene.
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// Fixture around a shown window whose pointer is simulated. Tests move the pointer with moveTo,
// which updates both the delivered event and the position the popups read back, or assign cursor
// alone to make the two disagree.
class CanvasTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window = makeWindow();
        graph = window->graph();
        graph->register_node<StatusNode>();
        // The backdrop type may already be registered by the window, so it is added only if the
        // factory does not know it. StatusNode belongs to this test file and needs no such check.
        if (!graph->node_factory().get(nodegraph::BackdropNode::nodeType().type()))
            graph->register_node<nodegraph::BackdropNode>();
        // The tests convert between scene, viewport and screen coordinates and check real
        // visibility, so the window gets a fixed size, is shown and has its events processed
        // before any test body runs.
        window->resize(1200, 800);
        window->show();
        pump();
        viewer = graph->viewer();
        panel = window->blockDocsPanel();
        hover = window->canvasHover();
        // The first function answers where the pointer is, the second which buttons are down (none
        // here). The lambda reads the cursor member at each call, so a test can change the answer
        // at any moment, even to "cannot be read" with an empty optional.
        plexora::docs::testing::setPointerSource(
            {[this] { return cursor; }, [] { return std::optional<Qt::MouseButtons>(Qt::NoButton); }});
    }
    void TearDown() override
    {
        // The pointer source captured this fixture, so it is withdrawn first. The window then goes
        // before the base class tears down what it was built on.
        plexora::docs::testing::resetPointerSource();
        window.reset();
        WindowTest::TearDown();
    }

    /// A status node at a scene point, with its status and information badges.
    StatusNode* addStatusNode(const QString& name, QPointF pos)
    {
        // The false leaves the new node unselected. The cast holds because SetUp registered
        // StatusNode under exactly this type string.
        auto* node = static_cast<StatusNode*>(graph->create_node(StatusNode::nodeType().type(), name, false, pos));
        plexora::badges::setStatusVectorIcon(node->view(), plexora::badges::iconStale());
        plexora::docs::attachNodeInfoIcon(node->view());
        return node;
    }
    static QGraphicsItem* statusBadge(BaseNode* node) { return plexora::badges::getStatusVectorIcon(node->view()); }
    static QGraphicsItem* infoBadge(BaseNode* node) { return plexora::docs::getNodeInfoIconItem(node->view()); }
    static QPointF centre(QGraphicsItem* item) { return item->sceneBoundingRect().center(); }
    /// A point of the title band away from both badges.
    static QPointF titlePoint(BaseNode* node)
    {
        // Width and title height are used directly as coordinates, which suits a view whose
        // rectangle starts at (0, 0). Half of each gives the middle of the band, between the
        // badges.
        NodeItem* view = node->view();
        return view->mapToScene(QPointF(view->boundingRect().width() / 2.0, canvas::nodeTitleHeight(view) / 2.0));
    }
    // mapFromScene rounds to whole pixels. Expected anchor rectangles are built with this same
    // conversion, so they can be compared exactly.
    QPoint globalOf(QPointF scenePos) const { return viewer->mapToGlobal(viewer->mapFromScene(scenePos)); }

    /// A pointer move over the canvas viewport, as Qt delivers it; the cursor follows.
    void moveTo(QPointF scenePos)
    {
        const QPoint local = viewer->mapFromScene(scenePos);
        // The cursor is set before the event is sent, because a handler may read the pointer
        // source while it processes the move. The event carries no pressed button, which makes it
        // a hover and not a drag.
        cursor = viewer->mapToGlobal(local);
        QMouseEvent event(QEvent::MouseMove, QPointF(local), QPointF(*cursor), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewer->viewport(), &event);
    }
    /// Lets an armed dwell timer expire through the event loop.
    void expire(QTimer* timer)
    {
        // An unarmed timer fails here, so a test cannot pass merely because the dwell had not
        // started.
        ASSERT_TRUE(timer->isActive());
        // start(0) also replaces the timer's interval, not just this one run, so a test that
        // checks the interval has to do so before calling expire.
        timer->start(0);
        pump(20);
    }

    // Owns everything the raw pointers below refer to; they dangle once TearDown has reset it.
    std::unique_ptr<Plexora> window;
    nodegraph::NodeGraph* graph = nullptr;
    nodegraph::NodeViewer* viewer = nullptr;
    plexora::docs::BlockDocsPanel* panel = nullptr;
    plexora::ui::CanvasHover* hover = nullptr;
    // Pointer position in global screen pixels, as the replaced pointer source reports it. Empty
    // means that the position cannot be read, which is also the state before the first move.
    std::optional<QPoint> cursor;
};

// --- hit testing ------------------------------------------------------------------------------

TEST_F(CanvasTest, TitleBandIncludesItsEdgesAndEndsAtTheTitleHeight)
{
    StatusNode* node = addStatusNode("A", {0, 0});
    NodeItem* view = node->view();
    const double width = view->boundingRect().width();
    const double title = canvas::nodeTitleHeight(view);
    // Points are in the node's own coordinates. All four edges count as inside: a point exactly at
    // the title height hits, while one half a unit lower, or half a unit beyond any other side,
    // misses.
    const struct {
        QPointF local;
        bool hit;
    } cases[] = {
        {{0, 0}, true},         {{width, 0}, true},       {{0, title}, true},        {{width, title}, true},
        {{width / 2, 1}, true}, {{-0.5, 1}, false},       {{width + 0.5, 1}, false}, {{width / 2, title + 0.5}, false},
        {{1, -0.5}, false},
    };
    for (const auto& c : cases) {
        AbstractNodeItem* found = canvas::findNodeUnderTitle(*graph, view->mapToScene(c.local));
        EXPECT_EQ(found, c.hit ? view : nullptr) << c.local.x() << ", " << c.local.y();
    }
}

TEST_F(CanvasTest, TitleHeightFollowsTheTitleTextWithAFloorAndADefault)
{
    NodeItem* view = addStatusNode("A", {0, 0})->view();
    QFont font = view->textItem()->font();
    font.setPixelSize(4);
    view->textItem()->setFont(font);
    // Confirms that the tiny font really falls below the floor. Text lower than 16 units is
    // treated as 16, and 6 units of padding give the expected 22.
    ASSERT_LT(view->textItem()->boundingRect().height(), 16.0);
    EXPECT_EQ(canvas::nodeTitleHeight(view), 22.0);

    font.setPixelSize(40);
    view->textItem()->setFont(font);
    const double textHeight = view->textItem()->boundingRect().height();
    ASSERT_GT(textHeight, 16.0);
    // Above the floor the real text height counts, with the same 6 units added. Text 50 units
    // high, for example, gives a band of 56.
    EXPECT_EQ(canvas::nodeTitleHeight(view), textHeight + 6.0);

    // With no title text to measure, the height is a fixed 26 and neither the floor nor the
    // padding applies.
    BareNodeItem bare;
    EXPECT_EQ(canvas::nodeTitleHeight(&bare), 26.0);
}

TEST_F(CanvasTest, BadgesAreHitUpToSixUnitsOutsideTheirOwnRectangle)
{
    StatusNode* node = addStatusNode("A", {0, 0});
    // Without an error or warning the status badge is not a target at all, and the first pair
    // below would fail for the wrong reason.
    node->error = true;
    for (auto [badge, find] : {std::pair{statusBadge(node), &canvas::findNodeUnderErrorIcon},
                               std::pair{infoBadge(node), &canvas::findNodeUnderInfoIcon}}) {
        const QRectF bounds = badge->boundingRect();
        // The margin is added in the badge's own coordinates and mapped to the scene afterwards,
        // so it scales with the badge. Six units beyond the right edge still hit, seven miss.
        const QPointF inside = badge->mapToScene(QPointF(bounds.right() + 6.0, bounds.center().y()));
        const QPointF outside = badge->mapToScene(QPointF(bounds.right() + 7.0, bounds.center().y()));
        EXPECT_EQ(find(*graph, inside), node->view());
        EXPECT_EQ(find(*graph, outside), nullptr);
    }
}

TEST_F(CanvasTest, ErrorBadgeCountsOnlyWhileTheNodeIsInErrorOrWarning)
{
    StatusNode* node = addStatusNode("A", {0, 0});
    const QPointF badge = centre(statusBadge(node));
    const struct {
        bool error, warning, hit;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    // No event is sent between the cases: the lookup asks the node for its state each time, so
    // changing the fields is enough to switch the same point between hit and miss.
    for (const auto& c : cases) {
        node->error = c.error;
        node->warning = c.warning;
        EXPECT_EQ(canvas::findNodeUnderErrorIcon(*graph, badge), c.hit ? node->view() : nullptr)
            << c.error << c.warning;
    }
    // A valid node's badge is part of its title band like any other point.
    node->error = node->warning = false;
    EXPECT_EQ(canvas::findNodeUnderTitle(*graph, badge), node->view());
}

TEST_F(CanvasTest, CoveredBadgesStillCountAndALowerErrorBadgeBeatsAnUpperTitle)
{
    StatusNode* lower = addStatusNode("Lower", {0, 0});
    lower->error = true;
    const double width = lower->view()->boundingRect().width();
    // Both points are taken while the lower node is alone on the canvas; the nodes added next are
    // positioned from them.
    const QPointF errorPoint = centre(statusBadge(lower));
    const QPointF infoPoint = centre(infoBadge(lower));
    // Its title band lies over the lower node's error badge.
    StatusNode* overTitle = addStatusNode("Over title", {-width + 40, -4});
    // Its body, just below its title band, lies over the lower node's information badge.
    StatusNode* overBody =
        addStatusNode("Over body", {width - 60, infoPoint.y() - canvas::nodeTitleHeight(lower->view()) - 3});
    // Raising both nodes by one makes them lie above the lower node whatever order they were
    // created in, so its badges are truly covered.
    overTitle->view()->setZValue(lower->view()->zValue() + 1);
    overBody->view()->setZValue(lower->view()->zValue() + 1);
    // These two checks prove the setup. A plain title lookup at the error badge finds the upper
    // node, and the other upper node's rectangle does contain the information badge.
    ASSERT_EQ(canvas::findNodeUnderTitle(*graph, errorPoint), overTitle->view());
    ASSERT_TRUE(overBody->view()->sceneBoundingRect().contains(infoPoint));

    EXPECT_EQ(canvas::findNodeUnderErrorIcon(*graph, errorPoint), lower->view());
    EXPECT_EQ(canvas::findNodeUnderInfoIcon(*graph, infoPoint), lower->view());
    // The same precedence seen through the hover tracker: one move over the covered badge records
    // the lower node as the error view and leaves the upper node's title unrecorded.
    moveTo(errorPoint);
    EXPECT_EQ(hover->errorView(), lower->view());
    EXPECT_EQ(hover->titleView(), nullptr);
}

TEST_F(CanvasTest, BadgeAnchorsAreTheBadgesScreenRectangleGrownByEightPixels)
{
    StatusNode* node = addStatusNode("A", {0, 0});
    for (auto [badge, rect] : {std::pair{statusBadge(node), &canvas::iconGlobalRect},
                               std::pair{infoBadge(node), &canvas::infoIconGlobalRect}}) {
        const QRectF bounds = badge->boundingRect();
        // The corners are converted to screen pixels first and the margin is added afterwards, so
        // it stays 8 pixels at any zoom. Corners at 100 and 120 become 92 and 128. QRect counts
        // both corner pixels, so that side is 37 wide.
        const QRect plain(globalOf(badge->mapToScene(bounds.topLeft())), globalOf(badge->mapToScene(bounds.bottomRight())));
        EXPECT_EQ(rect(*graph, node->view()), plain.adjusted(-8, -8, 8, 8));
    }
    const QRectF bounds = node->view()->boundingRect();
    // The rectangle of a whole node gets no margin, unlike those of the badges.
    EXPECT_EQ(canvas::nodeGlobalRect(*graph, node->view()),
              QRect(globalOf(node->view()->mapToScene(QPointF(0, 0))),
                    globalOf(node->view()->mapToScene(QPointF(bounds.width(), bounds.height())))));
}

// --- hover tracking ---------------------------------------------------------------------------

TEST_F(CanvasTest, HoverClassifiesEachMoveAndArmsTheMatchingDwell)
{
    // The title dwell lasts three seconds and the status dwell a quarter of one. Both fire once
    // per arming, so a popup is not opened repeatedly while the pointer rests.
    EXPECT_EQ(hover->titleTimer()->interval(), 3000);
    EXPECT_EQ(hover->errorTimer()->interval(), 250);
    EXPECT_TRUE(hover->titleTimer()->isSingleShot());
    EXPECT_TRUE(hover->errorTimer()->isSingleShot());
    StatusNode* a = addStatusNode("A", {0, 0});
    StatusNode* b = addStatusNode("B", {400, 0});
    b->error = true;

    // Entering a title has to clear a tooltip that is already set, or Qt would show it next to the
    // popup.
    a->view()->setToolTip("stale tooltip");
    moveTo(titlePoint(a));
    EXPECT_EQ(hover->titleView(), a->view());
    EXPECT_TRUE(hover->titleTimer()->isActive());
    EXPECT_TRUE(a->view()->toolTip().isEmpty()) << "the popups stand in for item tooltips";
    // Moving within the same title leaves the countdown alone (stopped here, it stays stopped).
    hover->titleTimer()->stop();
    moveTo(titlePoint(a) + QPointF(3, 1));
    EXPECT_FALSE(hover->titleTimer()->isActive());
    // A different node's title counts as a new entry, so the countdown that was stopped above
    // starts again.
    moveTo(titlePoint(b));
    EXPECT_EQ(hover->titleView(), b->view());
    EXPECT_TRUE(hover->titleTimer()->isActive());

    // The badge lies inside the title band, yet the error state wins: the title view is cleared
    // and its countdown stopped, so the two popups do not compete.
    moveTo(centre(statusBadge(b)));
    EXPECT_EQ(hover->errorView(), b->view());
    EXPECT_EQ(hover->titleView(), nullptr);
    EXPECT_TRUE(hover->errorTimer()->isActive());
    EXPECT_FALSE(hover->titleTimer()->isActive());

    // The information badge needs no dwell. Entering it drops the error state and its timer and
    // shows the panel within the same move.
    moveTo(centre(infoBadge(a)));
    EXPECT_EQ(hover->infoView(), a->view());
    EXPECT_EQ(hover->errorView(), nullptr);
    EXPECT_FALSE(hover->errorTimer()->isActive());
    EXPECT_TRUE(panel->isVisible()) << "the information badge opens the popup at once";

    // A point far from both nodes clears the remaining state. The later tests use it as their "off
    // every node" position.
    moveTo(QPointF(-500, -500));
    EXPECT_EQ(hover->infoView(), nullptr);
    EXPECT_EQ(hover->titleView(), nullptr);
    EXPECT_FALSE(hover->titleTimer()->isActive());
}

TEST_F(CanvasTest, InformationBadgeOpensOnEntryOnlyAndAgainAfterLeaving)
{
    StatusNode* a = addStatusNode("A", {0, 0});
    moveTo(centre(infoBadge(a)));
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->anchorGlobalRect(), canvas::infoIconGlobalRect(*graph, a->view()));
    EXPECT_FALSE(panel->topAligned());
    // While the panel is up, moves re-anchor it to the feature under the pointer.
    moveTo(titlePoint(a));
    // The anchor changes at once although the title dwell has not expired; only opening a hidden
    // panel waits for the timer.
    EXPECT_EQ(panel->anchorGlobalRect(), canvas::nodeGlobalRect(*graph, a->view()));
    moveTo(centre(infoBadge(a)));
    ASSERT_TRUE(panel->isVisible());
    // Hiding the panel does not count as leaving the badge. The next move, one unit away, is still
    // inside it and therefore does not reopen the panel.
    panel->hide();
    moveTo(centre(infoBadge(a)) + QPointF(1, 0));
    EXPECT_FALSE(panel->isVisible()) << "further moves over the badge only re-anchor";
    // Only a move off the badge ends the visit, so the following move is an entry again and opens
    // the panel.
    moveTo(QPointF(-500, -500));
    moveTo(centre(infoBadge(a)));
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(CanvasTest, NodesPlacedOnTheCanvasCarryTheBadgeThatOpensTheirDocumentation)
{
    // Created directly and not through addStatusNode, so the badge found here was put on by the
    // window itself when the node was added.
    BaseNode* variable = graph->create_node("basic.variable.VAR", "Count", false, QPointF(0, 0));
    QGraphicsItem* badge = infoBadge(variable);
    ASSERT_NE(badge, nullptr);
    moveTo(centre(badge));
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->panelKind(), "info");
    EXPECT_TRUE(panel->pageHtml().contains("basic.variable.VAR"));
}

TEST_F(CanvasTest, ClickingTheInformationBadgeOpensTheDocumentation)
{
    BaseNode* loop = graph->create_node("basic.forloop.ForLoop", "Loop", false, QPointF(0, 0));
    QGraphicsItem* badge = infoBadge(loop);
    ASSERT_NE(badge, nullptr);
    const auto click = [this](QPointF scenePos) {
        const QPoint local = viewer->mapFromScene(scenePos);
        // The simulated pointer follows the click, so whatever reads the position during or after
        // the press sees the badge and not an earlier point.
        cursor = viewer->mapToGlobal(local);
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, local);
        pump();
    };
    // Shown by hovering, then hidden by the press of a click (as a press outside the panel does).
    moveTo(centre(badge));
    ASSERT_TRUE(panel->isVisible());
    panel->hide();
    // The pointer has not left the badge since the hover, so entry alone would not reopen the
    // panel. The click has to open it by itself.
    click(centre(badge));
    ASSERT_TRUE(panel->isVisible()) << "the click opens the documentation again";
    EXPECT_EQ(panel->panelKind(), "info");
    // Looks for a phrase of the block's own documentation in the rendered text, and the check
    // after it rules out the placeholder page.
    EXPECT_TRUE(panel->browser()->toPlainText().contains("steps through a sequence")) << panel->browser()->toPlainText().toStdString();
    EXPECT_FALSE(panel->browser()->toPlainText().contains("No documentation available"));

    panel->hide();
    click(titlePoint(loop));
    EXPECT_FALSE(panel->isVisible()) << "a click elsewhere on the node opens nothing";
}

TEST_F(CanvasTest, DeletedHoverViewResetsEveryStateAndStopsBothTimers)
{
    StatusNode* a = addStatusNode("A", {0, 0});
    addStatusNode("B", {400, 0});
    moveTo(titlePoint(a));
    ASSERT_EQ(hover->titleView(), a->view());
    // The guarded pointer becomes null when the view is destroyed, which lets the test prove below
    // that the view is really gone.
    QPointer<NodeItem> view = a->view();
    // Hovering a title arms only the title timer. The error timer is started by hand so that the
    // reset has two running timers to stop.
    hover->errorTimer()->start();
    // Deleting without an undo step and then clearing the stack leaves nothing that could keep the
    // node alive. The next move therefore meets a tracker whose remembered view no longer exists.
    graph->delete_node(a, false);
    graph->clear_undo_stack();
    ASSERT_TRUE(view.isNull());

    moveTo(QPointF(-500, -500));
    EXPECT_EQ(hover->titleView(), nullptr);
    EXPECT_EQ(hover->errorView(), nullptr);
    EXPECT_EQ(hover->infoView(), nullptr);
    EXPECT_FALSE(hover->titleTimer()->isActive());
    EXPECT_FALSE(hover->errorTimer()->isActive());
}

TEST_F(CanvasTest, APopupClosesWhenItsNodeIsDeletedWhereverThePointerIs)
{
    StatusNode* a = addStatusNode("A", {0, 0});
    StatusNode* b = addStatusNode("B", {400, 0});
    moveTo(centre(infoBadge(a)));
    ASSERT_TRUE(panel->isVisible());
    // Another node going leaves the popup up; its own node going closes it, the pointer unmoved.
    graph->delete_node(b);
    EXPECT_TRUE(panel->isVisible());
    // No move event is sent, so the panel can close only in reaction to the deletion itself.
    graph->delete_node(a);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(hover->infoView(), nullptr);

    // The same for the popup a title dwell opened, and for a node taken away again by redo.
    graph->undo_stack()->undo();
    // Undo brings back the same node object, so the pointer a can be used again. The later stages
    // rely on this too.
    ASSERT_TRUE(graph->contains(a));
    moveTo(titlePoint(a));
    // Calls the handler directly and saves the three-second wait. The cursor still rests on the
    // title, so the handler's check of the pointer passes.
    hover->onTitleDwellExpired();
    ASSERT_TRUE(panel->isVisible());
    graph->undo_stack()->redo();
    ASSERT_FALSE(graph->contains(a));
    EXPECT_FALSE(panel->isVisible());

    // Once hidden, the panel is no longer the node's popup: shown again for something else, it
    // stays up when the node goes.
    graph->undo_stack()->undo();
    ASSERT_TRUE(graph->contains(a));
    moveTo(titlePoint(a));
    hover->onTitleDwellExpired();
    ASSERT_TRUE(panel->isVisible());
    panel->hide();
    // Hiding ended the tie between panel and node. New content at an unrelated anchor now belongs
    // to someone else, and deleting the node must leave it alone.
    panel->setError("Elsewhere", "Shown by another owner.");
    panel->showForRect(QRect(globalOf(QPointF(-500, -500)), QSize(10, 10)));
    ASSERT_TRUE(panel->isVisible());
    graph->delete_node(a);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(CanvasTest, WithoutAnInformationPanelMovesChangeNothing)
{
    StatusNode* a = addStatusNode("A", {0, 0});
    // A second tracker on the same graph, built without a panel. The window's own tracker serves
    // as the control: it proves that the move was delivered, so the empty state below means it was
    // ignored.
    plexora::ui::CanvasHover idle(*graph, nullptr, nullptr);
    moveTo(titlePoint(a));
    EXPECT_EQ(hover->titleView(), a->view()) << "the window's own tracker sees the move";
    EXPECT_EQ(idle.titleView(), nullptr);
    EXPECT_FALSE(idle.titleTimer()->isActive());
}

// --- popups -----------------------------------------------------------------------------------

TEST_F(CanvasTest, StatusMessageTakesTheErrorFirstAndFallsBackWhenEmpty)
{
    StatusNode node;
    // An error outranks a warning when both are set. An empty text counts like a missing one and
    // yields the fallback, and a node in neither state gives no message even if old texts remain
    // stored.
    const struct {
        bool error, warning;
        std::optional<std::string> errorText, warningText;
        std::optional<QString> expected;
    } cases[] = {
        {true, false, "boom", std::nullopt, "boom"},
        {true, false, "", std::nullopt, popups::kErrorFallback},
        {true, false, std::nullopt, std::nullopt, popups::kErrorFallback},
        {false, true, std::nullopt, "careful", "careful"},
        {false, true, std::nullopt, std::nullopt, popups::kWarningFallback},
        {true, true, "boom", "careful", "boom"},
        {false, false, "boom", "careful", std::nullopt},
    };
    for (const auto& c : cases) {
        node.error = c.error;
        node.warning = c.warning;
        node.errorText = c.errorText;
        node.warningText = c.warningText;
        EXPECT_EQ(popups::nodeStatusMessage(node), c.expected) << c.error << c.warning;
    }
}

TEST_F(CanvasTest, ErrorDwellShowsTheErrorBesideTheBadge)
{
    StatusNode* node = addStatusNode("first", {0, 0});
    node->error = true;
    node->errorText = "division <by> zero";
    moveTo(centre(statusBadge(node)));
    expire(hover->errorTimer());
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->panelKind(), "error");
    const QString html = panel->pageHtml();
    EXPECT_TRUE(html.contains("Status Probe")) << "titled with the display name";
    EXPECT_TRUE(html.contains(node->type_()));
    // The message is escaped before it enters the page; unescaped, "<by>" would be read as a tag
    // and vanish from the text.
    EXPECT_TRUE(html.contains("division &lt;by&gt; zero"));
    EXPECT_EQ(panel->anchorGlobalRect(), canvas::iconGlobalRect(*graph, node->view()));
    EXPECT_FALSE(panel->topAligned());
}

TEST_F(CanvasTest, ErrorDwellShowsNothingOnceTheStateOrThePointerHasMoved)
{
    StatusNode* node = addStatusNode("A", {0, 0});
    node->error = true;
    moveTo(centre(statusBadge(node)));
    // The timer is already running when the error clears, so the handler has to ask the node again
    // on expiry.
    node->error = false; // cleared during the dwell
    expire(hover->errorTimer());
    EXPECT_FALSE(panel->isVisible());

    node->error = true;
    moveTo(QPointF(-500, -500));
    moveTo(centre(statusBadge(node)));
    // No event follows this change, so the tracker still remembers the badge. Only reading the
    // pointer on expiry reveals that it has gone.
    cursor = globalOf(QPointF(-500, -500)); // left the canvas without a further move
    expire(hover->errorTimer());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(CanvasTest, TitleDwellShowsTheDocumentationTopAlignedBesideTheNode)
{
    StatusNode* node = addStatusNode("A", {0, 0});
    moveTo(titlePoint(node));
    expire(hover->titleTimer());
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->panelKind(), "info");
    EXPECT_TRUE(panel->pageHtml().contains("Reports how its last run went."));
    // The title popup lines up with the top of the node, whereas the popups opened from the badges
    // are not top aligned.
    EXPECT_TRUE(panel->topAligned());
    EXPECT_EQ(panel->anchorGlobalRect(), canvas::nodeGlobalRect(*graph, node->view()));
}

TEST_F(CanvasTest, TitleDwellRetestsThePointerUnlessItCannotBeRead)
{
    StatusNode* node = addStatusNode("A", {0, 0});
    StatusNode* failing = addStatusNode("B", {400, 0});
    failing->error = true;
    // Each case starts with the pointer on the title and then changes only the position read on
    // expiry. A readable position must still be on this node's title and off its badges; an
    // unreadable one leaves the last move's finding in force, so the popup appears.
    const struct {
        const char* where;
        std::optional<QPoint> pointer;
        bool shown;
    } cases[] = {
        {"on its own information badge", globalOf(centre(infoBadge(node))), false},
        {"on another node's error badge", globalOf(centre(statusBadge(failing))), false},
        {"off the canvas", globalOf(QPointF(-500, -500)), false},
        {"still on the title", globalOf(titlePoint(node) + QPointF(2, 0)), true},
        {"unreadable", std::nullopt, true},
    };
    for (const auto& c : cases) {
        panel->hide();
        // Leaving every node first makes each case a fresh entry on the title and clears whatever
        // the previous case left behind.
        moveTo(QPointF(-500, -500));
        moveTo(titlePoint(node));
        cursor = c.pointer;
        hover->onTitleDwellExpired();
        EXPECT_EQ(panel->isVisible(), c.shown) << c.where;
    }
}

TEST_F(CanvasTest, UnknownNodeTypeHidesThePanelInsteadOfShowingStaleDocumentation)
{
    StatusNode* node = addStatusNode("A", {0, 0});
    popups::showNodeInfoForView(*graph, panel, node->view(), true);
    ASSERT_TRUE(panel->isVisible());
    // The documentation is looked up by the type string stored on the view, so renaming it there
    // is enough to make the type unknown. The panel is visible beforehand, which makes the hiding
    // observable.
    node->view()->set_type_("test.missing.Gone");
    popups::showNodeInfoForView(*graph, panel, node->view(), true);
    EXPECT_FALSE(panel->isVisible());
}

// --- the Align rule ---------------------------------------------------------------------------

TEST(AlignMenuRule, ShowsAlignFromTwoNodesAndDistributionFromThree)
{
    QMenu menu;
    // Two decoys: a submenu whose title merely begins with "Align", and a plain action with the
    // exact name but no submenu. The rule must leave both alone.
    QMenu* notAlign = menu.addMenu("Align nodes");
    QAction* plainAlign = menu.addAction("Align");
    QMenu* align = menu.addMenu("&Align");
    QAction* left = align->addAction("Align &Left");
    QAction* separator = align->addSeparator();
    QAction* distribute = align->addAction("&Distribute Horizontally");
    // The match on "Distribute" is case-sensitive, so this entry follows the two-node rule like
    // any other alignment command.
    QAction* lowerCase = align->addAction("distribute lower case");
    const struct {
        int count;
        bool align, distribute;
    } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, true, true}, {5, true, true}};
    for (const auto& c : cases) {
        // The same menu is used for rising counts, so the rule must also undo itself: what was
        // hidden and disabled for one node has to return for two.
        plexora::ui::applyAlignMenuRule(menu, c.count);
        EXPECT_EQ(align->menuAction()->isVisible(), c.align) << c.count;
        EXPECT_EQ(align->menuAction()->isEnabled(), c.align) << c.count;
        EXPECT_EQ(left->isEnabled(), c.align) << c.count;
        EXPECT_EQ(lowerCase->isEnabled(), c.align) << c.count;
        EXPECT_EQ(distribute->isEnabled(), c.distribute) << c.count;
        // Inside the submenu only the enabled state changes. The entries stay visible at each
        // count, and the separator is not touched even then.
        EXPECT_TRUE(left->isVisible() && distribute->isVisible() && separator->isVisible());
        EXPECT_TRUE(separator->isEnabled());
        EXPECT_TRUE(notAlign->menuAction()->isVisible() && notAlign->menuAction()->isEnabled());
        EXPECT_TRUE(plainAlign->isVisible() && plainAlign->isEnabled());
    }
}

TEST_F(CanvasTest, CanvasMenuFollowsTheSelectionAtEachPromptAndIgnoresBackdrops)
{
    QMenu* menu = graph->get_context_menu("graph")->qmenu();
    QAction* align = nullptr;
    // The ampersand marks the keyboard shortcut, so it is removed from a copy of the text before
    // comparing.
    for (QAction* action : menu->actions())
        if (action->menu() && action->text().remove('&') == "Align")
            align = action;
    ASSERT_NE(align, nullptr) << "the menu definition file has an Align submenu";
    QAction* distribute = nullptr;
    for (QAction* action : align->menu()->actions())
        if (action->text().remove('&').startsWith("Distribute"))
            distribute = action;
    ASSERT_NE(distribute, nullptr);
    EXPECT_FALSE(align->isVisible()) << "nothing is selected when the window is built";

    BaseNode* a = graph->create_node(StatusNode::nodeType().type(), "A", false, QPointF(0, 0));
    BaseNode* b = graph->create_node(StatusNode::nodeType().type(), "B", false, QPointF(300, 0));
    BaseNode* c = graph->create_node(StatusNode::nodeType().type(), "C", false, QPointF(600, 0));
    BaseNode* frame = graph->create_node(nodegraph::BackdropNode::nodeType().type(), "Frame", false, QPointF(0, 300));
    // Three items are selected but the backdrop is not counted. The rule sees two nodes, which is
    // enough for Align and too few for distribution.
    graph->setSelection({a, b, frame});
    graph->context_menu_prompt.send(graph->get_context_menu("graph"), nullptr);
    EXPECT_TRUE(align->isVisible() && align->isEnabled());
    EXPECT_FALSE(distribute->isEnabled());

    graph->setSelection({a, b, c});
    EXPECT_FALSE(distribute->isEnabled()) << "the rule waits for the next prompt";
    // Sending the prompt is what applies the rule again; with three real nodes distribution is now
    // enabled. It works the same with a node under the menu as with none.
    graph->context_menu_prompt.send(graph->get_context_menu("graph"), a);
    EXPECT_TRUE(distribute->isEnabled());
}

// --- upstream influence -----------------------------------------------------------------------

class InfluenceTest : public CanvasTest {
protected:
    // Builds the chain on top of the canvas fixture. The fourth node stays unconnected, to show
    // that the highlight follows connections and does not spread over the whole graph.
    void SetUp() override
    {
        CanvasTest::SetUp();
        for (const char* name : {"A", "B", "C", "D"})
            nodes.push_back(graph->create_node(StatusNode::nodeType().type(), name, false));
        link(nodes[0], nodes[1]);
        link(nodes[1], nodes[2]);
    }
    static void link(BaseNode* from, BaseNode* to) { from->get_output("out")->connect_to(to->get_input("in")); }
    static bool marked(BaseNode* node) { return node->view()->influenceHighlight(); }
    std::vector<BaseNode*> nodes; // A -> B -> C, and D alone
};

TEST_F(InfluenceTest, DoubleClickShowsThePropertiesAndMarksEveryUpstreamNode)
{
    auto [a, b, c, d] = std::tie(nodes[0], nodes[1], nodes[2], nodes[3]);
    ASSERT_FALSE(window->propertiesDock()->isVisible());
    // Sending the signal directly does not select anything, unlike a real double-click. The origin
    // is selected first because the highlight ends when its origin is not part of the selection.
    graph->setSelection({c});
    graph->node_double_clicked.send(c);
    EXPECT_TRUE(window->propertiesDock()->isVisible());
    EXPECT_EQ(window->influence().originId(), c->id());
    // The list runs from the nearest node outwards, so the direct source B comes before A. The
    // origin itself is neither listed nor marked.
    EXPECT_EQ(window->influence().nodes(), (std::vector<BaseNode*>{b, a}));
    EXPECT_TRUE(marked(a) && marked(b));
    EXPECT_FALSE(marked(c) || marked(d));

    // Another origin replaces the highlight; one without inputs records an empty list.
    graph->setSelection({d});
    graph->node_double_clicked.send(d);
    EXPECT_EQ(window->influence().originId(), d->id());
    EXPECT_TRUE(window->influence().nodes().empty());
    EXPECT_FALSE(marked(a) || marked(b));

    // No node only ends the highlight.
    graph->setSelection({c});
    graph->node_double_clicked.send(c);
    window->influence().highlight(nullptr);
    EXPECT_EQ(window->influence().originId(), std::nullopt);
    EXPECT_FALSE(marked(a) || marked(b));
}

TEST_F(InfluenceTest, HighlightLastsWhileTheOriginStaysSelected)
{
    auto [a, b, c, d] = std::tie(nodes[0], nodes[1], nodes[2], nodes[3]);
    graph->setSelection({c});
    graph->node_double_clicked.send(c);
    // Adding a node to the selection keeps the origin in it, so the highlight stays. Selecting D
    // alone below removes the origin and ends it.
    graph->setSelection({c, d});
    EXPECT_EQ(window->influence().originId(), c->id());
    EXPECT_TRUE(marked(a) && marked(b));
    graph->setSelection({d});
    EXPECT_EQ(window->influence().originId(), std::nullopt);
    EXPECT_FALSE(marked(a) || marked(b));
}

TEST_F(InfluenceTest, DeletingAnUpstreamNodeDropsOnlyItAndDeletingTheOriginEndsTheHighlight)
{
    auto [a, b, c, d] = std::tie(nodes[0], nodes[1], nodes[2], nodes[3]);
    graph->setSelection({c});
    graph->node_double_clicked.send(c);
    graph->delete_node(b);
    // A stays listed and marked although deleting B cut its path to the origin: the list is only
    // pruned, not computed again.
    EXPECT_EQ(window->influence().nodes(), (std::vector<BaseNode*>{a}));
    EXPECT_TRUE(marked(a));
    graph->delete_node(c);
    EXPECT_EQ(window->influence().originId(), std::nullopt);
    EXPECT_TRUE(window->influence().nodes().empty());
    EXPECT_FALSE(marked(a));
}

// --- starter graph ----------------------------------------------------------------------------

TEST_F(CanvasTest, StarterGraphAddsTwoUnconnectedVariablesLaidOutAndUnselected)
{
    // Created selected and far away, so the checks below can tell that the selection was cleared
    // and that the layout moved nodes which existed before.
    BaseNode* earlier = graph->create_node(StatusNode::nodeType().type(), "Earlier", true, QPointF(9000, 9000));
    window->setupInitalPlexo();
    const std::vector<BaseNode*>& all = graph->all_nodes();
    ASSERT_EQ(all.size(), 3u);
    // The older node holds index 0, so the index of each added variable is also the number in its
    // name: index 1 is "Variable 1".
    for (int i : {1, 2}) {
        EXPECT_EQ(all[i]->type_(), "basic.variable.VAR");
        EXPECT_EQ(all[i]->name(), QString("Variable %1").arg(i));
        for (nodegraph::Port* port : all[i]->input_ports())
            EXPECT_TRUE(port->connected_ports().empty());
        for (nodegraph::Port* port : all[i]->output_ports())
            EXPECT_TRUE(port->connected_ports().empty());
    }
    EXPECT_NE(all[1]->pos(), all[2]->pos());
    EXPECT_NE(earlier->pos(), QPointF(9000, 9000)) << "the layout places every node";
    EXPECT_TRUE(graph->selected_nodes().empty());
    // The visible part of the scene, taken from the viewport's corners. Every node must lie wholly
    // inside it, including the one that started far away.
    const QRectF shown = viewer->mapToScene(viewer->viewport()->rect()).boundingRect();
    for (BaseNode* node : all)
        EXPECT_TRUE(shown.contains(node->view()->sceneBoundingRect())) << node->name().toStdString();
}

} // namespace
} // namespace window_test
