// Crossing counting between adjacent layers: the inversion counter, port order on both ends, and
// agreement with a pairwise counter on random layered graphs.
#include "core/tiered_layout/p3_ordering/crossing_count.hpp"

#include "core/tiered_layout/layout_graph.hpp"
#include "layered_fixtures.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace plexora::layout {
namespace {

using testing::LayeredBuilder;

struct InversionCase {
    std::vector<std::int64_t> sequence;
    std::int64_t expected;
};

// Equal values do not count. In 2, 0, 1 the pairs (2, 0) and (2, 1) do. The last case needs the
// full 64 bits: cut to 32 bits, both large values would become 0 and the result would be 1 instead
// of 2.
TEST(CountInversions, CountsStrictlyGreaterEarlierValues)
{
    const std::vector<InversionCase> cases = {
        {{}, 0},
        {{4, 4, 4}, 0},
        {{2, 0, 1}, 2},
        {{0, 1, 2, 3}, 0},
        {{5, 4, 3, 2, 1, 0}, 15},
        {{std::int64_t{1} << 60, 3, std::int64_t{1} << 40}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countInversions(c.sequence), c.expected);
}

// All pairs are inverted in a falling list, so a length of 100 gives 100 * 99 / 2 = 4950, and a
// length of 1 gives 0.
TEST(CountInversions, StrictlyDecreasingListOfLengthNHasNChooseTwo)
{
    for (std::int64_t n : {1, 2, 7, 100}) {
        std::vector<std::int64_t> seq;
        for (std::int64_t v = n; v > 0; --v)
            seq.push_back(v);
        EXPECT_EQ(countInversions(seq), n * (n - 1) / 2);
    }
}

struct PairCase {
    const char* name;
    // (upper node, source port, lower node, target port)
    std::vector<std::tuple<const char*, int, const char*, int>> edges;
    std::int64_t expected;
};

// Two segments between the same two nodes still cross if their port orders differ at the two ends.
// Segments that share a port at one end do not cross, whichever is listed first.
TEST(CountCrossings, PortOrderCountsOnBothEnds)
{
    const std::vector<PairCase> cases = {
        {"ports 0,1 to lower positions 0,1", {{"u", 0, "p", 0}, {"u", 1, "q", 0}}, 0},
        {"ports 0,1 to lower positions 1,0", {{"u", 0, "q", 0}, {"u", 1, "p", 0}}, 1},
        {"ports 0,1 into ports 1,0 of one node", {{"u", 0, "p", 1}, {"u", 1, "p", 0}}, 1},
        {"two sources into one port", {{"u", 0, "p", 0}, {"v", 0, "p", 0}}, 0},
        {"two sources into one port, other order", {{"v", 0, "p", 0}, {"u", 0, "p", 0}}, 0},
        {"one port to two targets", {{"u", 0, "q", 0}, {"u", 0, "p", 0}}, 0},
        {"plain cross", {{"u", 0, "q", 0}, {"v", 0, "p", 0}}, 1},
    };
    for (const auto& c : cases) {
        // The nodes are made in the same order for each case, so u stands before v and p before q.
        LayeredBuilder b;
        b.node("u", 0);
        b.node("v", 0);
        b.node("p", 1);
        b.node("q", 1);
        for (const auto& [s, sp, t, tp] : c.edges)
            b.edge(s, t, sp, tp);
        auto graph = b.finish();
        EXPECT_EQ(countCrossings(*graph), c.expected) << c.name;
    }
}

TEST(CountCrossings, NoLayersOrOneLayerHaveNone)
{
    LGraph empty;
    EXPECT_EQ(countCrossings(empty), 0);
    LayeredBuilder b;
    b.node("a", 0);
    b.node("b", 0);
    EXPECT_EQ(countCrossings(*b.finish()), 0);
}

// The 1 comes from v to q and w to p: v stands before w, but q stands after p.
TEST(CountCrossings, SegmentWhoseSourceIsNotInTheUpperLayerIsIgnored)
{
    LayeredBuilder b;
    b.node("u", 0);
    b.node("v", 1);
    b.node("w", 1);
    b.node("p", 2);
    b.node("q", 2);
    b.edge("v", "q");
    b.edge("w", "p");
    b.edge("u", "p");  // spans two layers: listed under p, but u is not in p's upper layer
    EXPECT_EQ(countCrossings(*b.finish()), 1);
}

/// Every pair of segments between two adjacent layers, compared by their exact ends.
std::int64_t pairwiseCrossings(const LGraph& graph)
{
    std::int64_t total = 0;
    for (std::size_t l = 0; l + 1 < graph.layers.size(); ++l) {
        // The fields are upper position, source port, lower position and target port. Only the
        // source's layer is checked, so the count is meaningful for graphs whose edges all end in
        // the next layer.
        std::vector<std::tuple<int, int, int, int>> segs;
        for (const LEdge* e : graph.edges)
            if (e->sourceNode()->layer == static_cast<int>(l))
                segs.emplace_back(e->sourceNode()->order, e->source->index, e->targetNode()->order,
                                  e->target->index);
        for (std::size_t i = 0; i < segs.size(); ++i) {
            for (std::size_t j = i + 1; j < segs.size(); ++j) {
                const auto [ua, pa, la, qa] = segs[i];
                const auto [ub, pb, lb, qb] = segs[j];
                const auto upA = std::make_pair(ua, pa), upB = std::make_pair(ub, pb);
                const auto loA = std::make_pair(la, qa), loB = std::make_pair(lb, qb);
                // Ends are compared by position first and by port within one node. Both
                // comparisons are strict, so a shared port on either side gives no crossing. Upper
                // ends (0, 1) and (0, 0) with lower ends (1, 0) and (1, 2) do cross.
                if ((upA < upB && loA > loB) || (upA > upB && loA < loB))
                    ++total;
            }
        }
    }
    return total;
}

TEST(CountCrossings, AgreesWithPairwiseCountOnRandomGraphs)
{
    std::mt19937 rng(7);
    // The pairwise count is quadratic in the segments of a layer, so the graphs are kept small.
    for (int round = 0; round < 60; ++round) {
        // Port indices up to 400 as well: counting stays exact past 256 ports.
        const int maxPort = round % 3 == 0 ? 400 : 3;
        auto graph = testing::randomLayered(rng, 2 + round % 5, 9, 2, maxPort);
        EXPECT_EQ(countCrossings(*graph), pairwiseCrossings(*graph)) << "round " << round;
    }
}

}  // namespace
}  // namespace plexora::layout
