#pragma once
// PipeItem: the drawn connection between an output port and an input port.
//
// The path is computed by `draw_path`, which runs through a class-wide hook slot on every redraw
// (node moves, port moves, live drags), so an adaptation can paint routes of its own and hand the
// rest back to the framework's own path. A finished pipe calls it with (output port, input port);
// a pipe being dragged calls it with (start port, none, cursor position).
//
// Styles: curved (default), straight and angled, following the layout direction (horizontal:
// ports face left/right; vertical: up/down). A small arrow shows the direction of the data flow:
// at the middle, or, where a node's body covers the middle, at the free spot along the pipe
// nearest to it (none when nodes cover the whole pipe), so that it never reads as an input of an
// unrelated node. Pipes lie below every node (z -1 against the nodes' 1; backdrops -2).

#include <QGraphicsPathItem>
#include <QPen>
#include <QPointer>
#include <optional>

#include "nodegraph/constants.hpp"
#include "nodegraph/hook_slot.hpp"

namespace nodegraph {

class NodeViewer;
class PortItem;

/// What a pipe draws: the viewer drawing pipes with the background keeps these side by side, so
/// a frame reads one compact list instead of every pipe item, and takes a pipe's look afresh
/// whenever the pipe asks for a repaint.
struct PipeLook {
    QPainterPath path;
    QPen pen;
    QPolygonF arrow;
    QRectF bounds;
    double opacity = 1.0;
    bool shown = true;
};

class PipeItem : public QGraphicsPathItem {
public:
    struct Hooks {
        /// Computes and sets the pipe's path (and direction pointer).
        HookSlot<void(PipeItem&, PortItem* startPort, PortItem* endPort,
                      std::optional<QPointF> cursorPos)>
            drawPath;
    };
    static Hooks& hooks();

    enum { Type = UserType + 13 };
    /// Where pipes are stacked: below the nodes, above the backdrops.
    static constexpr double kZValue = -1.0;

    /// Attaches itself to both ports (either may be null for a live pipe).
    PipeItem(PortItem* input = nullptr, PortItem* output = nullptr);
    ~PipeItem() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    /// The hit area: a band along the path, made once per path.
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    PortItem* input_port() const { return m_input; }
    PortItem* output_port() const { return m_output; }
    void set_input_port(PortItem* port);
    void set_output_port(PortItem* port);

    /// Sets the drawn path; every path a pipe shows goes through here, so the pipe's hit area
    /// and bounds follow it.
    void setPath(const QPainterPath& path);

    void draw_path(PortItem* startPort, PortItem* endPort = nullptr,
                   std::optional<QPointF> cursorPos = std::nullopt);
    /// Redraws from the pipe's own ports (output to input).
    void redraw();
    /// While held (holds nest), drawing a pipe between its own ports only notes it; the pipes
    /// noted are drawn once, each, when the last hold ends. Their paths are stale meanwhile.
    static void holdRedraws(bool hold);
    /// The framework's own path: styled line between the two port centres (or port and cursor).
    static void defaultDrawPath(PipeItem& pipe, PortItem* startPort, PortItem* endPort,
                                std::optional<QPointF> cursorPos);

    /// Recomputes the direction arrow from the current path: at the middle at once; moved off
    /// the nodes that cover it when the event loop next turns (see placePendingArrows).
    void draw_direction_pointer();
    /// Moves the arrows of the pipes redrawn since the last call off the nodes covering them.
    /// Runs by itself once the event loop turns after a redraw.
    static void placePendingArrows();
    /// The direction arrow (a triangle pointing downstream, scene coordinates); empty when none
    /// is drawn.
    const QPolygonF& direction_pointer() const { return m_arrow; }

    /// PipeLayoutEnum value.
    int pipe_layout() const { return m_layout; }
    void set_pipe_layout(int layout);
    /// LayoutDirectionEnum value.
    int layout_direction() const { return m_direction; }
    void set_layout_direction(int direction);

    /// Overrides colour, width and line style (0 solid, 1 dashed, 2 dotted) until `reset`.
    void set_pipe_styling(const QColor& color, double width, int style);
    /// Back to the normal look.
    void reset();
    bool hasStyling() const { return m_styledPen.has_value(); }
    /// The pen the pipe is drawn with now (styling, selection, hover).
    QPen currentPen() const;
    /// Selected/hover look of the pipes attached to selected nodes.
    void set_highlighted(bool highlighted);
    bool highlighted() const { return m_highlighted; }

    /// The port at the end of the pipe nearest `scenePos`, or with `reverse` the far one.
    PortItem* port_from_pos(const QPointF& scenePos, bool reverse = false) const;

    /// Detaches from both ports, leaves the scene and destroys itself.
    void delete_();

    /// Influence and similar marks set by callers.
    bool influenceHighlight() const { return m_influenceHighlight; }
    void setInfluenceHighlight(bool on) { m_influenceHighlight = on; }

    /// Whether `viewer` draws the pipe with the background (far out; see NodeViewer::
    /// pipesDrawnBehind): the item then has no contents of its own, and asks the scene to
    /// repaint its area whenever its look, place or visibility changes. Null: drawn by itself.
    void setDrawnBehind(NodeViewer* viewer);
    bool drawnBehind() const { return !m_behind.isNull(); }
    /// When the pipe entered its scene, counted over every pipe: Qt stacks pipes in that order.
    quint64 sceneOrder() const { return m_sceneOrder; }

    /// What the pipe draws now (see PipeLook).
    PipeLook look() const;
    /// Draws a look as the pipe draws itself.
    static void paintLook(QPainter* painter, const QPainterPath& path, const QPen& pen, const QPolygonF& arrow);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    const QPen& activePen() const;
    /// Repaints the pipe, itself or, drawn with the background, its area of the scene.
    void refresh();
    /// Drawn with the background: repaints the area the pipe covers now.
    void repaintBehind();
    /// Puts the arrow at that length along the path (none: no arrow).
    void setArrowAt(std::optional<double> place);

    PortItem* m_input = nullptr;
    PortItem* m_output = nullptr;
    int m_layout = PipeLayoutEnum::CURVED;
    int m_direction = LayoutDirectionEnum::HORIZONTAL;
    QPolygonF m_arrow;
    QRectF m_arrowBounds;
    mutable QPainterPath m_shape;
    mutable bool m_shapeValid = false;
    std::optional<QPen> m_styledPen;
    bool m_highlighted = false;
    bool m_hovered = false;
    bool m_influenceHighlight = false;
    bool m_arrowPending = false;
    bool m_redrawPending = false;
    QPointer<NodeViewer> m_behind;
    quint64 m_sceneOrder = 0;
};

/// The pipe shown while the user drags a new connection from a port.
class LivePipeItem : public PipeItem {
public:
    LivePipeItem();
    /// Set when a shift-drag keeps the old pipe while a new one is drawn from its port.
    bool shift_selected = false;
};

/// The dashed line drawn while the user slices pipes.
class SlicerPipeItem : public QGraphicsPathItem {
public:
    SlicerPipeItem();
    void draw_path(const QPointF& p1, const QPointF& p2);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

} // namespace nodegraph
