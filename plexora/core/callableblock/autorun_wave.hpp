#pragma once
// AutoRun waves: how the values a run pushes travel on through downstream AutoRun nodes.
//
// A wave starts with a function node's run (after its debounce, or a Run click). Every downstream
// AutoRun node that goes stale while a run is in progress is taken up by the wave instead of
// starting its own 50 ms debounce. Once the run is over, the wave runs the nodes it took up one
// at a time, always picking a node none of whose upstream nodes still waits in the wave: a node
// runs after all of its changed inputs have arrived, and once per wave. The nodes run in turns of
// the event loop: a turn runs one node after the other until about 16 ms have passed, then hands
// the loop back (to paint and take input) and the wave goes on in the next turn. The wave's
// bookkeeping per node does not grow with the length of a chain. The status badges of the wave's
// nodes show where they stand when the wave ends, and every 200 ms while it runs: a node turned
// stale and valid again in between is not redrawn. A node that goes stale again after its run in the same
// wave (a cycle in the graph) is not taken up; it debounces as a user's change does. The wave ends
// when no node waits.
//
// A node that sends a sequence of values without running (the loop's Run All) sends each one in a
// SendScope and then has the wave run to its end (runToEnd) before it sends the next: every
// value travels through every AutoRun node downstream, in order, each node once per value.
//
// A node taken up by the wave still decides for itself when its turn comes: it runs only while its
// AutoRun is on and its result is stale (`CallableBlock::runIfStaleWithAutorun`). Nodes that leave
// their graph or are destroyed while waiting are passed over.
//
// GUI thread only; the wave is shared by every graph of the process.

#include <memory>

namespace plexora::callable {

class CallableBlock;

class AutorunWave {
public:
    /// Marks one run of `node` (nested runs count too); the wave moves on when the last one ends.
    class RunScope {
    public:
        explicit RunScope(CallableBlock& node);
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;
    };

    /// Marks values sent by a node that does not run (a loop sending its next item): AutoRun
    /// nodes that go stale meanwhile are taken up by the wave, as during a run.
    class SendScope {
    public:
        SendScope();
        ~SendScope();
        SendScope(const SendScope&) = delete;
        SendScope& operator=(const SendScope&) = delete;
    };

    /// Runs the nodes waiting in the wave now, one after the other and in wave order, until none
    /// waits, then ends the wave, so that the next values sent start a wave of their own. Does
    /// nothing while a run is in progress (that wave moves on by itself). Long work under way with
    /// its progress shown (Run All) is repainted between the nodes when it is time.
    static void runToEnd();

    /// True when `node` will run in the running wave: a run is in progress and `node` has not run
    /// in this wave yet. False means the caller debounces as usual.
    static bool takesUp(CallableBlock& node);

    /// Nodes waiting in the wave (for tests and diagnostics).
    static int waiting();

private:
    static std::weak_ptr<CallableBlock*> handleOf(const CallableBlock& node);
};

} // namespace plexora::callable
