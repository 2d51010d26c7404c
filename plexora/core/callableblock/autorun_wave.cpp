#include "core/callableblock/autorun_wave.hpp"

#include "core/badge_icons/badge_icons.hpp"

#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/slot_guard.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/work_progress.hpp"

#include <QElapsedTimer>

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plexora::callable {

namespace {

/// How long one turn of the wave may go on running nodes (about a frame) before it hands the event
/// loop back (to paint, and to take the user's input). A node is never cut short: the turn ends after it.
constexpr qint64 kTurnBudgetNs = 16'000'000;
/// While a wave runs, its nodes' status badges show where they stand at most this often (a node
/// turned stale and valid again in between is not redrawn at all).
constexpr qint64 kShowStatusEveryMs = 200;

using NodeKey = const nodegraph::BaseNode*;

struct Member {
    std::weak_ptr<CallableBlock*> node;
    const CallableBlock* address = nullptr;

    CallableBlock* alive() const
    {
        const std::shared_ptr<CallableBlock*> strong = node.lock();
        return strong && *strong && !(*strong)->isInactive() ? *strong : nullptr;
    }
};

/// Nodes by address, each with the handle that tells whether it still lives (an address may be
/// taken again by a node made after one was destroyed).
class NodeSet {
public:
    bool contains(NodeKey key) const
    {
        const auto found = m_members.find(key);
        return found != m_members.end() && !found->second.expired();
    }
    void insert(NodeKey key, std::weak_ptr<CallableBlock*> node) { m_members[key] = std::move(node); }
    void erase(NodeKey key) { m_members.erase(key); }
    /// Forgets `key` if it stands for `node` (not for a later node at the same address).
    void erase(NodeKey key, const std::weak_ptr<CallableBlock*>& node)
    {
        const auto found = m_members.find(key);
        if (found != m_members.end() && !found->second.owner_before(node) && !node.owner_before(found->second))
            m_members.erase(found);
    }
    void clear() { m_members.clear(); }

private:
    std::unordered_map<NodeKey, std::weak_ptr<CallableBlock*>> m_members;
};

struct WaveState {
    int running = 0;               ///< runs in progress (nested ones included)
    std::vector<Member> waiting;   ///< taken up, in the order they were
    NodeSet waitingSet;            ///< the same, by address
    NodeSet ran;                   ///< ran in this wave
    bool turnQueued = false;
    bool inTurn = false;           ///< a turn is running nodes; it moves the wave on itself
    std::optional<badges::StatusDrawingHold> badgeHold;  ///< while the wave runs
    QElapsedTimer sinceBadgesShown;
};

/// A run or a send begins: the badges its nodes ask for wait for the wave's end.
void holdBadges(WaveState& state)
{
    if (state.badgeHold)
        return;
    state.badgeHold.emplace();
    state.sinceBadgesShown.start();
}

/// Shows the badges asked for so far when the wave has run for a while without showing them.
void showBadgesNowAndThen(WaveState& state)
{
    if (state.badgeHold && state.sinceBadgesShown.elapsed() >= kShowStatusEveryMs) {
        badges::showRequestedStatusVectorIcons();
        state.sinceBadgesShown.restart();
    }
}

/// The wave is over: its record of who ran goes, and its badges show.
void endWave(WaveState& state)
{
    state.ran.clear();
    state.badgeHold.reset();
}

WaveState& wave()
{
    static WaveState state;
    return state;
}

/// Whether a node upstream of `node` (through any kind of node) still waits in the wave. The
/// search does not go on past a node that has run in this wave and waits no more: what lies
/// upstream of it was settled before it ran, so a chain is searched one step back, not to its head.
bool waitsBehindUpstream(NodeKey node, const WaveState& state)
{
    std::vector<NodeKey> pending{node};
    std::unordered_set<NodeKey> seen{node};
    while (!pending.empty()) {
        NodeKey current = pending.back();
        pending.pop_back();
        for (const auto& [name, port] : current->inputs()) {
            for (const nodegraph::Port* peer : port->connected_ports()) {
                NodeKey upstream = peer->node();
                if (!upstream || !seen.insert(upstream).second)
                    continue;
                if (state.waitingSet.contains(upstream))
                    return true;
                if (!state.ran.contains(upstream))
                    pending.push_back(upstream);
            }
        }
    }
    return false;
}

void queueNextTurn();

/// Takes the next node out of the wave and runs it: the first waiting node that waits behind no
/// other (in a cycle of waiting nodes, the one taken up first). False when none waits.
bool runOneWaiting()
{
    WaveState& state = wave();
    std::erase_if(state.waiting, [&state](const Member& member) {
        if (member.alive())
            return false;
        state.waitingSet.erase(member.address, member.node);
        return true;
    });
    if (state.waiting.empty())
        return false;
    std::size_t next = 0;
    for (std::size_t i = 0; i < state.waiting.size(); ++i) {
        if (!waitsBehindUpstream(state.waiting[i].address, state)) {
            next = i;
            break;
        }
    }
    CallableBlock* node = state.waiting[next].alive();
    state.waitingSet.erase(state.waiting[next].address);
    state.waiting.erase(state.waiting.begin() + static_cast<std::ptrdiff_t>(next));
    runSlot("AutoRun", [node] { node->runIfStaleWithAutorun(); });
    return true;
}

/// One turn of the wave: runs waiting nodes, one after the other, until none waits or the turn
/// has used its time.
void runWaveTurn()
{
    WaveState& state = wave();
    state.turnQueued = false;
    if (state.running > 0)
        return;  // a run began meanwhile (its end moves the wave on)
    QElapsedTimer clock;
    clock.start();
    state.inTurn = true;
    while (state.running == 0 && runOneWaiting() && clock.nsecsElapsed() < kTurnBudgetNs) {
    }
    state.inTurn = false;
    showBadgesNowAndThen(state);
    queueNextTurn();
}

/// Moves the wave on when no run is in progress: another turn, or the end of the wave.
void queueNextTurn()
{
    WaveState& state = wave();
    if (state.running > 0 || state.turnQueued || state.inTurn)
        return;
    if (state.waiting.empty()) {
        endWave(state);
        return;
    }
    state.turnQueued = true;
    // Never in the middle of a load: a graph being built is not run half made.
    nodegraph::GraphWork::soon(nullptr, &runWaveTurn);
}

} // namespace

AutorunWave::RunScope::RunScope(CallableBlock& node)
{
    WaveState& state = wave();
    holdBadges(state);
    ++state.running;
    state.ran.insert(&node, handleOf(node));
}

AutorunWave::RunScope::~RunScope()
{
    --wave().running;
    queueNextTurn();
}

AutorunWave::SendScope::SendScope()
{
    holdBadges(wave());
    ++wave().running;
}

AutorunWave::SendScope::~SendScope()
{
    --wave().running;
    queueNextTurn();
}

void AutorunWave::runToEnd()
{
    WaveState& state = wave();
    if (state.running > 0)
        return;
    const bool nested = state.inTurn;
    state.inTurn = true;
    while (state.running == 0 && runOneWaiting()) {
        showBadgesNowAndThen(state);
        nodegraph::WorkProgress::keepAlive();  // long work sending values (Run All) shows its progress
    }
    state.inTurn = nested;
    if (state.running == 0 && state.waiting.empty() && !nested)
        endWave(state);
}

bool AutorunWave::takesUp(CallableBlock& node)
{
    WaveState& state = wave();
    if (state.running == 0 || state.ran.contains(&node))
        return false;
    if (!state.waitingSet.contains(&node)) {
        state.waiting.push_back({handleOf(node), &node});
        state.waitingSet.insert(&node, handleOf(node));
    }
    return true;
}

std::weak_ptr<CallableBlock*> AutorunWave::handleOf(const CallableBlock& node)
{
    return node.m_self;
}

int AutorunWave::waiting()
{
    return static_cast<int>(wave().waiting.size());
}

} // namespace plexora::callable
