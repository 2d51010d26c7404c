#pragma once
// NodeScene: the canvas scene. It paints the background colour, the grid (none, dots or lines)
// and, far out, the pipes (NodeViewer::pipesDrawnBehind), and hands mouse presses and releases
// to its viewer's scene-level handlers:
// - a press goes to NodeViewer::sceneMousePressEvent only; the viewer decides whether Qt's own
//   item handling (selection, moving) runs, through `qtMousePressEvent`;
// - a release goes to NodeViewer::sceneMouseReleaseEvent, then always to Qt's own handling, so
//   the mouse grab always ends;
// - a move updates the live connection being dragged, then goes to Qt's own handling.
//
// Node items belong to their model nodes, not to the scene: the scene takes them out before it
// is destroyed. Pipes belong to the scene.
//
// The scene's rectangle is fixed (kExtent on every side of the origin) unless a node lies beyond
// it (NodeViewer::keepInScene doubles it then): left to grow with the items, Qt would measure
// every item after each change that can grow it (an add, a move, the end of a load) and rebuild
// its item index whenever it grew. The scene is active for good (see
// the constructor): the window's activation costs no visit of every item.

#include <QColor>
#include <QGraphicsScene>

namespace nodegraph {

class NodeViewer;

class NodeScene : public QGraphicsScene {
    Q_OBJECT
public:
    /// Larger than most graphs: panning seldom runs into the edge of the scene's rectangle.
    static constexpr double kExtent = 100000.0;

    explicit NodeScene(QObject* parent = nullptr);
    ~NodeScene() override;

    /// ViewerEnum GRID_DISPLAY_* value.
    int grid_mode() const { return m_gridMode; }
    void set_grid_mode(int mode);
    QColor background_color() const { return m_backgroundColor; }
    void set_background_color(const QColor& color);
    QColor grid_color() const { return m_gridColor; }
    void set_grid_color(const QColor& color);

    NodeViewer* viewer() const;

    /// Qt's own press handling (item selection, grabbing, moving).
    void qtMousePressEvent(QGraphicsSceneMouseEvent* event) { QGraphicsScene::mousePressEvent(event); }

protected:
    /// A change of the application's palette is resolved without sorting every item
    /// (scene_palette.hpp); every other event as Qt's scene handles it.
    bool event(QEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    /// The pipes the viewer draws with the background, last.
    void drawPipes(QPainter* painter, const QRectF& rect);

    int m_gridMode;
    QColor m_backgroundColor;
    QColor m_gridColor;
};

} // namespace nodegraph
