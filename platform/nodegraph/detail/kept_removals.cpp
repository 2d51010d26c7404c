#include "nodegraph/detail/kept_removals.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/progress/progress_report.hpp"

#include <QUndoStack>

#include <iterator>
#include <utility>

namespace nodegraph {

KeptRemovals::KeptRemovals(QUndoStack& stack, Release release)
    : m_stack(stack)
    , m_release(std::move(release))
{
    // Every change of the stack's steps sends it, but opening a group (which drops the steps it
    // could redo and adds the group): the shape of the stack tells that one.
    m_changes = QObject::connect(&m_stack, &QUndoStack::indexChanged, &m_stack, [this] { releaseGone(); });
}

KeptRemovals::~KeptRemovals()
{
    QObject::disconnect(m_changes);
    disposeAll();
}

bool KeptRemovals::stepsPresent() const
{
    return oldestStep() != nullptr;
}

void KeptRemovals::keep(std::vector<std::unique_ptr<BaseNode>> nodes)
{
    if (nodes.empty())
        return;
    if (m_unchanged && !m_batches.empty() && shape() == m_lastShape) {
        std::vector<std::unique_ptr<BaseNode>>& batch = m_batches.back().nodes;
        batch.insert(batch.end(), std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
        return;
    }
    const quint64 number = m_nextBatch++;
    QHash<const QUndoCommand*, quint64> firstBatch;
    auto note = [&](const QUndoCommand* step) { firstBatch.insert(step, m_firstBatch.value(step, number)); };
    for (int i = 0; i < m_stack.count(); ++i)
        note(m_stack.command(i));
    for (const QUndoCommand* step : m_pushing)
        note(step);
    m_firstBatch = std::move(firstBatch);
    m_batches.push_back({number, std::move(nodes)});
    m_unchanged = true;
    m_lastShape = shape();
}

void KeptRemovals::disposeAll()
{
    // One node at a time, so that long work under way (a load replacing the graph) shows its
    // progress meanwhile.
    for (Batch& batch : m_batches) {
        for (std::unique_ptr<BaseNode>& node : batch.nodes) {
            BaseNode::dispose(std::move(node));
            progress::report();
        }
    }
    m_batches.clear();
    m_firstBatch.clear();
    m_unchanged = false;
}

std::size_t KeptRemovals::size() const
{
    std::size_t count = 0;
    for (const Batch& batch : m_batches)
        count += batch.nodes.size();
    return count;
}

KeptRemovals::Pushing::Pushing(KeptRemovals& kept, const QUndoCommand* step)
    : m_kept(kept)
{
    m_kept.m_pushing.push_back(step);
    m_kept.m_unchanged = false;
}

KeptRemovals::Pushing::~Pushing()
{
    m_kept.m_pushing.pop_back();
    m_kept.m_unchanged = false;
}

KeptRemovals::Shape KeptRemovals::shape() const
{
    const int count = m_stack.count();
    return {count, count > 0 ? m_stack.command(0) : nullptr, count > 0 ? m_stack.command(count - 1) : nullptr};
}

const QUndoCommand* KeptRemovals::oldestStep() const
{
    if (m_stack.count() > 0)
        return m_stack.command(0);
    return m_pushing.empty() ? nullptr : m_pushing.front();
}

void KeptRemovals::releaseGone()
{
    m_unchanged = false;
    // A batch remains while the oldest step was present at it; a step younger than every batch
    // (or none) releases them all.
    const QUndoCommand* oldest = oldestStep();
    const quint64 firstKept = oldest ? m_firstBatch.value(oldest, m_nextBatch) : m_nextBatch;
    while (!m_batches.empty() && m_batches.front().number < firstKept) {
        Batch batch = std::move(m_batches.front());
        m_batches.pop_front();
        for (std::unique_ptr<BaseNode>& node : batch.nodes)
            m_release(std::move(node));
    }
    // Gone steps leave the table at once: a new step made at the address of one is not taken for
    // it.
    QHash<const QUndoCommand*, quint64> present;
    auto keepNoted = [&](const QUndoCommand* step) {
        if (auto it = m_firstBatch.constFind(step); it != m_firstBatch.constEnd())
            present.insert(step, it.value());
    };
    if (!m_batches.empty()) {
        for (int i = 0; i < m_stack.count(); ++i)
            keepNoted(m_stack.command(i));
        for (const QUndoCommand* step : m_pushing)
            keepNoted(step);
    }
    m_firstBatch = std::move(present);
}

} // namespace nodegraph
