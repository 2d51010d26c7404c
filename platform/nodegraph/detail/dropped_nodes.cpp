/*
 * Queued nodes are destroyed front first, either in timed slices by a zero-interval timer that
 * stops once the queue is empty, or all at once by flush.
 */
#include "nodegraph/detail/dropped_nodes.hpp"

#include "nodegraph/base_node.hpp"

#include <QElapsedTimer>

namespace nodegraph {

DroppedNodes::DroppedNodes()
{
    m_turns.setInterval(0);
    QObject::connect(&m_turns, &QTimer::timeout, &m_turns, [this] { disposeSlice(); });
}

DroppedNodes::~DroppedNodes()
{
    flush();
}

void DroppedNodes::add(std::unique_ptr<BaseNode> node)
{
    if (!node)
        return;
    m_nodes.push_back(std::move(node));
    if (!m_turns.isActive())
        m_turns.start();
}

void DroppedNodes::flush()
{
    m_turns.stop();
    while (!m_nodes.empty())
        disposeFirst();
}

void DroppedNodes::disposeFirst()
{
    // The node leaves the queue before its disposal, so code run by that disposal finds no emptied
    // entry.
    std::unique_ptr<BaseNode> node = std::move(m_nodes.front());
    m_nodes.pop_front();
    BaseNode::dispose(std::move(node));
}

void DroppedNodes::disposeSlice()
{
    QElapsedTimer slice;
    slice.start();
    // The clock is read between nodes, so the last one started may overrun.
    while (!m_nodes.empty() && slice.elapsed() < kSliceMs)
        disposeFirst();
    if (m_nodes.empty())
        m_turns.stop();
}

} // namespace nodegraph
