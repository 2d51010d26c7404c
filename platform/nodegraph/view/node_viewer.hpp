#pragma once
// NodeViewer: the canvas view of a graph, a plain QGraphicsView over a NodeScene.
//
// What it does by itself (the framework's own input handling):
// - left press on empty canvas: rubber-band selection (Shift adds to, Ctrl removes from the
//   selection before the press); left press on a node selects and drags it;
// - left press on a port: a live connection follows the mouse and connects on release over a
//   compatible port; a single-connection port that is already connected hands its pipe over to
//   the drag: released over another port of the same kind, the pipe's end moves there; released
//   on empty canvas, the pipe is removed; released where it started, it stays;
// - left press on a pipe: the end nearest the press is taken off and follows the mouse
//   (`detach_pipe_end`): released over another port it connects there, on empty canvas the pipe
//   is removed; with Shift the pipe stays and the drag makes a second one; a click (no drag)
//   leaves the pipe and selects it;
// - Shift + left click on a node toggles it in or out of the selection, Ctrl + left click takes
//   it out; the rest of the selection stays;
// - middle drag or Alt + left drag pans; the wheel zooms at the cursor;
// - Alt + Shift + left drag slices the pipes it crosses (when `pipe_slicing` is on);
// - right click asks for the context menu.
// Every such handler runs through a class-wide hook slot (`hooks()`; focus-out also through a
// per-viewer slot), so an adaptation can replace the input mapping and still delegate to these
// defaults (`default*`) and to Qt's own handling (`qt*`).
//
// The viewer never edits the model: finished gestures are reported through its signals
// (connection_changed, moved_nodes, connection_sliced, node_selection_changed, ...) and the
// graph records them as undoable edits, which come back to the items.
//
// Zoom: `get_zoom` is the scale relative to the default, 0.0 at 1:1, negative zoomed out,
// limited to [ZOOM_MIN, ZOOM_MAX].

#include <QGraphicsView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRubberBand>
#include <QSet>
#include <QStringList>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "nodegraph/hook_slot.hpp"
#include "nodegraph/view/abstract_node_item.hpp"
#include "nodegraph/view/ordered_ids.hpp"
#include "nodegraph/view/port_item.hpp"

class QElapsedTimer;
class QGraphicsSceneMouseEvent;
class QGraphicsTextItem;

namespace nodegraph {

class LivePipeItem;
class NodeBaseWidget;
class NodeItem;
class NodeScene;
class PipeItem;
struct PipeLook;
class SlicerPipeItem;

/// A pipe's ends as (first port, second port); connection_changed uses (start, target).
using PortItemPair = QPair<PortItem*, PortItem*>;
/// A node item and its position before a drag.
using NodePosition = QPair<AbstractNodeItem*, QPointF>;

/// The rubber band with the framework's "band in progress" flag.
class ViewerRubberBand : public QRubberBand {
public:
    using QRubberBand::QRubberBand;
    bool isActive = false;
};

class NodeViewer : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr double ZOOM_MIN = -0.95;
    static constexpr double ZOOM_MAX = 2.0;

    /// Kinds for `itemsNear`.
    enum ItemKind { NodeKind = 0x1, PortKind = 0x2, PipeKind = 0x4, AnyKind = 0xff };

    struct Hooks {
        HookSlot<void(NodeViewer&, QMouseEvent*)> mousePressEvent;
        HookSlot<void(NodeViewer&, QMouseEvent*)> mouseMoveEvent;
        HookSlot<void(NodeViewer&, QMouseEvent*)> mouseReleaseEvent;
        HookSlot<void(NodeViewer&, QGraphicsSceneMouseEvent*)> sceneMousePressEvent;
        HookSlot<void(NodeViewer&, QGraphicsSceneMouseEvent*)> sceneMouseReleaseEvent;
        HookSlot<void(NodeViewer&, QKeyEvent*)> keyPressEvent;
        HookSlot<void(NodeViewer&, QResizeEvent*)> resizeEvent;
        HookSlot<void(NodeViewer&)> useOpenGL;
        HookSlot<void(NodeViewer&, QFocusEvent*)> focusOutEvent;
    };
    static Hooks& hooks();

    explicit NodeViewer(QWidget* parent = nullptr);
    ~NodeViewer() override;

    NodeScene* nodeScene() const { return m_scene; }

    // --- nodes ----------------------------------------------------------------------------
    /// Shows a node item at `pos` (top-left, scene coordinates). The item stays owned by its node.
    void add_node(AbstractNodeItem* item, const QPointF& pos);
    /// Grows the scene's rectangle, and the view's with it, until it holds `area` (a node's, as
    /// it is added or moved), so that panning reaches every node: twice as far on every side at
    /// each step, so it grows seldom (its item index is made again).
    void keepInScene(const QRectF& area);
    /// Takes the item out of the scene and removes its pipes.
    void remove_node(AbstractNodeItem* item);
    /// While held (holds nest), the scene keeps a tree index, which takes items out at a cost
    /// that does not grow with the scene (the list index moves every item after the one it
    /// drops); the view picks its index again when the last hold ends. Clearing the graph holds
    /// it.
    void holdTreeIndex(bool hold);
    /// While held (holds nest), changes of the scene's selection are not reported one by one
    /// (node_selection_changed); the change they made together is reported when the last hold
    /// ends. Each report compares every node's selection with the last one: many nodes or
    /// selected pipes leaving one by one would each cost that.
    void holdSelectionReports(bool hold);
    /// Node items in the order they were added.
    const QList<AbstractNodeItem*>& all_nodes() const { return m_nodes; }
    QList<AbstractNodeItem*> selected_nodes() const;
    QList<PipeItem*> selected_pipes() const;
    /// (selected nodes, selected pipes), both in a stable order.
    std::pair<QList<AbstractNodeItem*>, QList<PipeItem*>> selected_items() const;
    void clear_selection();
    void select_all();
    void invert_selection();
    /// Selects or deselects a node item without reporting it (the model already knows: it is
    /// the one asking), so the report of the next user change holds only that change.
    void setSelectedSilently(AbstractNodeItem* item, bool selected);
    /// Items within a w x h area centred on `scenePos`, topmost first, of the given kinds.
    QList<QGraphicsItem*> itemsNear(const QPointF& scenePos, int kinds = AnyKind, double width = 20,
                                    double height = 20) const;
    /// Stacks `node` right under `sibling` (QGraphicsItem::stackBefore), keeping the view's record
    /// of the order Qt stacks its nodes in (AbstractNodeItem::stackOrder), which far-out frames
    /// draw them in.
    void stackNodeBefore(AbstractNodeItem* node, AbstractNodeItem* sibling);
    /// Where a new node may go: near the centre of the view, clear of the last node added.
    QPointF freePosition() const;

    // --- zoom and pan ---------------------------------------------------------------------
    double get_zoom() const;
    void set_zoom(double zoom);
    void reset_zoom();
    void zoom_in() { setViewerZoom(0.1, 0.0, std::nullopt); }
    void zoom_out() { setViewerZoom(-0.1, 0.0, std::nullopt); }
    void fit_to_selection();
    /// Zooms by one step (+ in, - out) scaled by `sensitivity` (0: none), keeping the scene
    /// point under `pos` (view coordinates; the view centre when absent) in place.
    void setViewerZoom(double step, double sensitivity, std::optional<QPoint> pos);
    /// Moves the shown area by a scene distance.
    void setViewerPan(double dx, double dy);
    /// The shown scene rectangle (the framework's `_scene_range`) and showing a new one.
    QRectF sceneRange() const;
    void setSceneRange(const QRectF& range) { m_sceneRange = range; }
    void updateScene();
    /// Size of the view at its last resize to at least 2 x 2 pixels.
    QSize lastSize() const { return m_lastSize; }
    void setLastSize(const QSize& size) { m_lastSize = size; }

    // --- look ----------------------------------------------------------------------------
    void set_grid_mode(int mode);
    void set_background_color(int r, int g, int b);
    void set_grid_color(int r, int g, int b);
    int pipe_style() const { return m_pipeStyle; }
    void set_pipe_style(int style);
    int layout_direction() const { return m_layoutDirection; }
    void set_layout_direction(int direction);
    /// Turns the viewport into an OpenGL one where supported (through the hook).
    void use_OpenGL();
    /// A node left its low-detail drawing: the next frame drawn further out than the last one
    /// looks at every node's drawing mode again (see chooseDrawingModes).
    void forgetDrawingModes() { m_modesCheckedScale = std::numeric_limits<double>::infinity(); }
    /// Far out, the pipes are drawn with the background, one after the other in the order Qt
    /// stacks them, instead of each as an item of its own (see choosePipeDrawing); whether they
    /// are now.
    bool pipesDrawnBehind() const { return m_pipesBehind; }
    /// Draws the pipes drawn with the background that meet `rect` (scene coordinates), as each
    /// would draw itself; NodeScene::drawBackground calls it last.
    void drawPipesBehind(QPainter* painter, const QRectF& rect);
    /// Whether the view painted the last frame itself (see far_out_frame.cpp).
    bool lastFrameFarOut() const { return m_lastFrameFarOut; }
    /// A pipe entered the scene: far out it is drawn with the others.
    void pipeAdded(PipeItem* pipe);
    /// A pipe drawn with the background leaves it.
    void pipeRemoved() { m_pipesBehindSorted = false; }
    /// A pipe drawn with the background changed its look, place or visibility.
    void pipeChanged() { m_pipesBehindLooksKept = false; }

    // --- dialogs (through the replaceable dialog provider) ---------------------------------
    void message_dialog(const QString& text, const QString& title = QStringLiteral("Message"));
    bool question_dialog(const QString& text, const QString& title = QStringLiteral("Question"));

    // --- input state (read and written by the input handlers and their replacements) -------
    bool LMB_state = false;
    bool RMB_state = false;
    bool MMB_state = false;
    bool ALT_state = false;
    bool CTRL_state = false;
    bool SHIFT_state = false;
    bool COLLIDING_state = false;
    /// Whether Alt + Shift + left drag slices pipes, and whether a dragged node highlights the
    /// pipe under it.
    bool pipe_slicing = true;
    bool pipe_collision = false;
    QPoint originPos;
    QPoint previousPos;
    QList<AbstractNodeItem*> prevSelectionNodes;
    QList<PipeItem*> prevSelectionPipes;
    /// Positions of the nodes a gesture may move, recorded at its start (in record order).
    QList<NodePosition> nodePositions;
    /// Records `item` at `pos`, replacing an earlier record of the same item.
    void recordNodePosition(AbstractNodeItem* item, const QPointF& pos);
    PortItem* startPort = nullptr;
    PortItem* detachedPort = nullptr;

    ViewerRubberBand* rubberBand() const { return m_rubberBand; }
    SlicerPipeItem* slicerPipe() const { return m_slicer; }
    LivePipeItem* livePipe() const { return m_livePipe; }
    /// The modifier hint drawn by the cursor; hidden again when a modifier key is released and
    /// on focus loss.
    QGraphicsTextItem* cursorText() const { return m_cursorText; }

    /// Sets the modifier states from `modifiers`.
    void syncModifiers(Qt::KeyboardModifiers modifiers);
    /// Resets button and modifier latches (after focus loss, they may be stale).
    void clear_key_state();

    // --- live connection --------------------------------------------------------------------
    /// Starts dragging a new pipe from `port`.
    void start_live_connection(PortItem* port);
    /// Ends the drag at the event's position: connects, reconnects or drops; no-op when idle.
    void apply_live_connection(QGraphicsSceneMouseEvent* event);
    void apply_live_connection(const QPointF& scenePos);
    /// Moves the live pipe's loose end (no-op when idle).
    void updateLiveConnection(const QPointF& scenePos);
    /// Stops the drag without any change.
    void end_live_connection();
    /// Takes the end of `pipe` nearest `scenePos` off and drags it: a live connection from the
    /// pipe's far port, with the near port as `detachedPort`. With Shift held the pipe stays and
    /// the drag adds a connection; otherwise the pipe is removed from the view (the release
    /// reports the change). False, with nothing done, when the far port is locked.
    bool detach_pipe_end(PipeItem* pipe, const QPointF& scenePos);

    // --- handlers through the hooks ---------------------------------------------------------
    void sceneMousePressEvent(QGraphicsSceneMouseEvent* event);
    void sceneMouseReleaseEvent(QGraphicsSceneMouseEvent* event);
    /// The per-viewer focus-out slot; its default calls `hooks().focusOutEvent`.
    HookSlot<void(NodeViewer&, QFocusEvent*)>& focusOutHook() { return m_focusOutHook; }

    // The framework's own handlers, for replacements that delegate.
    static void defaultMousePressEvent(NodeViewer& viewer, QMouseEvent* event);
    static void defaultMouseMoveEvent(NodeViewer& viewer, QMouseEvent* event);
    static void defaultMouseReleaseEvent(NodeViewer& viewer, QMouseEvent* event);
    static void defaultSceneMousePressEvent(NodeViewer& viewer, QGraphicsSceneMouseEvent* event);
    static void defaultSceneMouseReleaseEvent(NodeViewer& viewer, QGraphicsSceneMouseEvent* event);
    static void defaultKeyPressEvent(NodeViewer& viewer, QKeyEvent* event);
    static void defaultResizeEvent(NodeViewer& viewer, QResizeEvent* event);
    static void defaultUseOpenGL(NodeViewer& viewer);
    static void defaultFocusOutEvent(NodeViewer& viewer, QFocusEvent* event);

    // Qt's own QGraphicsView handling.
    void qtMousePressEvent(QMouseEvent* event) { QGraphicsView::mousePressEvent(event); }
    void qtMouseMoveEvent(QMouseEvent* event) { QGraphicsView::mouseMoveEvent(event); }
    void qtMouseReleaseEvent(QMouseEvent* event) { QGraphicsView::mouseReleaseEvent(event); }
    void qtKeyPressEvent(QKeyEvent* event) { QGraphicsView::keyPressEvent(event); }
    void qtResizeEvent(QResizeEvent* event) { QGraphicsView::resizeEvent(event); }
    void qtFocusOutEvent(QFocusEvent* event) { QGraphicsView::focusOutEvent(event); }
    void qtSceneMousePressEvent(QGraphicsSceneMouseEvent* event);

    /// Gesture state of the framework's own handlers.
    bool panning() const { return m_panning; }
    void setPanning(bool panning) { m_panning = panning; }

Q_SIGNALS:
    void node_selected(const QString& id);
    void node_selection_changed(const QStringList& selectedIds, const QStringList& deselectedIds);
    void node_double_clicked(const QString& id);
    /// A live drag ended: pipes to remove and pipes to make, each (start, target).
    void connection_changed(const QList<nodegraph::PortItemPair>& disconnected,
                            const QList<nodegraph::PortItemPair>& connected);
    /// Nodes were dragged: each with its position before the drag (it is at the new one).
    void moved_nodes(const QList<nodegraph::NodePosition>& previous);
    /// The slicer crossed these pipes, each (output, input).
    void connection_sliced(const QList<nodegraph::PortItemPair>& pipes);
    /// A right click asks for the canvas menu; `node` is the node under the cursor or null.
    void context_menu_requested(const QPoint& globalPos, nodegraph::AbstractNodeItem* node);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void setupViewport(QWidget* widget) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static void markViewportOpaque(QWidget* widget);
    /// Picks the scene's item index for what the view shows (see node_viewer.cpp).
    void chooseItemIndex();
    /// Gives the scene a tree index again (see chooseItemIndex).
    void useTreeIndex();
    /// Sets the tree's depth for the count of nodes (see node_viewer.cpp), if it is due.
    void fitTreeDepth();
    /// Lets every node pick its drawing mode for the view's scale, shown or not.
    void chooseDrawingModes();
    /// Has every node in its full look pick its drawing mode, and switch at once, as the long
    /// work under way ends (the nodes it adds are then drawn as they will stay from the first
    /// frame on, instead of a frame in their full look and then the switch of each).
    void chooseDrawingModesAsWorkEnds();
    /// Has the pipes drawn with the background far out, by themselves near (see node_viewer.cpp).
    void choosePipeDrawing();
    /// Paints a far-out frame itself (see far_out_frame.cpp); false, with nothing left drawn
    /// that Qt's painting of the frame would not cover, when the frame needs Qt's painting.
    bool paintFarOutFrame(QPaintEvent* event);
    /// Embeds the widgets waiting for their embedding that meet `exposed` (view coordinates) on
    /// nodes drawn in full, before a frame paints them, and has the widgets around the view
    /// tended once the frame is done (see widget_embedding.cpp).
    void embedWidgetsToBeDrawn(const QRect& exposed);
    /// Has tendWidgetsAroundView run on a coming turn of the event loop (once, however often asked).
    void queueTendingWidgets();
    /// Between frames: gives back the widgets well out of view and embeds those just beyond it,
    /// for a few milliseconds; asks for another turn if that was not enough.
    void tendWidgetsAroundView();
    /// Gives back the Qt widgets of drawn widgets that are well out of view (NodeBaseWidget::
    /// release), so a graph looked over part after part holds widgets for about one view; false
    /// when `spent` ran out of the turn's time first.
    bool releaseWidgetsOutOfView(const QElapsedTimer& spent);
    /// Embeds the waiting widgets just beyond the view, nearest first, so a pan finds them made;
    /// false when `spent` ran out of the turn's time first.
    bool embedWidgetsAhead(const QElapsedTimer& spent);
    /// The widgets in `area` (scene) waiting for their embedding; the embedded ones there are
    /// noted for releaseWidgetsOutOfView.
    QList<NodeBaseWidget*> waitingWidgetsIn(const QRectF& area);
    /// Embeds a waiting widget unless its node is (or is about to be) drawn small.
    void embedForDrawing(NodeBaseWidget* widget);
    /// Notes a drawn widget for releaseWidgetsOutOfView, if it is embedded and releasable.
    void keepTrackOf(NodeBaseWidget* widget);
    /// Lists the nodes in the order Qt stacks them, for far-out frames.
    void keepFarOutOrder();
    /// Whether every item in the scene is of a kind far-out frames paint (see far_out_frame.cpp);
    /// looks at the items again only when the scene holds others than at the last look.
    bool sceneHoldsOnlyFarOutKinds();
    void drawPipesBehind(bool behind);
    void onSceneSelectionChanged();
    void applyScale(double scale, const QPointF& anchorScene, const QPoint& anchorView);
    void scrollByPixels(const QPointF& delta);

    NodeScene* m_scene;
    ViewerRubberBand* m_rubberBand;
    SlicerPipeItem* m_slicer;
    LivePipeItem* m_livePipe;
    QGraphicsTextItem* m_cursorText;
    QList<AbstractNodeItem*> m_nodes;
    /// Ids selected at the last report, in report order, with those selected or deselected
    /// silently since.
    OrderedIds m_lastSelection;
    int m_silentSelection = 0;
    int m_selectionBatch = 0;
    HookSlot<void(NodeViewer&, QFocusEvent*)> m_focusOutHook;
    QPointF m_scrollCarry;
    QRectF m_sceneRange;
    /// Releasable widgets embedded where the view drew, by address, until released.
    QHash<const NodeBaseWidget*, QPointer<NodeBaseWidget>> m_drawnWidgets;
    /// Whether tendWidgetsAroundView is to run on a coming turn of the event loop.
    bool m_tendingQueued = false;
    /// The scene area shown when tendWidgetsAroundView last finished its work.
    QRectF m_widgetsTendedFor;
    /// What chooseItemIndex last looked at.
    QRectF m_indexCheckedRange;
    qsizetype m_indexCheckedNodes = 0;
    /// Depth of the scene's BSP tree for m_treeDepthNodes nodes (fitTreeDepth; 0: not set yet).
    int m_treeDepth = 0;
    qsizetype m_treeDepthNodes = 0;
    int m_treeIndexHolds = 0;
    /// The scale at which chooseDrawingModes last looked at every node.
    double m_modesCheckedScale = std::numeric_limits<double>::infinity();
    bool m_modesChosenAsWorkEnds = false;
    /// The pipes drawn with the background, in the order Qt stacks them while m_pipesBehindSorted,
    /// and their looks while m_pipesBehindLooksKept.
    std::vector<PipeItem*> m_pipesBehindOrder;
    std::vector<PipeLook> m_pipesBehindLooks;
    bool m_pipesBehind = false;
    bool m_pipesBehindSorted = false;
    bool m_pipesBehindLooksKept = false;
    /// Whether, at the last sorting of the pipes drawn with the background, every pipe was one.
    bool m_everyPipeBehind = false;
    /// The last stacking order given to a node (AbstractNodeItem::stackOrder).
    quint64 m_lastStackOrder = 0;
    /// The nodes in the order Qt stacks them while m_farOutOrderKept, if all are NodeItems.
    std::vector<NodeItem*> m_farOutOrder;
    bool m_farOutOrderKept = false;
    bool m_farOutOrderComplete = false;
    bool m_lastFrameFarOut = false;
    /// The scene's items at the last look of sceneHoldsOnlyFarOutKinds: their number and a
    /// fingerprint of their addresses; and whether any was of a kind far-out frames do not paint.
    struct ItemsSeen {
        qsizetype count = -1;
        std::size_t fingerprint = 0;
        bool operator==(const ItemsSeen&) const = default;
    };
    ItemsSeen m_itemsChecked;
    bool m_foreignItems = false;
    /// Backdrops in the view: pipes lie above them, so they are never drawn with the background.
    qsizetype m_backdrops = 0;
    QSize m_lastSize;
    int m_pipeStyle;
    int m_layoutDirection;
    bool m_panning = false;
    /// The node a left double-click landed on, announced (node_double_clicked) at the release.
    QString m_doubleClickedNode;
    /// The nodes a Shift or Ctrl click on a node selected, kept through Qt's own release (which
    /// would select the clicked node alone).
    std::optional<QList<AbstractNodeItem*>> m_clickSelection;
    /// The live connection was started by taking a pipe's end (detach_pipe_end).
    bool m_pipeTaken = false;
    /// Selects exactly `nodes` and `pipes` and reports the change once.
    void selectOnly(const QList<AbstractNodeItem*>& nodes, const QList<PipeItem*>& pipes);
    /// After Qt's own press with Shift or Ctrl on a node: Shift toggles that node, Ctrl takes it
    /// out, the rest of the selection before the press stays.
    void applyModifiedClick(AbstractNodeItem* clicked);
};

} // namespace nodegraph
