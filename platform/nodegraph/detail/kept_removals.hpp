#pragma once
// KeptRemovals: nodes that a change made without an undo step took out of the graph, kept for as
// long as a recorded step may still refer to them.
//
// Recorded steps name nodes by address and check them against the graph (NodeGraph::contains):
// a node destroyed while such a step remains could be taken for a new node made at its address.
// Only the steps present when the node left may name it (no step is made for a node out of the
// graph): the steps on the undo stack then, open groups included, and the steps being pushed
// (a step's first run may take nodes out as a reply). The stack never puts a step back or before
// another: it adds steps after all it holds and drops them (a push drops those it could redo,
// clear drops all, an undo limit the oldest, an obsolete step goes as it is undone). So a step
// present at a removal remains exactly while the stack's first step is one of those: each batch
// of removals notes the steps present then, and is released (through the function given) once
// the first step is younger. Nothing else of an unrecorded change is kept.
//
// GUI thread only; the stack outlives this.

#include <QHash>
#include <QMetaObject>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QUndoCommand;
class QUndoStack;

namespace nodegraph {

class BaseNode;

class KeptRemovals {
public:
    using Release = std::function<void(std::unique_ptr<BaseNode>)>;

    /// `release` takes each node that no step can refer to any more.
    KeptRemovals(QUndoStack& stack, Release release);
    ~KeptRemovals();
    KeptRemovals(const KeptRemovals&) = delete;
    KeptRemovals& operator=(const KeptRemovals&) = delete;

    /// Some recorded step could refer to nodes removed now.
    bool stepsPresent() const;
    /// Keeps `nodes` (removed now) while a step present now remains.
    void keep(std::vector<std::unique_ptr<BaseNode>> nodes);
    /// Destroys every node kept (BaseNode::dispose), now, in the order they were removed.
    void disposeAll();
    /// The nodes kept.
    std::size_t size() const;

    /// Brackets a push of `step` onto the stack (its first run); nests.
    class Pushing {
    public:
        Pushing(KeptRemovals& kept, const QUndoCommand* step);
        ~Pushing();
        Pushing(const Pushing&) = delete;
        Pushing& operator=(const Pushing&) = delete;

    private:
        KeptRemovals& m_kept;
    };

private:
    struct Batch {
        quint64 number;
        std::vector<std::unique_ptr<BaseNode>> nodes;
    };
    /// What tells whether the stack is as at the last batch (the stack gave no sign of a change).
    struct Shape {
        int count = -1;
        const QUndoCommand* first = nullptr;
        const QUndoCommand* last = nullptr;
        bool operator==(const Shape&) const = default;
    };

    Shape shape() const;
    /// The oldest step present: the stack's first, or else the first being pushed; null if none.
    const QUndoCommand* oldestStep() const;
    /// The stack changed: releases the batches whose steps are all gone.
    void releaseGone();

    QUndoStack& m_stack;
    Release m_release;
    QMetaObject::Connection m_changes;
    std::deque<Batch> m_batches;
    /// Each step present (at the last batch or change of the stack) -> the number of the first
    /// batch made while it was.
    QHash<const QUndoCommand*, quint64> m_firstBatch;
    quint64 m_nextBatch = 0;
    std::vector<const QUndoCommand*> m_pushing;
    /// Nothing changed since the last batch: a removal joins it.
    bool m_unchanged = false;
    Shape m_lastShape;
};

} // namespace nodegraph
