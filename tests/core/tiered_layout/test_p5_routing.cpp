// Orthogonal routing: track assignment (against the plain track scan on random intervals), gap
// widening, track positions, and the straight and non-orthogonal cases.
#include "core/tiered_layout/p5_routing/orthogonal_router.hpp"
#include "core/tiered_layout/p5_routing/track_assignment.hpp"

#include "core/tiered_layout/layout_graph.hpp"
#include "core/tiered_layout/p4_placement/cross_placement.hpp"
#include "layered_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>

namespace plexora::layout {
namespace {

using testing::LayeredBuilder;
using Intervals = std::vector<std::pair<double, double>>;

// A track is free once its end is at or below the next interval's lower value, so 0 to 10 and 10
// to 20 share one. Order follows the first value as given, not the lower one: {50, 80} goes before
// {100, 0} and takes track 0. In the last case 6 to 9 returns to track 0, which ended at 5.
TEST(AssignTracks, GreedyByFirstValueOntoTheLowestFreeTrack)
{
    EXPECT_TRUE(assignTracks({}).empty());
    EXPECT_EQ(assignTracks({{0, 10}, {10, 20}}), (std::vector<int>{0, 0}));
    EXPECT_EQ(assignTracks({{10, 20}, {10, 0}}), (std::vector<int>{0, 1}));
    EXPECT_EQ(assignTracks({{100, 0}, {50, 80}}), (std::vector<int>{1, 0}));
    EXPECT_EQ(assignTracks({{0, 5}, {1, 6}, {2, 7}, {6, 9}}), (std::vector<int>{0, 1, 2, 0}));
}

/// The track scan as plainly stated: try every track from 0 upward.
std::vector<int> plainTracks(const Intervals& intervals)
{
    std::vector<std::size_t> order(intervals.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts by the raw first value, whichever way the interval runs. The sort must be stable,
    // because intervals with equal first values are served in input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](auto a, auto b) { return intervals[a].first < intervals[b].first; });
    std::vector<int> tracks(intervals.size());
    std::vector<double> ends;
    for (std::size_t k : order) {
        const double lo = std::min(intervals[k].first, intervals[k].second);
        const double hi = std::max(intervals[k].first, intervals[k].second);
        std::size_t t = 0;
        // The negated test matters for NaN: every comparison with it is false, so a NaN end or
        // bound leaves the track occupied. Writing ends[t] > lo instead would treat such a track
        // as free.
        while (t < ends.size() && !(ends[t] <= lo))
            ++t;
        if (t == ends.size())
            ends.push_back(hi);
        else
            ends[t] = hi;
        tracks[k] = static_cast<int>(t);
    }
    return tracks;
}

TEST(AssignTracks, MatchesThePlainScanOnRandomIntervals)
{
    std::mt19937 rng(13);
    std::uniform_int_distribution<int> coord(0, 60);
    for (int round = 0; round < 200; ++round) {
        // Sizes run from 0 to 39, so the empty input is covered as well.
        Intervals intervals(static_cast<std::size_t>(round % 40));
        for (auto& iv : intervals)
            iv = {coord(rng), coord(rng)};
        // An infinite end blocks its track for all later intervals with finite bounds.
        if (round % 10 == 0 && !intervals.empty())
            intervals.front().second = std::numeric_limits<double>::infinity();
        EXPECT_EQ(assignTracks(intervals), plainTracks(intervals)) << "round " << round;
    }
}

// The expected tracks are written out and not taken from plainTracks, whose sort by < requires an
// ordering that NaN doesn't provide. The two numeric intervals share track 0, since 2 is at or
// below 3, and the NaN one opens track 1.
TEST(AssignTracks, NotANumberNeverQualifiesAsAFreeTrack)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN first value sorts after every number and leaves a NaN end that nothing fits after.
    EXPECT_EQ(assignTracks({{1.0, 2.0}, {nan, 0.0}, {3.0, 4.0}}), (std::vector<int>{0, 1, 0}));
}

/// Layer 0: one source `s` with `fanOut` out-ports (offsets 8, 16, ...); layer 1: one target per
/// port, moved far below the source so that all runs overlap. Nodes 60 wide, 60 apart.
std::unique_ptr<LGraph> fan(int fanOut, LayoutOptions options = {})
{
    LayeredBuilder b(options);
    b.node("s", 0, 56.0, 60.0);
    for (int i = 0; i < fanOut; ++i) {
        const std::string id = "t" + std::to_string(i);
        b.node(id, 1, 56.0, 60.0);
        b.edge("s", id, i, 0);
    }
    auto graph = b.finish();
    placeNodes(*graph);
    // Overrides the y values only after placement, so the columns keep their computed x. Sources
    // leave at 48 or higher up for up to six ports and targets start at 200, so every run covers
    // 48 to 200 and needs a track of its own.
    graph->layers[0][0]->y = 0.0;
    for (std::size_t i = 0; i < graph->layers[1].size(); ++i)
        graph->layers[1][i]->y = 200.0 + 60.0 * static_cast<double>(i);
    return graph;
}

// The front node stands for the whole layer only while all nodes in it are equally wide, because
// narrower ones are centred in their column.
double firstX(const LGraph& graph, std::size_t layer)
{
    return graph.layers[layer].front()->x;
}

std::vector<double> trackXs(const LGraph& graph)
{
    // The set merges edges that share a track and sorts the rest, giving the distinct track
    // positions from left to right. Straight edges have no bends and are left out.
    std::set<double> xs;
    for (const LEdge* e : graph.edges)
        if (!e->bend_points.empty())
            xs.insert(e->bend_points.front().x);
    return {xs.begin(), xs.end()};
}

// The expected positions fit 12 kept free on each side and the remaining 36 split into three slots
// of 12, with a track in the middle of each: 12 + 6 = 18, then 30 and 42.
TEST(RouteEdges, ThreeTracksFitTheDefaultGap)
{
    auto graph = fan(3);
    const double left = firstX(*graph, 0) + 60.0;
    const double before = firstX(*graph, 1);
    ASSERT_EQ(before - left, 60.0);
    routeEdges(*graph);
    EXPECT_EQ(firstX(*graph, 1), before);
    EXPECT_EQ(trackXs(*graph), (std::vector<double>{left + 18, left + 30, left + 42}));
}

// Four slots of 10 plus 12 on each side need 64, so the next layer moves right by 4. The tracks
// then start at 12 + 5 = 17 and end 17 short of the layer.
TEST(RouteEdges, FourTracksWidenTheGapByFour)
{
    auto graph = fan(4);
    const double left = firstX(*graph, 0) + 60.0;
    const double before = firstX(*graph, 1);
    routeEdges(*graph);
    EXPECT_EQ(firstX(*graph, 1), before + 4.0);
    EXPECT_EQ(trackXs(*graph), (std::vector<double>{left + 17, left + 27, left + 37, left + 47}));
}

TEST(RouteEdges, SingleTrackRunsThroughTheMiddleAndStraightSegmentsStayStraight)
{
    LayeredBuilder b;
    b.node("a", 0, 56.0, 60.0);
    b.node("b", 1, 56.0, 60.0);
    b.node("c", 1, 56.0, 60.0);
    b.edge("a", "b");
    b.edge("a", "c");
    auto graph = b.finish();
    placeNodes(*graph);
    routeEdges(*graph);
    const double left = firstX(*graph, 0) + 60.0;
    const LEdge* straight = graph->edges[0];
    const LEdge* bent = graph->edges[1];
    // Guards the next expectation: an edge without bends only proves something if placement really
    // lined up both ports.
    ASSERT_EQ(straight->source->y(), straight->target->y());
    EXPECT_TRUE(straight->bend_points.empty());
    ASSERT_EQ(bent->bend_points.size(), 2u);
    EXPECT_EQ(bent->bend_points[0], (Point{left + 30.0, bent->source->y()}));
    EXPECT_EQ(bent->bend_points[1], (Point{left + 30.0, bent->target->y()}));
}

TEST(RouteEdges, HalfAUnitIsStillStraight)
{
    for (const auto& [offset, bends] : std::vector<std::pair<double, std::size_t>>{{8.5, 0}, {8.6, 2}}) {
        LayeredBuilder b;
        b.node("a", 0);
        b.node("b", 1);
        b.edge("a", "b");
        auto graph = b.finish();
        placeNodes(*graph);
        // Changed after placement, which could otherwise line the ports up again. Against the
        // in-port at 8.0, an offset of 8.5 differs by exactly 0.5 and stays straight, while 8.6
        // gets two bends.
        graph->nodes[0]->out_ports[0]->offset = offset;  // the in-port sits at 8.0
        routeEdges(*graph);
        EXPECT_EQ(graph->edges[0]->bend_points.size(), bends) << offset;
    }
}

TEST(RouteEdges, NonOrthogonalClearsBendsAndMovesNothing)
{
    LayoutOptions options;
    options.edge_routing = "POLYLINE";
    auto graph = fan(6, options);
    // A leftover bend from an earlier run, to show that old bends are removed. Six tracks would
    // also widen the gap under orthogonal routing, so the unchanged x below is a real check.
    graph->edges[2]->bend_points = {Point{1.0, 2.0}};
    const double before = firstX(*graph, 1);
    routeEdges(*graph);
    for (const LEdge* e : graph->edges)
        EXPECT_TRUE(e->bend_points.empty());
    EXPECT_EQ(firstX(*graph, 1), before);
}

TEST(RouteEdges, FewerThanTwoLayersChangeNothing)
{
    LayeredBuilder b;
    b.node("a", 0);
    auto graph = b.finish();
    placeNodes(*graph);
    // A value that placement would not produce, so any move back to the padding would show.
    graph->nodes[0]->x = 3.0;
    routeEdges(*graph);
    EXPECT_EQ(graph->nodes[0]->x, 3.0);
}

TEST(RouteEdges, RandomGraphsGetAxisParallelRunsBetweenTheirLayers)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 30; ++round) {
        auto graph = testing::randomLayered(rng, 2 + round % 5, 8, 2, 4);
        placeNodes(*graph);
        routeEdges(*graph);
        for (const LEdge* e : graph->edges) {
            // The full path from port to port, so an edge without bends is still checked as one
            // segment.
            std::vector<Point> points{{e->source->x(), e->source->y()}};
            points.insert(points.end(), e->bend_points.begin(), e->bend_points.end());
            points.push_back({e->target->x(), e->target->y()});
            for (std::size_t i = 1; i < points.size(); ++i) {
                const bool vertical = points[i].x == points[i - 1].x;
                // Allows the same half unit up to which the router leaves an edge straight; an
                // exact comparison would reject those edges.
                const bool horizontal = std::fabs(points[i].y - points[i - 1].y) <= 0.5;
                EXPECT_TRUE(vertical || horizontal);
            }
            for (const Point& p : e->bend_points) {
                EXPECT_GE(p.x, e->source->x() + graph->options.spacing_edge_node - 1e-9);
                EXPECT_LE(p.x, e->target->x() - graph->options.spacing_edge_node + 1e-9);
            }
        }
    }
}

}  // namespace
}  // namespace plexora::layout
