#pragma once
// NodeItem: the view of an ordinary node: a title band, input ports on one side and output ports on
// the other (each with a label), and embedded widgets stacked in the order they were added.
//
// Layout and painting run through class-wide hook slots (`hooks()`), so an adaptation can replace
// one step, keep the framework's own and delegate to it; the item's own calls always go through
// the slots. `draw_node` also has a per-item slot (`drawNodeHook()`), which by default calls the
// class-wide one. The framework's own behaviour is in node_item_layout.cpp (sizes and positions)
// and node_item_painter.cpp (painting, proxy mode).
//
// Proxy mode is the low-detail drawing used while the node is small on screen: the title, labels,
// widgets, icon, ports and badges are hidden (the item holding them is), any other child item of
// the node itself is made fully transparent, so none is drawn nor found under the mouse, and the
// body is drawn as a plain rectangle. Ports keep their place and stay shown (PortItem::isShown),
// so pipes still end at them. `auto_switch_mode` decides at the start of every paint, and never
// switches inside the paint: it queues the switch (`switchModeSoon`).

#include <QList>
#include <QPair>
#include <optional>

#include "nodegraph/hook_slot.hpp"
#include "nodegraph/view/abstract_node_item.hpp"

class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;

namespace nodegraph {

class NodeBaseWidget;
class NodeLineEdit;
class PortItem;

class NodeItem : public AbstractNodeItem {
    Q_OBJECT
public:
    using PortLabel = QPair<PortItem*, QGraphicsSimpleTextItem*>;
    using NamedWidget = QPair<QString, NodeBaseWidget*>;

    struct Hooks {
        HookSlot<void(NodeItem&, QPainter*, const QStyleOptionGraphicsItem*, QWidget*)> paint;
        /// The class-wide draw_node: size and place everything for the current layout direction.
        HookSlot<void(NodeItem&)> drawNode;
        HookSlot<void(NodeItem&)> drawNodeHorizontal;
        /// Body size below the title band in the horizontal layout: (width, height).
        HookSlot<QSizeF(NodeItem&)> calcSizeHorizontal;
        HookSlot<void(NodeItem&, double vOffset)> alignWidgetsHorizontal;
        HookSlot<void(NodeItem&, double vOffset)> alignWidgetsVertical;
        HookSlot<void(NodeItem&, bool proxy)> setProxyMode;
        HookSlot<void(NodeItem&)> autoSwitchMode;
        /// Setter of the raster icon shown at the left of the title.
        HookSlot<void(NodeItem&, const QString& path)> setIcon;
    };
    static Hooks& hooks();

    enum { Type = UserType + 11 };

    explicit NodeItem(const QString& name = QStringLiteral("node"), QGraphicsItem* parent = nullptr);
    ~NodeItem() override;

    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void set_name(const QString& name) override;
    void set_text_color(const Rgba& color) override;

    // --- ports -----------------------------------------------------------------------------
    PortItem* add_input(const QString& name, bool multiPort = false, bool displayName = true,
                        bool locked = false);
    PortItem* add_output(const QString& name, bool multiPort = true, bool displayName = true,
                         bool locked = false);
    /// Removes the port, its label and its pipes.
    void delete_input(PortItem* port);
    void delete_output(PortItem* port);
    const QList<PortItem*>& inputs() const { return m_inputs; }
    const QList<PortItem*>& outputs() const { return m_outputs; }
    /// Port -> label pairs in port order (the framework's `_input_items` / `_output_items`).
    const QList<PortLabel>& inputItems() const { return m_inputItems; }
    const QList<PortLabel>& outputItems() const { return m_outputItems; }
    QGraphicsSimpleTextItem* labelOf(const PortItem* port) const;

    // --- embedded widgets ------------------------------------------------------------------
    /// Adds `widget` below the others; the item takes ownership. A widget with the name of an
    /// existing one replaces it.
    void add_widget(NodeBaseWidget* widget);
    /// Widgets in stacking order (the framework's `_widgets`).
    const QList<NamedWidget>& widgets() const { return m_widgets; }
    NodeBaseWidget* get_widget(const QString& name) const;
    /// Takes the widget of that name off the node and out of the scene at once; it is deleted
    /// when control returns to the event loop (so a widget may remove itself from its own
    /// signal). False when the node has no such widget. Takes effect at the next draw_node.
    bool remove_widget(const QString& name);
    /// Restacks the widgets: the named ones first, in the given order, then the others in
    /// their present order. Unknown names are ignored; takes effect at the next draw_node.
    void set_widget_order(const QStringList& names);

    // --- layout ----------------------------------------------------------------------------
    /// Relayouts through the per-item slot; while the layout is held, only notes that one is due.
    void draw_node() override;
    /// Holds (true) or releases (false) the layout; holds nest. Releasing the last hold lays the
    /// item out once if a layout came due meanwhile. A node being built adds its ports and
    /// widgets one by one: held, it is laid out once instead of after every one of them.
    /// True when this call laid the item out.
    bool holdLayout(bool hold);
    bool layoutHeld() const { return m_layoutHolds > 0; }

    /// Starts the node's build: the layout is held, and widgets made meanwhile defer their
    /// embedding (see NodeBaseWidget).
    void beginBuild();
    /// Ends the build: each deferred widget takes the size measured for an identical widget
    /// (WidgetSizes), or is embedded now; the held layout is released (true when that laid the
    /// item out); single-line inputs embedded now are fitted to their text again in the look the
    /// layout gave them (NodeBaseWidget::fitToFrame); then, with `noteSizes`, the sizes of the
    /// widgets embedded here are noted for the next ones.
    bool endBuild(bool noteSizes = true);
    bool building() const { return m_building; }
    /// Measures again the widgets whose sizes were measured in a look no longer drawn (a theme or
    /// font changed since: NodeBaseWidget::measuredInAnotherLook) as the node's build measures
    /// them (endBuild): each takes the size an identical widget was measured at in the look drawn
    /// now, when a node built in it measured one, or is embedded and measured; the node is then
    /// laid out as a new node is when it joins the canvas. Sizes measured here are not noted, so
    /// a node built later measures as a freshly started program does.
    void measureAgain();
    /// Fits a single-line input again after its text changed (it is as wide as its text), as a
    /// node built with the new text fits it: it takes the size an identical input was measured
    /// or refitted at (WidgetSizes), or it is embedded and fitted to its frame; the node is laid
    /// out again. Nothing happens while the node is built.
    void refitWidget(NodeLineEdit& widget);
    /// The per-item draw_node slot; its default calls `hooks().drawNode`.
    HookSlot<void(NodeItem&)>& drawNodeHook() { return m_drawNodeHook; }
    /// LayoutDirectionEnum value.
    int layout_direction() const { return m_layoutDirection; }
    void set_layout_direction(int direction);

    /// Title text item (the framework's `_text_item`).
    QGraphicsSimpleTextItem* textItem() const { return m_textItem; }
    /// The item holding the title, the title icon and the port labels (at the node's origin, so
    /// their positions are the node's); the low-detail drawing hides it with them.
    QGraphicsItem* textsItem() const { return m_texts; }
    /// The item holding the embedded widgets (at the node's origin, above the ports); the
    /// low-detail drawing hides it with them.
    QGraphicsItem* widgetsItem() const { return m_widgetsItem; }
    /// The item holding the ports, textsItem and widgetsItem (the node's first child, at its
    /// origin, so their positions are the node's), and the place for badges and other marks
    /// drawn on the node that the low-detail drawing leaves out: it hides this item. Whether a
    /// port is shown on its node is PortItem::isShown, whatever the drawing.
    QGraphicsItem* detailsItem() const { return m_details; }
    /// The node item `part` (a port, label, widget or any other item on it) belongs to, or null.
    static const NodeItem* owning(const QGraphicsItem* part);
    static NodeItem* owning(QGraphicsItem* part)
    {
        return const_cast<NodeItem*>(owning(static_cast<const QGraphicsItem*>(part)));
    }
    /// Height of the title band at the top of the node.
    double titleHeight() const;
    /// Raster icon item at the left of the title (the framework's `_icon_item`).
    QGraphicsPixmapItem* iconItem() const { return m_iconItem; }
    QString icon() const { return m_icon; }
    void set_icon(const QString& path);

    // --- proxy mode ------------------------------------------------------------------------
    bool proxyMode() const { return m_proxyMode; }
    /// Starts loading what a far-out frame reads of this node into the processor's cache: its
    /// own memory, then Qt's state of it (and where its details holder lies), then the holder's
    /// state, each step reading only what the one before loaded (see far_out_frame.cpp).
    enum class FramePrefetch { Item, State, Details };
    void prefetchForFrame(FramePrefetch step) const;
    /// Switches through the hook.
    void set_proxy_mode(bool proxy);
    void auto_switch_mode();
    /// The second half of `auto_switch_mode`: switches to `proxy` on the next turn of the event
    /// loop (unless the node is gone by then), where the switches queued meanwhile run together,
    /// as long work when they are many (a zoom out over thousands of nodes); at once while a
    /// SwitchAtOnce is alive.
    void switchModeSoon(bool proxy);
    /// While alive, `switchModeSoon` switches at once: for a view choosing drawing modes outside
    /// its paint (as long work that added nodes ends). The index of `scene`, where the nodes
    /// lie, is brought up to date before the first switch: each switch changes a flag that takes
    /// the node out of the index, a search of every item not indexed yet otherwise (all those the
    /// work added).
    class SwitchAtOnce {
    public:
        explicit SwitchAtOnce(QGraphicsScene* scene);
        ~SwitchAtOnce();
        SwitchAtOnce(const SwitchAtOnce&) = delete;
        SwitchAtOnce& operator=(const SwitchAtOnce&) = delete;
    };
    /// On-screen width in pixels around which the mode changes.
    double proxyModeThreshold() const { return m_proxyModeThreshold; }
    void setProxyModeThreshold(double pixels) { m_proxyModeThreshold = pixels; }

    void redrawPipes() override;
    void highlight_pipes(bool highlighted) override;

    // The framework's own steps, reachable for replacements that delegate.
    static void defaultPaint(NodeItem& item, QPainter* painter,
                             const QStyleOptionGraphicsItem* option, QWidget* widget);
    static void defaultDrawNode(NodeItem& item);
    static void defaultDrawNodeHorizontal(NodeItem& item);
    static void drawNodeVertical(NodeItem& item);
    static QSizeF defaultCalcSizeHorizontal(NodeItem& item);
    static void defaultAlignWidgetsHorizontal(NodeItem& item, double vOffset);
    static void defaultAlignWidgetsVertical(NodeItem& item, double vOffset);
    static void defaultSetProxyMode(NodeItem& item, bool proxy);
    static void defaultAutoSwitchMode(NodeItem& item);
    static void defaultSetIcon(NodeItem& item, const QString& path);

    /// Internal state the default steps share.
    void setProxyModeFlag(bool proxy) { m_proxyMode = proxy; }
    void setIconPath(const QString& path) { m_icon = path; }
    bool proxySwitchPending() const { return m_proxySwitchPending; }
    void setProxySwitchPending(bool pending) { m_proxySwitchPending = pending; }
    /// Whether the switch queued is one to the low-detail drawing.
    bool switchingToProxy() const { return m_proxySwitchPending && m_proxySwitchTarget; }
    bool layoutPending() const { return m_layoutPending; }
    void setLayoutPending(bool pending) { m_layoutPending = pending; }

private:
    PortItem* addPort(int portType, const QString& name, bool multiPort, bool displayName,
                      bool locked);
    void deletePort(PortItem* port);
    QList<QSizeF> widgetSizes() const;

    QGraphicsItem* m_details;
    QGraphicsItem* m_texts;
    QGraphicsSimpleTextItem* m_textItem;
    QGraphicsPixmapItem* m_iconItem;
    QGraphicsItem* m_widgetsItem;
    QString m_icon;
    QList<PortItem*> m_inputs;
    QList<PortItem*> m_outputs;
    QList<PortLabel> m_inputItems;
    QList<PortLabel> m_outputItems;
    QList<NamedWidget> m_widgets;
    HookSlot<void(NodeItem&)> m_drawNodeHook;
    int m_layoutDirection = LayoutDirectionEnum::HORIZONTAL;
    bool m_proxyMode = false;
    bool m_proxySwitchPending = false;
    bool m_proxySwitchTarget = false;
    bool m_layoutPending = false;
    int m_layoutHolds = 0;
    bool m_layoutDue = false;
    bool m_building = false;
    double m_proxyModeThreshold = 70.0;
};

} // namespace nodegraph
