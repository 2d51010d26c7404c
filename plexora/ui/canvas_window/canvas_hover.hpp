#pragma once
// CanvasHover: watches the pointer over the canvas and opens the node popups (node_popups.hpp)
// in the shared information panel.
//
// On every mouse move over the canvas viewport it classifies the pointer, in this priority:
//   1. the status badge of a node in error or warning state: arms the error dwell (250 ms);
//   2. a node's information badge: opens the documentation popup at once, on entering only;
//   3. a node's title band: arms the title dwell (3000 ms); moving within the same title does
//      not restart the countdown, entering another title does;
//   4. nothing: disarms what was armed.
// Leaving a feature stops its timer. While the panel is visible, each move re-anchors it to the
// feature under the pointer; moves never show or hide it otherwise. Mouse buttons do not matter
// to moves. A left click on an information badge (its release) opens the documentation popup
// too: the press that began the click has hidden the panel, as any press outside it does.
// When a dwell expires, the popup re-tests the pointer first.
//
// At most one of the three hover views is held at a time. They are held weakly: when a held view
// has been deleted, the next mouse move resets all three and stops both timers, and an expiring
// dwell forgets its view and shows nothing.
//
// A popup opened for a node closes when that node leaves the graph (deleted, cut, or taken away by
// undo), wherever the pointer is. Once the panel has hidden (its hidden signal), it is no longer
// that node's popup.
//
// The tracker never consumes an event. Without an information panel, mouse moves change
// nothing. GUI thread only; every handler runs guarded.

#include "nodegraph/view/abstract_node_item.hpp"

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRect>

#include <functional>

class QMouseEvent;
class QTimer;

namespace nodegraph {
class NodeGraph;
}
namespace plexora::docs {
class BlockDocsPanel;
}

namespace plexora::ui {

// No own signals or slots (so no meta-object): timers and the filter connect to lambdas.
class CanvasHover : public QObject {
public:
    static constexpr int kTitleDwellMs = 3000;
    static constexpr int kErrorDwellMs = 250;

    /// Switches mouse tracking on for the graph's viewer and its viewport and watches the
    /// viewport. `panel` may be null (the tracker then stays idle). Both are the caller's and
    /// must outlive the tracker, which the caller parents.
    CanvasHover(nodegraph::NodeGraph& graph, docs::BlockDocsPanel* panel, QObject* parent);

    /// The view whose title band, status badge or information badge the pointer was last found
    /// over; null when none (or deleted).
    nodegraph::AbstractNodeItem* titleView() const { return m_titleView.view; }
    nodegraph::AbstractNodeItem* errorView() const { return m_errorView.view; }
    nodegraph::AbstractNodeItem* infoView() const { return m_infoView.view; }
    QTimer* titleTimer() const { return m_titleTimer; }
    QTimer* errorTimer() const { return m_errorTimer; }

    /// One pointer move at a viewport point (what the event filter does for a mouse move).
    void onMouseMove(QPoint viewportPos);
    /// A left click released at a viewport point (what the event filter does for a release).
    void onLeftClick(QPoint viewportPos);
    /// The two dwell expiries (the timers' slots).
    void onTitleDwellExpired();
    void onErrorDwellExpired();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A hover view held weakly, remembering that it was set so that its deletion shows.
    struct HeldView {
        QPointer<nodegraph::AbstractNodeItem> view;
        bool held = false;
        void set(nodegraph::AbstractNodeItem* item)
        {
            view = item;
            held = item != nullptr;
        }
        void clear() { set(nullptr); }
        bool deleted() const { return held && view.isNull(); }
        bool is(const nodegraph::AbstractNodeItem* item) const { return held && view == item; }
    };

    void classify(QPointF scenePos);
    void resetAll();
    void prepareNodeUnderPointer(QPointF scenePos);
    void reanchor(const std::function<QRect()>& rect);
    /// Remembers the node a popup was just opened for (when the panel shows).
    void noteShownFor(const nodegraph::AbstractNodeItem* view);

    nodegraph::NodeGraph& m_graph;
    QPointer<docs::BlockDocsPanel> m_panel;
    HeldView m_titleView;
    HeldView m_errorView;
    HeldView m_infoView;
    QTimer* m_titleTimer;
    QTimer* m_errorTimer;
    /// The id of the node whose popup the panel shows; empty when it shows none of ours.
    QString m_shownNodeId;
};

} // namespace plexora::ui
