#pragma once
// The route store: polylines recorded for pipes, each valid only while the pipe's two end nodes
// stay where they were when it was recorded.
//
// A route is kept under its pipe's canonical key (output node id, output port name, input node
// id, input port name), together with the positions of the output-side and the input-side end
// node at recording time (as `nodeItemPos` of pipe_painter.hpp measures them). Looking a route up
// with the current end positions returns it while both ends are within `kPosTol` of the recorded
// ones on both axes; once either end has moved further, the route is dropped for good and the
// pipe is drawn by the framework again.
//
// The store needs neither Qt nor the framework. It is not synchronised: fill and read it on the
// GUI thread, where pipes are painted. `store()` is the one store the pipe painter reads.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plexora::wires {

/// Largest per-axis distance between a recorded and a current end-node position at which the
/// route still holds; also the default tolerance of `closeTo`.
inline constexpr double kPosTol = 0.75;

struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// Canonical key of a directed connection: output node id, output port name, input node id,
/// input port name.
using PipeKey = std::array<std::string, 4>;

inline PipeKey pipeKey(std::string outputNodeId, std::string outputPort, std::string inputNodeId,
                       std::string inputPort)
{
    return {std::move(outputNodeId), std::move(outputPort), std::move(inputNodeId), std::move(inputPort)};
}

/// True when both coordinates differ by at most `tol` (inclusive); false when any is NaN.
bool closeTo(Point a, Point b, double tol = kPosTol);

/// One recorded route: the whole polyline in scene coordinates, in painting order (output side
/// first), and the end-node positions when it was recorded.
struct StoredRoute {
    std::vector<Point> points;
    Point src_pos;
    Point dst_pos;
};

class RouteStore {
public:
    /// Records `points` under `key`, replacing an earlier route; fewer than two points remove the
    /// entry instead.
    void put(const PipeKey& key, std::vector<Point> points, Point srcPos, Point dstPos);
    /// A copy of the route when both end positions still match; a route whose ends moved is
    /// removed. None when there is no (longer a) route.
    std::optional<std::vector<Point>> getIfValid(const PipeKey& key, Point srcPos, Point dstPos);
    void discard(const PipeKey& key);
    void clear();
    /// Replaces the whole contents at once; a later pair with an equal key wins.
    void replaceAll(const std::vector<std::pair<PipeKey, StoredRoute>>& routes);

    const std::map<PipeKey, StoredRoute>& routes() const { return m_routes; }

private:
    std::map<PipeKey, StoredRoute> m_routes;
};

/// The module-wide store that the installed pipe painter reads.
RouteStore& store();

} // namespace plexora::wires
