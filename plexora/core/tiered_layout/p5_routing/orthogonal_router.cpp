/*
 * Routes edge segments through the gaps between adjacent layers. Segments are first grouped by gap
 * and their tracks counted, then narrow gaps are widened, and only then are bend points written,
 * because widening moves the x values that the bends are computed from. Tracks are assigned twice
 * from the same segment lists, once for the count and once for the positions.
 */
#include "core/tiered_layout/p5_routing/orthogonal_router.hpp"

#include "core/tiered_layout/layout_graph.hpp"
#include "core/tiered_layout/p5_routing/track_assignment.hpp"

#include <cmath>
#include <utility>

namespace plexora::layout {

namespace {

/// Differences up to this are drawn as one straight line.
constexpr double kStraightTolerance = 0.5;

// A height difference of exactly 0.5 still counts as straight.
bool isBent(const LEdge& seg)
{
    return std::fabs(seg.source->y() - seg.target->y()) > kStraightTolerance;
}

/// (right edge of layer i, left edge of layer i + 1) on the current coordinates.
std::pair<double, double> gapBounds(const LGraph& graph, std::size_t i)
{
    // An empty left layer puts the left bound at 0, and an empty right layer makes the gap zero
    // wide.
    const auto& before = graph.layers[i];
    const auto& after = graph.layers[i + 1];
    double left = 0.0;
    if (!before.empty()) {
        left = before.front()->x + before.front()->width;
        for (const LNode* node : before)
            if (node->x + node->width > left)
                left = node->x + node->width;
    }
    double right = left;
    if (!after.empty()) {
        right = after.front()->x;
        for (const LNode* node : after)
            if (node->x < right)
                right = node->x;
    }
    return {left, right};
}

/// Track per bent segment of `segs` (in `segs` order) and the number of tracks.
std::pair<std::vector<int>, int> tracksOf(const std::vector<LEdge*>& segs)
{
    std::vector<std::pair<double, double>> intervals;
    // Straight segments are left out, so the resulting tracks are numbered by position among the
    // bent segments, not by position in `segs`.
    for (const LEdge* seg : segs)
        if (isBent(*seg))
            intervals.emplace_back(seg->source->y(), seg->target->y());
    std::vector<int> tracks = assignTracks(intervals);
    int count = 0;
    for (int t : tracks)
        count = std::max(count, t + 1);
    return {std::move(tracks), count};
}

}  // namespace

void routeEdges(LGraph& graph)
{
    const LayoutOptions& options = graph.options;
    if (options.edge_routing != "ORTHOGONAL") {
        for (LEdge* edge : graph.edges)
            edge->bend_points.clear();
        return;
    }
    const std::size_t layerCount = graph.layers.size();
    if (layerCount < 2)
        return;

    graph.reindex();
    std::vector<std::vector<LEdge*>> incoming(graph.nodes.size());
    for (LEdge* edge : graph.edges)
        incoming[static_cast<std::size_t>(edge->targetNode()->index)].push_back(edge);

    std::vector<std::vector<LEdge*>> gapSegments(layerCount - 1);
    std::vector<int> gapTracks(layerCount - 1, 0);
    for (std::size_t i = 0; i + 1 < layerCount; ++i) {
        // Walking the nodes in layer order, and the edges of each in graph order, fixes the input
        // order that assignTracks falls back on when intervals start at the same height.
        for (const LNode* node : graph.layers[i + 1])
            for (LEdge* edge : incoming[static_cast<std::size_t>(node->index)])
                if (edge->sourceNode()->layer == static_cast<int>(i))
                    gapSegments[i].push_back(edge);
        gapTracks[i] = tracksOf(gapSegments[i]).second;
    }

    for (std::size_t i = 0; i + 1 < layerCount; ++i) {
        const auto [left, right] = gapBounds(graph, i);
        // With spacing_edge_node 10, spacing_edge_edge 8 and two tracks, 36 is needed; a gap of 30
        // moves all later layers by 6. They move together, so the distances among them stay the
        // same. A gap without bent segments still needs both margins.
        const double needed = 2.0 * options.spacing_edge_node
                              + static_cast<double>(gapTracks[i]) * options.spacing_edge_edge;
        const double shortfall = needed - (right - left);
        if (shortfall > 0.0)
            for (std::size_t later = i + 1; later < layerCount; ++later)
                for (LNode* node : graph.layers[later])
                    node->x += shortfall;
    }

    for (std::size_t i = 0; i + 1 < layerCount; ++i) {
        const auto [left, right] = gapBounds(graph, i);
        // Widening changed only x, while bends and tracks depend on y, so this yields the same
        // tracks that the gap was sized for.
        const auto [tracks, trackCount] = tracksOf(gapSegments[i]);
        // At least one slot keeps the division below defined when no segment is bent.
        const int slots = trackCount > 0 ? trackCount : 1;
        const double room = right - left - 2.0 * options.spacing_edge_node;
        const double usable = options.spacing_edge_edge > room ? options.spacing_edge_edge : room;
        const double step = usable / static_cast<double>(slots);
        // Half a step puts each run in the centre of its slot. With left 100, right 136, margins
        // of 10 and two tracks, the step is 8 and the runs lie at 114 and 122.
        const double origin = left + options.spacing_edge_node + step / 2.0;
        std::size_t bent = 0;
        for (LEdge* seg : gapSegments[i]) {
            if (!isBent(*seg)) {
                seg->bend_points.clear();
                continue;
            }
            // `bent` advances only for bent segments, matching how tracksOf numbers them;
            // advancing it for straight ones would pair segments with the wrong tracks.
            const double midX = origin + static_cast<double>(tracks[bent++]) * step;
            seg->bend_points = {Point{midX, seg->source->y()}, Point{midX, seg->target->y()}};
        }
    }
}

}  // namespace plexora::layout
