// The canvas as a user drives it, with real mouse and key events on the virtual X display: each
// table holds one kind of gesture (pointer presses and drags with each button and modifier, the
// wheel, pipe drags from ports, a slider's handle, an explorer row's double-click, the canvas
// shortcuts, the node search popup's keys, every menu entry by mouse and the toolbar menus by
// keys) and what the user then sees.

#include "dialog_answers.hpp"
#include "menu_path.hpp"
#include "shown_window_fixture.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <QUndoView>

#include <map>
#include <vector>

namespace window_test {
namespace {

// Closes popups from the top one down: closing the active popup makes the one beneath it active,
// so an open submenu goes before its parent menu, and with nothing open the loop does not run at
// all. A popup that refused to close would keep it running.
void closePopupsNow()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

/// What an entry does with all three nodes selected, changes unsaved and nothing on the clipboard:
/// the status bar afterwards (a pattern) and the answers to the dialogs it opens on the way.
struct EntryOutcome {
    // statusIs() matches this as a regular expression against the whole message, so literal
    // parentheses and dots that matter are escaped in the tables.
    const char* status;
    // Pairs of a dialog's kind and the answer to give it, handed to DialogAnswers in this order.
    // An entry with an empty list must open no dialog, since chooseEntry() also checks that
    // nothing unexpected came up.
    std::vector<std::pair<const char*, DialogAnswers::Answer>> answers;
};

class UserGestureTest : public ShownWindowTest {
protected:
    /// Three nodes in a fresh graph, the view unzoomed around the first two: A at (0, 0), B at
    /// (400, 0), C at (0, 400); `selected` of them selected.
    void freshGraph(const QString& selected = {})
    {
        // The pointers in `nodes` refer to the session being cleared, so the map is emptied with
        // it and refilled from the new nodes.
        graph->clear_session();
        nodes.clear();
        for (const auto& [name, where] : {std::pair{"A", QPointF(0, 0)}, {"B", QPointF(400, 0)}, {"C", QPointF(0, 400)}})
            nodes[QString::fromLatin1(name)] = addNode("basic.print.Print", where, QString::fromLatin1(name));
        // Cleared after the nodes are added, so that exactly the requested ones end up selected
        // whatever adding them left behind.
        graph->clear_selection();
        // Each character is one node's name: "AB" selects A and B. A letter without a node would
        // make operator[] insert a null pointer, which is then called through, so only A, B and C
        // may appear.
        for (const QChar name : selected)
            nodes[QString(name)]->set_selected(true);
        // The scale goes back to 1.0 before centring, so that tests can compare zoom() with 1.0
        // and viewport points fall at the same scale for each fresh graph.
        viewer->resetTransform();
        viewer->centerOn(QPointF(345, 130));
        pump(20);
    }
    QString selection() const
    {
        // The names come out in the map's order, so the result is "AB" even if B was selected
        // first, and expected values must be written alphabetically. The contains() check comes
        // before selected() because nodes that a cut, a delete or an undo took out of the graph
        // still have their entry in the map.
        QString names;
        for (const auto& [name, node] : nodes)
            if (graph->contains(node) && node->selected())
                names += name;
        return names;
    }
    // This scene point changes when the view pans, so comparing it before and after a gesture
    // tells whether the canvas moved.
    QPointF centreInScene() const { return viewer->mapToScene(viewer->viewport()->rect().center()); }
    // m11 is the horizontal scale factor of the view's transform: 1.0 unzoomed, greater when
    // zoomed in.
    double zoom() const { return viewer->transform().m11(); }

    /// Press, four moves and release, each carrying `modifiers`, as a held key gives them.
    void drag(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint from, QPoint to)
    {
        QWidget* port = viewer->viewport();
        QTest::mousePress(port, button, modifiers, from);
        // Multiplying before dividing keeps the steps even: from (100, 100) to (200, 140) the
        // moves go to (125, 110), (150, 120), (175, 130) and (200, 140). The last move is already
        // at the release point, and where `from` equals `to` the whole drag is a press and release
        // on the spot.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseEvent(QTest::MouseMove, port, button, modifiers, from + (to - from) * step / 4);
        QTest::mouseRelease(port, button, modifiers, to);
        pump(20);
    }
    /// The wheel turned `notches` (up: positive) over the viewport point `where`, through the X
    /// server.
    void wheel(QPoint where, int notches)
    {
        // xdotool moves the real pointer, which is placed in screen coordinates, not in those of
        // the viewport.
        const QPoint global = viewer->viewport()->mapToGlobal(where);
        // X reports the wheel as buttons, 4 for up and 5 for down, one click per notch: -4 notches
        // become four clicks of button 5.
        clickThroughX(global, notches > 0 ? 4 : 5, std::abs(notches));
        pump(100);
    }
    /// `count` clicks of X button `button` (4 and 5: the wheel) at the screen point `global`,
    /// sent through the X server with xdotool.
    static void clickThroughX(QPoint global, int button, int count)
    {
        QProcess xdotool;
        // One xdotool command does both steps in order, so the pointer has arrived before the
        // first click. The 60 ms between repeated clicks are short enough for two of them to count
        // as a double-click.
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                       QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                       QStringLiteral("--delay"), QStringLiteral("60"), QString::number(button)});
        // This wait blocks without running the event loop, so the clicks are handled only once the
        // caller pumps or waits. A failed ASSERT returns from this helper alone, and the calling
        // test goes on with the failure recorded.
        ASSERT_TRUE(xdotool.waitForFinished(10000));
    }

    /// Whether the status bar shows what `pattern` matches.
    bool statusIs(const char* pattern) const
    {
        // The anchors around the group demand that the whole message matches: "Zoom level: \\d+%"
        // accepts "Zoom level: 120%" but not the same words with more text after them.
        return QRegularExpression(QStringLiteral("^(%1)$").arg(QString::fromLatin1(pattern))).match(status()).hasMatch();
    }
    /// Chooses a menu entry by `choose`, which returns once its menu has closed and whether it
    /// chose the entry, and checks the dialogs it asked on the way and the status bar afterwards.
    void chooseEntry(const EntryOutcome& outcome, const std::function<bool()>& choose)
    {
        // Emptied for each entry, because an earlier Copy or Cut would otherwise give Paste
        // something to paste, where the table expects "Nothing to paste".
        QGuiApplication::clipboard()->clear();
        // Without this, a message left by the previous entry could satisfy the pattern although
        // the new entry did nothing.
        window->statusBar()->clearMessage();
        // The answers are in place before `choose` runs, since a dialog may open, and hold up the
        // caller in its own loop, while the entry is still being chosen.
        DialogAnswers answers;
        for (const auto& [kind, answer] : outcome.answers)
            answers.expect(kind, answer);
        // The checks from here on are EXPECTs, so a failing entry still reaches the cleanup at the
        // end and does not spoil the ones after it.
        EXPECT_TRUE(choose());
        waitFor([&] { return answers.done(); }, 3000);
        pump(20);
        EXPECT_TRUE(answers.done()) << answers.answered.join(", ").toStdString();
        EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(", ").toStdString();
        EXPECT_TRUE(statusIs(outcome.status)) << status().toStdString();
        // A popup or an undo history window left open could take the mouse and key events meant
        // for the next entry.
        closePopupsNow();
        if (graph->undo_view())
            graph->undo_view()->close();
    }

    // Holds just the three nodes of freshGraph(). Nodes that a test or a gesture adds on top, such
    // as a pipe's source or a duplicate, are not entered here, so selection() does not report
    // them.
    std::map<QString, nodegraph::BaseNode*> nodes;
};

// --- pointer gestures --------------------------------------------------------------------------

enum class Spot { EmptyBelow, TitleA, InsideA, InsideB };

struct PointerCase {
    const char* name;
    const char* selectedBefore;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    // Spots are named instead of given as points because their viewport positions can only be
    // worked out once freshGraph() has placed the nodes and the view.
    Spot from;
    Spot to;
    const char* selectedAfter;
    // Checked both ways: false requires that A stays exactly where it was.
    bool aMoves;
    // Whether the scene point in the middle of the view changes. As with `aMoves`, false is a
    // requirement too.
    bool pans;
};

TEST_F(UserGestureTest, EachButtonAndModifierDoesWhatTheCanvasPromises)
{
    const auto alt = Qt::AltModifier;
    // The same path means different things by button: a left drag from the empty spot to A pans, a
    // middle one draws a selection band. The band to B's centre selects A as well, because it
    // starts left of A, at x = -40, and stretches past it to B at x = 400.
    const PointerCase cases[] = {
        {"left drag on the empty canvas pans and clears the selection", "A", Qt::LeftButton, {}, Spot::EmptyBelow,
         Spot::InsideA, "", false, true},
        {"left drag on a title moves the node", "", Qt::LeftButton, {}, Spot::TitleA, Spot::EmptyBelow, "A", true, false},
        {"middle drag on a title moves the node", "", Qt::MiddleButton, {}, Spot::TitleA, Spot::EmptyBelow, "A", true,
         false},
        {"Alt+left drag on a title moves the node", "", Qt::LeftButton, alt, Spot::TitleA, Spot::EmptyBelow, "A", true,
         false},
        {"middle band from the empty canvas into A selects A", "B", Qt::MiddleButton, {}, Spot::EmptyBelow,
         Spot::InsideA, "A", false, false},
        {"Alt+left band into A and B selects both", "", Qt::LeftButton, alt, Spot::EmptyBelow, Spot::InsideB, "AB",
         false, false},
        {"Shift+middle band into A adds A", "B", Qt::MiddleButton, Qt::ShiftModifier, Spot::EmptyBelow, Spot::InsideA,
         "AB", false, false},
        {"Ctrl+middle band into A takes A out", "AB", Qt::MiddleButton, Qt::ControlModifier, Spot::EmptyBelow,
         Spot::InsideA, "B", false, false},
        {"Ctrl+middle press on a selected title deselects it, nothing moves", "AB", Qt::MiddleButton,
         Qt::ControlModifier, Spot::TitleA, Spot::TitleA, "B", false, false},
        {"Shift+middle press on a title selects it too", "B", Qt::MiddleButton, Qt::ShiftModifier, Spot::TitleA,
         Spot::TitleA, "AB", false, false},
    };
    for (const PointerCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets new nodes and a reset view, so the result of one drag cannot leak into the
        // next and the rows can be reordered or extended freely.
        freshGraph(QString::fromLatin1(row.selectedBefore));
        // Worked out after freshGraph(), as the nodes and the view are new by then. The empty spot
        // (-40, 330) is left of A and C and 70 units above C's position, so a press there meets no
        // node.
        const std::map<Spot, QPoint> spots{
            {Spot::EmptyBelow, onViewport(QPointF(-40, 330))},
            {Spot::TitleA, titleOf(nodes["A"])},
            {Spot::InsideA, onViewport(nodes["A"]->view()->sceneBoundingRect().center())},
            {Spot::InsideB, onViewport(nodes["B"]->view()->sceneBoundingRect().center())},
        };
        const QPointF aBefore = nodes["A"]->view()->pos();
        const QPointF centre = centreInScene();
        drag(row.button, row.modifiers, spots.at(row.from), spots.at(row.to));
        EXPECT_EQ(selection(), QString::fromLatin1(row.selectedAfter));
        EXPECT_EQ(nodes["A"]->view()->pos() != aBefore, row.aMoves) << "A at " << nodes["A"]->view()->pos().x() << ","
                                                                   << nodes["A"]->view()->pos().y();
        // An exact comparison is enough, because a gesture that does not pan leaves the view
        // untouched and the centre then maps to the very same scene point.
        EXPECT_EQ(centreInScene() != centre, row.pans);
        EXPECT_DOUBLE_EQ(zoom(), 1.0);
        // B must stay put in every row, even in those where it is selected together with A.
        EXPECT_EQ(nodes["B"]->view()->pos(), QPointF(400, 0));
    }
}

TEST_F(UserGestureTest, TheWheelAndAltMiddleDragsZoomAroundThePointer)
{
    freshGraph();
    const QPoint over = onViewport(QPointF(345, 330));
    // Two notches up and then four down end two notches below the start, so the scale must first
    // rise above 1.0 and then fall under it, which checks both directions with one point.
    wheel(over, 2);
    const double in = zoom();
    EXPECT_GT(in, 1.0);
    wheel(over, -4);
    EXPECT_LT(zoom(), in);
    EXPECT_LT(zoom(), 1.0);

    const double before = zoom();
    drag(Qt::MiddleButton, Qt::AltModifier, over, over + QPoint(120, 0));
    EXPECT_GT(zoom(), before) << "a drag to the right zooms in";
    // A middle drag without Alt+... selects or moves nodes, so an empty selection shows that this
    // one was taken as a zoom only.
    EXPECT_EQ(selection(), QString());
}

TEST_F(UserGestureTest, APipeDraggedFromAnOutputPortToAnInputConnectsThem)
{
    freshGraph();
    nodegraph::BaseNode* source = addNode("basic.variable.VAR", QPointF(-400, 0), QStringLiteral("source"));
    pump(20);
    nodegraph::Port* out = source->get_output(QStringLiteral("out"));
    nodegraph::Port* in = nodes["A"]->get_input(QStringLiteral("in"));
    // All four pointers are used below, so a missing port or port item ends the test here instead
    // of crashing it.
    ASSERT_TRUE(out && in && out->view() && in->view());
    const QPoint from = onViewport(out->view()->sceneBoundingRect().center());
    const QPoint to = onViewport(in->view()->sceneBoundingRect().center());
    drag(Qt::LeftButton, {}, from, to);
    // An ASSERT, because front() on an empty list would be undefined.
    ASSERT_EQ(in->connected_ports().size(), 1u);
    EXPECT_EQ(in->connected_ports().front(), out);
    // The press lands on the node as well as on its port, so an unmoved source shows that the drag
    // was taken as a pipe and not as a move of the node.
    EXPECT_EQ(source->view()->pos(), QPointF(-400, 0));
}

TEST_F(UserGestureTest, ASliderDraggedByItsHandleShowsItsValueInTheNode)
{
    freshGraph();
    nodegraph::BaseNode* node = addNode("basic.intslider.IntSlider", QPointF(-450, 0), QStringLiteral("slider"));
    // In view, as a user has a slider before dragging it, whatever size the window was left at.
    viewer->centerOn(node->view());
    pump(50);
    nodegraph::NodeBaseWidget* proxy = node->get_widget(QStringLiteral("range_slider"));
    ASSERT_NE(proxy, nullptr);
    // A node of a kind measured before embeds its widgets when the view draws them; a field
    // outside the view may wait for it.
    ASSERT_TRUE(waitFor([proxy] { return proxy->isEmbedded(); })) << "the slider is drawn";
    auto* slider = proxy->widget()->findChild<QSlider*>();
    // Finds the line edit inside the group box of the named node widget. The result of
    // get_widget() is used unchecked, so `name` must be one the node has.
    const auto field = [&](const char* name) {
        return node->get_widget(QString::fromLatin1(name))->groupBox()->findChild<QLineEdit*>();
    };
    ASSERT_TRUE(slider && field("start") && field("step") && field("current_value"));
    // Maps a point step by step outwards: from the slider to the widget embedded in the proxy,
    // from the proxy item to the scene, and from there to the viewport, where the mouse events are
    // sent.
    const auto onCanvas = [&](QPoint inSlider) {
        return onViewport(proxy->mapToScene(QPointF(slider->mapTo(proxy->widget(), inSlider))));
    };
    const QPoint handle = handleOf(slider);
    const int before = slider->value();
    // The target is three quarters along the slider at the handle's own height: x = 150 for a
    // width of 200. The handle has to start left of that for the value to grow.
    drag(Qt::LeftButton, {}, onCanvas(handle), onCanvas(QPoint(slider->width() * 3 / 4, handle.y())));
    EXPECT_GT(slider->value(), before);
    // The field shows start + position * step, not the slider's raw position: with start 10, step
    // 5 and position 3 it must read 25.
    EXPECT_EQ(field("current_value")->text().toInt(),
              field("start")->text().toInt() + slider->value() * field("step")->text().toInt());
    EXPECT_EQ(node->view()->pos(), QPointF(-450, 0)) << "the drag moves the handle, not the node";
}

TEST_F(UserGestureTest, ADoubleClickOnAnExplorerRowPlacesItsNodeInTheMiddleOfTheCanvas)
{
    freshGraph();
    QTreeWidget* tree = window->nodesTree();
    // The recursive flag is needed to find rows below the top level, where a plain search would
    // look no further than the roots.
    const QList<QTreeWidgetItem*> rows = tree->findItems(QStringLiteral("VAR"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(rows.isEmpty());
    // Scrolled first, because visualItemRect() gives the row's place in the viewport as it is
    // scrolled at that moment.
    tree->scrollToItem(rows.first());
    const QPoint row = tree->visualItemRect(rows.first()).center();
    const std::size_t before = graph->all_nodes().size();
    // Through the X server: its double-click is the one users make.
    clickThroughX(tree->viewport()->mapToGlobal(row), 1, 2);
    // The X clicks arrive only as the event loop runs, hence the wait. It must succeed before
    // back() is taken to be the new node.
    ASSERT_TRUE(waitFor([&] { return graph->all_nodes().size() == before + 1; }));
    nodegraph::BaseNode* added = graph->all_nodes().back();
    EXPECT_EQ(added->type_(), QStringLiteral("basic.variable.VAR"));
    EXPECT_TRUE(added->view()->sceneBoundingRect().contains(centreInScene())) << "the node lands at the middle of the canvas";
    // selection() knows only A, B and C, so this checks that none of them is selected, and the
    // next line that the new node is.
    EXPECT_EQ(selection(), QString()) << "the new node alone is selected";
    EXPECT_TRUE(added->selected());
}

// --- keys ---------------------------------------------------------------------------------------

struct ShortcutCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* status;    ///< the status bar afterwards, a pattern
    // An empty string demands that none of A, B and C is selected, while null skips the check, as
    // for undo and duplicate.
    const char* selection; ///< the selection afterwards, or null where it is not the point
    // Counted from the three nodes of freshGraph(): cutting two leaves 1, duplicating two makes 5,
    // and one undo takes back an added node and leaves 2.
    int nodes;             ///< the node count afterwards
    // Null, the default, also requires that no dialog was answered during the row.
    const char* box = nullptr; ///< the title of a message box shown meanwhile, closed with Return
};

TEST_F(UserGestureTest, EveryCanvasShortcutByItsKeys)
{
    const auto ctrl = Qt::ControlModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const auto alt = Qt::AltModifier;
    // Each row starts with A and B selected in a fresh graph, which is why inverting leaves C and
    // most messages count 2 nodes.
    const ShortcutCase cases[] = {
        {Qt::Key_A, ctrl, "Selected 3 node\\(s\\)", "ABC", 3},
        {Qt::Key_A, ctrlShift, "Selection cleared", "", 3},
        {Qt::Key_I, ctrl, "Selection inverted - 1 node\\(s\\) selected", "C", 3},
        {Qt::Key_D, {}, "Toggled disable on 2 node\\(s\\)", "AB", 3},
        {Qt::Key_D, ctrl, "Cleared connections on 2 node\\(s\\)", "AB", 3},
        {Qt::Key_X, ctrlShift, "Extracted 2 node\\(s\\)", "AB", 3},
        {Qt::Key_Equal, {}, "Zoom level: \\d+%", "AB", 3},
        {Qt::Key_Minus, {}, "Zoom level: \\d+%", "AB", 3},
        {Qt::Key_H, {}, "Zoom reset to default", "AB", 3},
        {Qt::Key_F, {}, "View fitted to selection", "AB", 3},
        {Qt::Key_L, {}, "Auto-layout complete \\(2 node\\(s\\)\\)", "AB", 3},
        {Qt::Key_1, alt, "Background grid disabled", "AB", 3},
        {Qt::Key_2, alt, "Background grid set to lines", "AB", 3},
        {Qt::Key_3, alt, "Background grid set to dots", "AB", 3},
        {Qt::Key_Z, ctrl, "Undone: .+", nullptr, 2},
        {Qt::Key_Z, ctrlShift, "Nothing to redo", "AB", 3},
        {Qt::Key_Y, ctrl, "Nothing to redo", "AB", 3},
        {Qt::Key_C, ctrl, "Copied 2 node\\(s\\) to clipboard", "AB", 3},
        {Qt::Key_X, ctrl, "Cut 2 node\\(s\\) to clipboard", "", 1},
        {Qt::Key_C, alt, "Duplicated 2 node\\(s\\)", nullptr, 5},
        {Qt::Key_Delete, {}, "Deleted 2 node\\(s\\) and 0 connection\\(s\\)", "", 1},
        {Qt::Key_Return, alt, "No group node selected", "AB", 3, "Expand Group Node"}, // the main keyboard's Enter
        {Qt::Key_Enter, alt | Qt::KeypadModifier, "No group node selected", "AB", 3, "Expand Group Node"},
    };
    for (const ShortcutCase& row : cases) {
        SCOPED_TRACE(QKeySequence(row.key | row.modifiers).toString().toStdString());
        freshGraph();
        focusCanvas(onViewport(QPointF(345, 330)));
        // Selected only after the canvas has the focus, so that whatever focusing does to the
        // selection cannot change the row's starting point.
        nodes["A"]->set_selected(true);
        nodes["B"]->set_selected(true);
        window->statusBar()->clearMessage();
        DialogAnswers answers;
        // Registered before the key press, because a modal box runs its own loop and press() would
        // not return until something closes it.
        if (row.box)
            answers.expect("QMessageBox", DialogAnswers::key(Qt::Key_Return));
        press(row.key, row.modifiers);
        pump(20);
        // Compares the whole list, so a missing box, a second one or one with another title fails
        // the row.
        EXPECT_EQ(answers.answered, row.box ? QStringList{QString::fromLatin1(row.box)} : QStringList());
        EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(", ").toStdString();
        EXPECT_TRUE(statusIs(row.status)) << status().toStdString();
        if (row.selection) {
            EXPECT_EQ(selection(), QString::fromLatin1(row.selection));
        }
        EXPECT_EQ(int(graph->all_nodes().size()), row.nodes);
    }
}

struct SearchCase {
    const char* name;
    std::vector<std::pair<const char*, DialogAnswers::Answer>> keys; ///< given in the popup
    const char* status;                                             ///< a pattern
    int added;
};

TEST_F(UserGestureTest, TheNodeSearchPopupTakesItsKeys)
{
    using A = DialogAnswers;
    // Turns a text and a list of keys into an answer that types the text into the popup and then
    // presses the keys in order. With no text given, only the keys are sent.
    const auto keys = [](std::initializer_list<Qt::Key> sequence, const QString& typed = {}) -> A::Answer {
        // The answer runs after the table is built: it keeps its own copy of the keys (a copied
        // initializer_list would still refer to the table's temporary array).
        return [sequence = std::vector<Qt::Key>(sequence), typed](QDialog& dialog) {
            // The keys go where a user's would, to the widget with the focus, and to the dialog
            // itself when nothing has it.
            QWidget* line = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
            QTest::keyClicks(line, typed);
            // The focus is looked up again for each key, since the key before it may have moved
            // it, as Down can from the search line to the rows.
            for (Qt::Key key : sequence)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, key);
        };
    };
    // In the last row, "Node search cancelled" with no node added shows that Return on no match
    // neither created anything nor closed the popup before Escape did.
    const SearchCase cases[] = {
        {"a name typed, then Return", {{"QDialog", keys({Qt::Key_Return}, QStringLiteral("VAR"))}}, "Added node: VAR \\(basic\\.variable\\)", 1},
        {"Down, Up and Return create the first row", {{"QDialog", keys({Qt::Key_Down, Qt::Key_Up, Qt::Key_Return})}},
         "Added node: .+", 1},
        {"Escape closes it", {{"QDialog", keys({Qt::Key_Escape})}}, "Node search cancelled", 0},
        {"Return on no match keeps it open, Escape then closes it",
         {{"QDialog", keys({Qt::Key_Return, Qt::Key_Escape}, QStringLiteral("zzzzqq"))}}, "Node search cancelled", 0},
    };
    for (const SearchCase& row : cases) {
        SCOPED_TRACE(row.name);
        freshGraph();
        focusCanvas(onViewport(QPointF(345, 330)));
        DialogAnswers answers;
        for (const auto& [kind, answer] : row.keys)
            answers.expect(kind, answer);
        const std::size_t before = graph->all_nodes().size();
        press(Qt::Key_Tab);
        pump(50);
        EXPECT_TRUE(answers.done());
        EXPECT_TRUE(answers.unexpected.isEmpty()) << answers.unexpected.join(", ").toStdString();
        EXPECT_TRUE(statusIs(row.status)) << status().toStdString();
        EXPECT_EQ(graph->all_nodes().size(), before + row.added);
        if (row.added) {
            // Both points are rounded to whole units, because the scene centre may be fractional:
            // (345.2, 130.4) and (345.4, 129.9) both become (345, 130).
            EXPECT_EQ(graph->all_nodes().back()->view()->pos().toPoint(), centreInScene().toPoint())
                << "a new node lands under the middle of the canvas";
        }
    }
}

// --- menus --------------------------------------------------------------------------------------

const std::map<QString, EntryOutcome>& entryOutcomes()
{
    using A = DialogAnswers;
    // Shared by the labels that lead to the same action in different menus. The question about
    // unsaved changes is answered with Cancel, so no session is opened and the graph stays as it
    // is.
    const EntryOutcome openCancelled{"Open session cancelled", {{"QMessageBox", A::click("Cancel")}}};
    const EntryOutcome saveCancelled{"Save session cancelled", {{"QFileDialog", A::key(Qt::Key_Escape)}}};
    // Built once and looked up by an entry's own label without its path, so entries with the same
    // label in different menus must have the same outcome. The counts of 3 rely on all three nodes
    // being selected beforehand.
    static const std::map<QString, EntryOutcome> outcomes{
        {"Open...", openCancelled},
        {"Open Session...", openCancelled},
        {"Import Session...", {"Import session cancelled", {{"QFileDialog", A::key(Qt::Key_Escape)}}}},
        {"Save...", saveCancelled},
        {"Save Session", saveCancelled},
        {"Save As...", saveCancelled},
        {"Save Session As...", saveCancelled},
        {"Clear Session...", {"Clear session cancelled", {{"QMessageBox", A::click("Cancel")}}}},
        {"Undo", {"Undone: .+", {}}},
        {"Redo", {"Nothing to redo", {}}},
        {"Search Nodes...", {"Node search cancelled", {{"QDialog", A::key(Qt::Key_Escape)}}}},
        {"Copy", {"Copied 3 node\\(s\\) to clipboard", {}}},
        {"Cut", {"Cut 3 node\\(s\\) to clipboard", {}}},
        {"Paste", {"Nothing to paste", {}}},
        {"Duplicate", {"Duplicated 3 node\\(s\\)", {}}},
        {"Delete", {"Deleted 3 node\\(s\\) and 0 connection\\(s\\)", {}}},
        {"Extract Nodes", {"Extracted 3 node\\(s\\)", {}}},
        {"Clear Connections", {"Cleared connections on 3 node\\(s\\)", {}}},
        {"Disable / Enable", {"Toggled disable on 3 node\\(s\\)", {}}},
        {"Expand Group Node", {"No group node selected", {{"QMessageBox", A::key(Qt::Key_Return)}}}},
        {"Select All", {"Selected 3 node\\(s\\)", {}}},
        {"Unselect All", {"Selection cleared", {}}},
        {"Invert Selection", {"Selection inverted - 0 node\\(s\\) selected", {}}},
        {"Clear Undo History...", {"Clear undo cancelled", {{"QMessageBox", A::click("No")}}}},
        {"Show Undo History", {"Undo history opened", {}}},
        {"Align Left", {"Aligned 3 node\\(s\\) .+", {}}},
        {"Align Center", {"Aligned 3 node\\(s\\) .+", {}}},
        {"Align Right", {"Aligned 3 node\\(s\\) .+", {}}},
        {"Align Top", {"Aligned 3 node\\(s\\) .+", {}}},
        {"Align Middle", {"Aligned 3 node\\(s\\) .+", {}}},
        {"Align Bottom", {"Aligned 3 node\\(s\\) .+", {}}},
        {"Distribute Horizontally", {"Distributed 3 node\\(s\\) horizontal.*", {}}},
        {"Distribute Vertically", {"Distributed 3 node\\(s\\) vertical.*", {}}},
        {"Zoom In", {"Zoom level: \\d+%", {}}},
        {"Zoom Out", {"Zoom level: \\d+%", {}}},
        {"Reset Zoom", {"Zoom reset to default", {}}},
        {"Fit to Selection", {"View fitted to selection", {}}},
        {"Curved", {"Pipe style set to curved", {}}},
        {"Straight", {"Pipe style set to straight", {}}},
        {"Angled", {"Pipe style set to angled", {}}},
        {"None", {"Background grid disabled", {}}},
        {"Dots", {"Background grid set to dots", {}}},
        {"Lines", {"Background grid set to lines", {}}},
        {"Layout Downstream", {"Auto-layout complete \\(3 node\\(s\\)\\)", {}}},
        {"Layout Upstream", {"Auto-layout complete \\(3 node\\(s\\)\\)", {}}},
        {"Horizontal Direction", {"Layout direction set to horizontal", {}}},
        {"Vertical Direction", {"Layout direction set to vertical", {}}},
        {"Preview Code...", {"Code preview closed", {{"QDialog", A::key(Qt::Key_Escape)}}}},
        {"Export Code...", {"Exporting graph to code...", {{"QFileDialog", A::key(Qt::Key_Escape)}}}},
        {"Import Code...", {"Importing code to graph...", {{"QFileDialog", A::key(Qt::Key_Escape)}}}},
    };
    return outcomes;
}

/// An entry as the user reads it: without the mnemonic's mark and the shortcut beside it.
/// Every path to an entry of `menu`, as shown labels.
void collectPaths(const QMenu* menu, QStringList prefix, std::vector<QStringList>& paths)
{
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // A fresh copy for each action keeps siblings from adding to one another's path.
        QStringList path = prefix;
        path << shownLabel(action);
        // A submenu contributes its entries, not itself: one holding Curved and Straight yields
        // two paths, both beginning with the submenu's label.
        if (action->menu())
            collectPaths(action->menu(), path, paths);
        else
            paths.push_back(path);
    }
}

TEST_F(UserGestureTest, EveryMenuEntryByTheMouse)
{
    freshGraph();
    struct Root {
        const char* name;
        QMenu* menu;
        std::function<void()> open;
    };
    QPushButton* graphButton = window->toolbarButtons()[0];
    QPushButton* editButton = window->toolbarButtons()[1];
    // A null menu marks the one whose entries can be read only while it is open. The two toolbar
    // menus are read without opening them.
    const Root roots[] = {
        {"Graph", window->graphMenu(), [&] { QTest::mouseClick(graphButton, Qt::LeftButton); }},
        {"Edit", window->editMenu(), [&] { QTest::mouseClick(editButton, Qt::LeftButton); }},
        {"canvas", nullptr, [&] { QTest::mouseClick(viewer->viewport(), Qt::RightButton, {}, QPoint(12, 12)); }},
    };
    for (const Root& root : roots) {
        std::vector<QStringList> paths;
        if (root.menu) {
            collectPaths(root.menu, {}, paths);
        } else {
            // The canvas menu exists while it is open: its entries are read from it then.
            QTimer::singleShot(0, [&] {
                // Scheduled before the menu is opened, because the menu's own loop can keep open()
                // from returning. The timer may fire before the popup is up, so it waits for one
                // first.
                waitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; });
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                    collectPaths(menu, {}, paths);
                // Closing the menu also ends its loop, which lets open() return.
                closePopupsNow();
            });
            root.open();
            // Gives the timer a chance to run if open() returned at once. The lambda refers to
            // `paths`, so it has to finish while that is still in scope.
            pump(50);
        }
        // Without this, a menu that could not be read would pass with nothing tested.
        ASSERT_FALSE(paths.empty()) << root.name;
        for (const QStringList& path : paths) {
            if (path.back() == QLatin1String("Quit"))
                continue; // quitting is a test of its own
            SCOPED_TRACE((QString::fromLatin1(root.name) + u'>' + path.join(u'>')).toStdString());
            const auto outcome = entryOutcomes().find(path.back());
            // A newly added menu entry stops the test here until it is given an outcome in the
            // table.
            ASSERT_NE(outcome, entryOutcomes().end()) << "no outcome for this entry";
            // Entries such as Cut, Delete and Clear Connections change the graph, so each one
            // starts from three new, selected nodes.
            freshGraph(QStringLiteral("ABC"));
            chooseEntry(outcome->second, [&] {
                // Qt's mouse events, sent from the menu's own loop.
                const MenuPath clicker(path, [](QMenu* menu, QPoint at) {
                    const QPoint where = menu->mapFromGlobal(at);
                    // The click is queued instead of sent from inside the callback, and tied to
                    // `menu`, so Qt drops it if the menu is destroyed first.
                    QTimer::singleShot(0, menu, [menu, where] {
                        // The pointer moves onto the entry before the click, so that the menu has
                        // it as the current one when the button goes down.
                        QTest::mouseMove(menu, where);
                        QTest::mouseClick(menu, Qt::LeftButton, {}, where);
                    });
                });
                root.open();
                // Waits for the whole path to be clicked and for the last popup to close. The
                // clicker lives only in this lambda, so the wait has to happen before returning.
                return waitFor([&] { return clicker.done() && !QApplication::activePopupWidget(); }, 3000);
            });
        }
    }
}

TEST_F(UserGestureTest, EveryToolbarMenuEntryByTheKeyboard)
{
    const std::tuple<Qt::Key, QMenu*, QPushButton*> menus[] = {
        {Qt::Key_G, window->graphMenu(), window->toolbarButtons()[0]},
        {Qt::Key_E, window->editMenu(), window->toolbarButtons()[1]},
    };
    for (const auto& [letter, menu, button] : menus) {
        // Counts entries from 1 and skips separators, as the Down key does. The first Down lands
        // on the first entry, so the third entry needs three.
        int row = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            ++row;
            SCOPED_TRACE(shownLabel(action).toStdString());
            const auto outcome = entryOutcomes().find(shownLabel(action));
            ASSERT_NE(outcome, entryOutcomes().end()) << "no outcome for this entry";
            freshGraph();
            focusCanvas(onViewport(QPointF(345, 330)));
            // The nodes are selected here and not through freshGraph(), so that it happens after
            // the canvas was given the focus.
            for (const QString& name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
                nodes[name]->set_selected(true);
            // `letter` and `button` are structured bindings, which lambdas before C++20 cannot
            // capture directly, hence the copies under the same names.
            chooseEntry(outcome->second, [&, letter = letter, button = button] {
                // Down once per entry from the top, then Return, as the menu runs its own loop.
                QTimer::singleShot(0, [row] {
                    // If no popup appears in time, no keys are sent, and the wait at the end of
                    // the outer lambda reports the failure.
                    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000))
                        return;
                    for (int i = 0; i < row; ++i)
                        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
                    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
                });
                // The spy is set up before the keys are pressed, so that a click emitted during
                // press() is counted too.
                QSignalSpy clicked(button, &QPushButton::clicked);
                press(letter, Qt::AltModifier);
                // A key-pressed button completes its click a moment after its menu closed and
                // takes no key before that.
                return waitFor([&] { return clicked.count() == 1 && !QApplication::activePopupWidget(); }, 3000);
            });
        }
    }
}

} // namespace
} // namespace window_test
