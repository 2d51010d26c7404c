// Greedy node sequence (Eades, Lin and Smyth 1993).
//
// The plain formulation rescans every index in each sink and source sweep, which is quadratic.
// Here each sweep visits only the current candidates: the sinks (or sources) are kept in an
// ordered set, and a sweep repeatedly takes the smallest candidate above its position. A node
// that becomes a sink behind the position stays in the set for the next sweep, exactly as the
// rescanning sweep would leave it; one that becomes a sink ahead of it is taken in this sweep.
// The largest out-in difference (lowest index on a tie) comes from an ordered set of
// (-difference, index). The sequence is identical to the rescanning version (tested against it).
#include "core/tiered_layout/p1_cycles/cycle_breaking.hpp"

#include "core/tiered_layout/graph_utils.hpp"

#include <set>
#include <utility>

namespace plexora::layout {

namespace {

class GreedyState {
public:
    explicit GreedyState(const Adjacency& adj)
        : m_adj(adj)
        , m_out(adj.successors.size())
        , m_in(adj.successors.size())
        , m_removed(adj.successors.size(), 0)
        , m_remaining(adj.successors.size())
    {
        for (std::size_t v = 0; v < m_out.size(); ++v) {
            m_out[v] = static_cast<long long>(adj.successors[v].size());
            m_in[v] = static_cast<long long>(adj.predecessors[v].size());
            if (m_out[v] == 0)
                m_sinks.insert(static_cast<int>(v));
            if (m_in[v] == 0)
                m_sources.insert(static_cast<int>(v));
            m_byDifference.insert({m_in[v] - m_out[v], static_cast<int>(v)});
        }
    }

    std::vector<int> run()
    {
        while (m_remaining != 0) {
            while (!m_sinks.empty() || !m_sources.empty()) {
                sweep(m_sinks, m_tail);
                sweep(m_sources, m_head);
            }
            if (m_remaining != 0) {
                const int best = m_byDifference.begin()->second;
                m_head.push_back(best);
                drop(best);
            }
        }
        std::vector<int> sequence = m_head;
        sequence.insert(sequence.end(), m_tail.rbegin(), m_tail.rend());
        return sequence;
    }

private:
    // One ascending sweep over the candidates in `set`, taking them into `into`.
    void sweep(std::set<int>& set, std::vector<int>& into)
    {
        auto it = set.begin();
        while (it != set.end()) {
            const int v = *it;
            into.push_back(v);
            drop(v);
            it = set.upper_bound(v);
        }
    }

    void changeDegree(int v, long long& degree, std::set<int>& zeroSet)
    {
        m_byDifference.erase({m_in[static_cast<std::size_t>(v)] - m_out[static_cast<std::size_t>(v)], v});
        if (--degree == 0)
            zeroSet.insert(v);
        m_byDifference.insert({m_in[static_cast<std::size_t>(v)] - m_out[static_cast<std::size_t>(v)], v});
    }

    void drop(int v)
    {
        const auto sv = static_cast<std::size_t>(v);
        m_removed[sv] = 1;
        --m_remaining;
        m_sinks.erase(v);
        m_sources.erase(v);
        m_byDifference.erase({m_in[sv] - m_out[sv], v});
        for (int w : m_adj.successors[sv]) {
            if (!m_removed[static_cast<std::size_t>(w)])
                changeDegree(w, m_in[static_cast<std::size_t>(w)], m_sources);
        }
        for (int u : m_adj.predecessors[sv]) {
            if (!m_removed[static_cast<std::size_t>(u)])
                changeDegree(u, m_out[static_cast<std::size_t>(u)], m_sinks);
        }
    }

    const Adjacency& m_adj;
    std::vector<long long> m_out;
    std::vector<long long> m_in;
    std::vector<char> m_removed;
    std::size_t m_remaining;
    std::set<int> m_sinks;
    std::set<int> m_sources;
    std::set<std::pair<long long, int>> m_byDifference;  // (in - out, index): best first
    std::vector<int> m_head;
    std::vector<int> m_tail;
};

}  // namespace

std::vector<std::string> sequenceGreedy(const LGraph& graph)
{
    const Adjacency adj = adjacency(graph.nodes, graph.edges);
    const std::vector<int> order = GreedyState(adj).run();
    std::vector<std::string> ids;
    ids.reserve(order.size());
    for (int v : order)
        ids.push_back(graph.nodes[static_cast<std::size_t>(v)]->id);
    return ids;
}

}  // namespace plexora::layout
