/*
 * Computes in which order nodes and edges are handed on, as positions into the caller's vectors
 * rather than copies. canonicalOrder keeps one entry per node id, gives each an integer colour
 * from its ports, and refines the colours through the links until the number of classes stops
 * growing. A breadth-first walk guided by the colours then fixes the node ranks, and the edges are
 * sorted by the ranks of their ends. denseRanks turns both the port labels and the per-round
 * signatures into colours.
 */
#include "core/tiered_layout/canonical_order.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace plexora::layout {

namespace {

using Signature = std::vector<std::int64_t>;

/// The ports of one side as the layout sees them: the count and the ids the caller chose (a
/// generated id names the node, so it is left empty here).
struct SideLabel {
    std::int64_t count = 0;
    std::vector<std::string> ids;
    // Compares the count first and then the ids, following the declaration order. denseRanks sorts
    // by this, so swapping the two fields would change the starting colours and with them the
    // final order.
    auto operator<=>(const SideLabel&) const = default;
};

SideLabel sideLabel(const PortsInput& ports)
{
    switch (ports.kind) {
    case PortsInput::Kind::None:
        return {};
    case PortsInput::Kind::Count:
        // A negative count becomes 0, which makes the side equal to one without ports.
        return {std::max<std::int64_t>(ports.count, 0), {}};
    case PortsInput::Kind::Entries: {
        SideLabel label{static_cast<std::int64_t>(ports.entries.size()), {}};
        // The ids stay in the caller's order, since a port index on an edge refers to the position
        // in this list. Two entries with empty ids give {2, {"", ""}}, which is a different label
        // from a plain count of 2, {2, {}}.
        for (const PortEntry& entry : ports.entries)
            label.ids.push_back(entry.id);
        return label;
    }
    }
    return {};
}

/// The port an edge attaches to, as the input frame picks it: out of range is the first one.
std::int64_t portIndex(const std::optional<std::int64_t>& index, std::int64_t count)
{
    // With a count of 3, index 2 stays 2, while 3, -1 and a missing index all become 0. A side
    // without ports also yields 0, so the result is not proof that a port exists.
    const std::int64_t i = index.value_or(0);
    return i >= 0 && i < count ? i : 0;
}

/// Dense ranks of `keys` in ascending order (equal keys share a rank).
template <typename Key>
std::vector<int> denseRanks(const std::vector<Key>& keys, int& distinct)
{
    // Sorts indices instead of the keys, so ranks can be written back to the original positions.
    // Keys {5, 2, 5} give ranks {1, 0, 1} and distinct = 2. std::sort may leave equal keys in
    // either order, but they share a rank, so the result does not depend on that.
    std::vector<std::size_t> sorted(keys.size());
    std::iota(sorted.begin(), sorted.end(), std::size_t{0});
    std::sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<int> rank(keys.size(), 0);
    distinct = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // After sorting, the previous key is never greater, so "less than" is enough to detect a
        // new value.
        if (i > 0 && keys[sorted[i - 1]] < keys[sorted[i]])
            ++distinct;
        rank[sorted[i]] = distinct;
    }
    // Up to here the variable held the highest rank; adding one turns it into the number of
    // classes. Empty input keeps 0.
    if (!keys.empty())
        ++distinct;
    return rank;
}

// Both ports keep the direction of the edge in either list. In an incoming list the targetPort is
// therefore the one on the node that owns the list.
struct Link {
    std::int64_t sourcePort;
    std::int64_t targetPort;
    std::size_t other;  ///< member index of the node at the other end
};

}  // namespace

CanonicalOrder canonicalOrder(const std::vector<NodeInput>& nodes, const std::vector<EdgeInput>& edges)
{
    // Members: the last occurrence of every id, in the caller's order.
    std::unordered_map<std::string_view, std::size_t> lastOf;  // lookup only
    // The string_view keys of this map and of memberOf point into the ids held by `nodes`, so that
    // vector must not change while they are in use.
    lastOf.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        lastOf[nodes[i].id] = i;
    std::vector<std::size_t> members;
    members.reserve(lastOf.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // For ids a, b, a the map holds a = 2 and b = 1, so the members are positions 1 and 2.
        if (lastOf.at(nodes[i].id) == i)
            members.push_back(i);
    }
    std::unordered_map<std::string_view, std::size_t> memberOf;  // lookup only
    memberOf.reserve(members.size());
    for (std::size_t m = 0; m < members.size(); ++m)
        memberOf[nodes[members[m]].id] = m;

    std::vector<std::pair<SideLabel, SideLabel>> labels;
    labels.reserve(members.size());
    for (std::size_t i : members)
        labels.emplace_back(sideLabel(nodes[i].input_ports), sideLabel(nodes[i].output_ports));

    // Edges the layout keeps (both ends known, not a self-loop), with their ends and ports.
    struct Kept {
        // `edge` is a position in the caller's edge list, but source and target are member
        // indexes, not positions in `nodes`.
        std::size_t edge;
        std::size_t source;
        std::size_t target;
        std::int64_t sourcePort;
        std::int64_t targetPort;
    };
    std::vector<Kept> kept;
    std::vector<std::size_t> dropped;
    std::vector<std::vector<Link>> outgoing(members.size());
    std::vector<std::vector<Link>> incoming(members.size());
    for (std::size_t e = 0; e < edges.size(); ++e) {
        auto s = memberOf.find(edges[e].source);
        auto t = memberOf.find(edges[e].target);
        if (s == memberOf.end() || t == memberOf.end() || s->second == t->second) {
            dropped.push_back(e);
            continue;
        }
        // An edge leaves through the output ports of its source (second) and enters through the
        // input ports of its target (first).
        const std::int64_t sourcePort = portIndex(edges[e].source_port, labels[s->second].second.count);
        const std::int64_t targetPort = portIndex(edges[e].target_port, labels[t->second].first.count);
        kept.push_back({e, s->second, t->second, sourcePort, targetPort});
        outgoing[s->second].push_back({sourcePort, targetPort, t->second});
        incoming[t->second].push_back({sourcePort, targetPort, s->second});
    }

    int classes = 0;
    std::vector<int> colour = denseRanks(labels, classes);
    std::vector<Signature> signatures(members.size());
    std::vector<std::array<std::int64_t, 3>> triples;
    for (int round = 0; round < kRefinementRounds; ++round) {
        for (std::size_t m = 0; m < members.size(); ++m) {
            Signature& signature = signatures[m];
            // Putting the old colour first means classes can split but never merge, and that they
            // keep their relative order from round to round.
            signature.assign(1, colour[m]);
            for (const auto* links : {&outgoing[m], &incoming[m]}) {
                // Sorted (port, port, colour) triples: the edge order does not count.
                triples.clear();
                for (const Link& link : *links)
                    triples.push_back({link.sourcePort, link.targetPort, colour[link.other]});
                std::sort(triples.begin(), triples.end());
                // The length separates the outgoing part from the incoming one. Without it, a node
                // with a single outgoing link and a node with a single incoming link could produce
                // the same numbers.
                signature.push_back(static_cast<std::int64_t>(triples.size()));
                for (const auto& triple : triples)
                    signature.insert(signature.end(), triple.begin(), triple.end());
            }
        }
        int refined = 0;
        // Colours are replaced only after all signatures of the round are built, so each signature
        // reads the previous round's colours. If the class count has not grown, no class was split
        // and further rounds would change nothing.
        std::vector<int> next = denseRanks(signatures, refined);
        colour = std::move(next);
        if (refined == classes)
            break;
        classes = refined;
    }

    std::vector<std::size_t> byColour(members.size());
    std::iota(byColour.begin(), byColour.end(), std::size_t{0});
    std::stable_sort(byColour.begin(), byColour.end(),
                     [&](std::size_t a, std::size_t b) { return colour[a] < colour[b]; });
    // Inverse of byColour. Unlike the colours themselves these ranks are unique, so sorting
    // neighbours by them leaves no ties.
    std::vector<std::size_t> colourRank(members.size());
    for (std::size_t r = 0; r < byColour.size(); ++r)
        colourRank[byColour[r]] = r;
    // Breadth first from the first node by colour not yet reached, neighbours in colour order.
    std::vector<char> seen(members.size(), 0);
    std::vector<std::size_t> traversal;
    traversal.reserve(members.size());
    std::vector<std::size_t> next;
    for (std::size_t start : byColour) {
        if (seen[start])
            continue;
        seen[start] = 1;
        const std::size_t begin = traversal.size();
        traversal.push_back(start);
        // traversal doubles as the queue and grows inside the loop, which is why it is walked by
        // index and not by iterator.
        for (std::size_t cursor = begin; cursor < traversal.size(); ++cursor) {
            const std::size_t v = traversal[cursor];
            next.clear();
            for (const auto* links : {&outgoing[v], &incoming[v]})
                for (const Link& link : *links)
                    if (!seen[link.other]) {
                        // Marked when collected, not when visited, so a neighbour reached through
                        // several links is added once.
                        seen[link.other] = 1;
                        next.push_back(link.other);
                    }
            std::sort(next.begin(), next.end(),
                      [&](std::size_t a, std::size_t b) { return colourRank[a] < colourRank[b]; });
            traversal.insert(traversal.end(), next.begin(), next.end());
        }
    }
    std::vector<std::size_t> rank(members.size());
    CanonicalOrder order;
    order.nodes.reserve(members.size());
    for (std::size_t r = 0; r < traversal.size(); ++r) {
        rank[traversal[r]] = r;
        order.nodes.push_back(members[traversal[r]]);
    }

    std::stable_sort(kept.begin(), kept.end(), [&](const Kept& a, const Kept& b) {
        return std::tuple(rank[a.source], a.sourcePort, rank[a.target], a.targetPort) <
               std::tuple(rank[b.source], b.sourcePort, rank[b.target], b.targetPort);
    });
    order.edges.reserve(edges.size());
    for (const Kept& k : kept)
        order.edges.push_back(k.edge);
    // Dropped edges are still reported, so every edge position appears exactly once in the result.
    order.edges.insert(order.edges.end(), dropped.begin(), dropped.end());
    return order;
}

}  // namespace plexora::layout
