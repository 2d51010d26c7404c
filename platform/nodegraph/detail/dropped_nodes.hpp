#pragma once
// DroppedNodes: nodes that have left their graph for good, destroyed a slice at a time on later
// turns of the event loop instead of at once.
//
// A new undo step drops the undone steps after it, and an undone paste holds all its nodes with
// their canvas items and widgets: destroying thousands of them in one go (some 50 µs a node on
// the canvas) was paid by the step being pushed (a delete of the whole graph took twice its own
// time) and left the window unanswered meanwhile. Here each turn destroys nodes for at most
// kSliceMs, in the order they came, and events run between turns; long work under way holds the
// turns (it holds timers) until it ends. What is left when the queue is flushed or destroyed goes
// then. GUI thread only.

#include <QTimer>

#include <deque>
#include <memory>

namespace nodegraph {

class BaseNode;

class DroppedNodes {
public:
    DroppedNodes();
    ~DroppedNodes();
    DroppedNodes(const DroppedNodes&) = delete;
    DroppedNodes& operator=(const DroppedNodes&) = delete;

    /// Destroys `node` (BaseNode::dispose) on a later turn.
    void add(std::unique_ptr<BaseNode> node);
    /// Destroys every node still waiting, now.
    void flush();
    std::size_t waiting() const { return m_nodes.size(); }

    /// The longest a turn destroys nodes: well within a frame.
    static constexpr int kSliceMs = 8;

private:
    void disposeFirst();
    void disposeSlice();

    std::deque<std::unique_ptr<BaseNode>> m_nodes;
    QTimer m_turns;
};

} // namespace nodegraph
