#pragma once
// Network simplex rank assignment (Gansner, Koutsofios, North and Vo, 1993), every edge with
// minimum length 1 and weight 1 (parallel edges pull twice).
//
// A spanning tree of tight edges is grown from node 0 (ranks shifted until it spans node 0's
// component), then tree edges with a negative cut value (the first in edge order) are exchanged
// for the least-slack non-tree edge crossing the cut against them (the first on a tie), at most
// min(4 * count, 300) times. There is no balancing step. Only the component of node 0 is
// optimised; other nodes keep their initial ranks (moved by the final shift). The ranking stays
// feasible at every step, so a capped run is valid, only maybe not minimal.
//
// Departure for speed, same result: cut values are computed for all tree edges at once from
// per-subtree sums over a postorder (instead of one pass over all edges per tree edge).
//
// Pre:  initial ranks feasible (rank[t] >= rank[s] + 1 for every pair); pairs in range, s != t.
// Post: solve() returns ranks in node order with the smallest 0.

#include "core/tiered_layout/layout_graph.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace plexora::layout {

class NetworkSimplex {
public:
    NetworkSimplex(int count, std::vector<std::pair<int, int>> edges,
                   std::vector<std::int64_t> initialRanks);

    std::vector<std::int64_t> solve();

    /// Most exchanges solve() makes for `count` nodes: min(4 * count, 300).
    static int exchangeCap(int count) { return count < 75 ? 4 * count : 300; }

    /// Slack rank[t] - rank[s] - 1 of the edge at `position`.
    std::int64_t slack(int position) const;
    /// Number of exchanges the last solve() made.
    int exchanges() const { return m_exchanges; }

private:
    std::vector<int> tightTree();
    void feasibleTree();
    void numberTree();
    bool inSubtree(int node, int root) const;
    int childEnd(int position) const;
    void computeCutValues();
    int leaveEdge() const;
    int enterEdge(int leaving) const;
    void exchange(int leaving, int entering);

    int m_count;
    std::vector<std::pair<int, int>> m_edges;
    std::vector<std::int64_t> m_rank;
    std::vector<std::vector<int>> m_incident;
    std::vector<char> m_inTree;
    std::vector<int> m_parentEdge;
    std::vector<int> m_lim;
    std::vector<int> m_low;
    std::vector<std::int64_t> m_cut;
    std::vector<int> m_postorder;  // tree nodes in postorder (lim order)
    int m_exchanges = 0;
};

/// Network simplex layering of the whole graph: fewer than two nodes or no usable edge gives 0
/// everywhere; otherwise longest path gives the initial ranks and the solver the result.
void layerNetworkSimplex(LGraph& graph);

}  // namespace plexora::layout
