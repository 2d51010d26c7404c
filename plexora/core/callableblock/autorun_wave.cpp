#include "core/callableblock/autorun_wave.hpp"

#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/slot_guard.hpp"

#include "nodegraph/port.hpp"

#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

namespace plexora::callable {

namespace {

struct Member {
    std::weak_ptr<CallableBlock*> node;
    const CallableBlock* address = nullptr;

    CallableBlock* alive() const
    {
        const std::shared_ptr<CallableBlock*> strong = node.lock();
        return strong && *strong && !(*strong)->isInactive() ? *strong : nullptr;
    }
};

struct WaveState {
    int running = 0;               ///< runs in progress (nested ones included)
    std::vector<Member> waiting;   ///< taken up, in the order they were
    std::vector<Member> ran;       ///< ran in this wave
    bool turnQueued = false;
};

WaveState& wave()
{
    static WaveState state;
    return state;
}

bool holds(const std::vector<Member>& members, const CallableBlock* node)
{
    for (const Member& member : members) {
        if (member.address == node && !member.node.expired())
            return true;
    }
    return false;
}

/// Whether a node upstream of `node` (through any kind of node) still waits in the wave.
bool waitsBehindUpstream(const nodegraph::BaseNode* node, const QSet<const nodegraph::BaseNode*>& waiting)
{
    std::vector<const nodegraph::BaseNode*> pending{node};
    QSet<const nodegraph::BaseNode*> seen{node};
    while (!pending.empty()) {
        const nodegraph::BaseNode* current = pending.back();
        pending.pop_back();
        for (const auto& [name, port] : current->inputs()) {
            for (const nodegraph::Port* peer : port->connected_ports()) {
                const nodegraph::BaseNode* upstream = peer->node();
                if (!upstream || seen.contains(upstream))
                    continue;
                if (waiting.contains(upstream))
                    return true;
                seen.insert(upstream);
                pending.push_back(upstream);
            }
        }
    }
    return false;
}

void queueNextTurn();

/// One turn of the wave: runs the first waiting node that waits behind no other.
void runNextWaiting()
{
    WaveState& state = wave();
    state.turnQueued = false;
    std::erase_if(state.waiting, [](const Member& member) { return !member.alive(); });
    if (state.waiting.empty()) {
        queueNextTurn();
        return;
    }
    QSet<const nodegraph::BaseNode*> waiting;
    for (const Member& member : state.waiting)
        waiting.insert(member.address);
    std::size_t next = 0;  // in a cycle of waiting nodes, the one taken up first
    for (std::size_t i = 0; i < state.waiting.size(); ++i) {
        if (!waitsBehindUpstream(state.waiting[i].address, waiting)) {
            next = i;
            break;
        }
    }
    CallableBlock* node = state.waiting[next].alive();
    state.waiting.erase(state.waiting.begin() + static_cast<std::ptrdiff_t>(next));
    runSlot("AutoRun", [node] { node->runIfStaleWithAutorun(); });
    queueNextTurn();
}

/// Moves the wave on when no run is in progress: another turn, or the end of the wave.
void queueNextTurn()
{
    WaveState& state = wave();
    if (state.running > 0 || state.turnQueued)
        return;
    if (state.waiting.empty()) {
        state.ran.clear();
        return;
    }
    state.turnQueued = true;
    QTimer::singleShot(0, &runNextWaiting);
}

} // namespace

AutorunWave::RunScope::RunScope(CallableBlock& node)
{
    WaveState& state = wave();
    ++state.running;
    if (!holds(state.ran, &node))
        state.ran.push_back({handleOf(node), &node});
}

AutorunWave::RunScope::~RunScope()
{
    --wave().running;
    queueNextTurn();
}

AutorunWave::SendScope::SendScope()
{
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
    while (state.running == 0 && !state.waiting.empty())
        runNextWaiting();
    if (state.running == 0 && state.waiting.empty())
        state.ran.clear();
}

bool AutorunWave::takesUp(CallableBlock& node)
{
    WaveState& state = wave();
    if (state.running == 0 || holds(state.ran, &node))
        return false;
    if (!holds(state.waiting, &node))
        state.waiting.push_back({handleOf(node), &node});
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
