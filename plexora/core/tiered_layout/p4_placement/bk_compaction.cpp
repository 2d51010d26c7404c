#include "core/tiered_layout/p4_placement/bk_compaction.hpp"

#include "core/tiered_layout/p4_placement/layer_coordinates.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <stdexcept>

namespace plexora::layout {

namespace {

struct Constraint {
    int target = 0;    ///< block that must lie beyond
    double sep = 0.0;  ///< least distance between the two centres
};

constexpr double kRiseTolerance = 1e-9;

/// Drops the constraints that can never raise their target. A block's constraints towards
/// different blocks do not affect each other, and of those towards one block, one whose
/// separation is not strictly larger than an earlier one's never raises it (the earlier one
/// already brought the target to within the tolerance of that value or beyond). What remains,
/// per target in the original order, are the strict running maxima.
void keepRaisingConstraints(std::vector<std::vector<Constraint>>& constraints)
{
    for (std::vector<Constraint>& list : constraints) {
        std::stable_sort(list.begin(), list.end(),
                         [](const Constraint& a, const Constraint& b) { return a.target < b.target; });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const bool sameTarget = kept > 0 && list[kept - 1].target == list[i].target;
            if (sameTarget && !(list[i].sep > list[kept - 1].sep))
                continue;
            list[kept++] = list[i];
        }
        list.resize(kept);
    }
}

/// The relaxation itself: passes over the blocks in index order until nothing rises or
/// blocks + 2 passes have run.
std::vector<double> relaxInPasses(const std::vector<std::vector<Constraint>>& constraints)
{
    const std::size_t blockCount = constraints.size();
    std::vector<double> centers(blockCount, 0.0);
    std::priority_queue<int, std::vector<int>, std::greater<>> current;
    std::vector<char> queuedNow(blockCount, 0);
    std::vector<int> next;
    std::vector<char> queuedNext(blockCount, 0);
    for (std::size_t b = 0; b < blockCount; ++b)
        if (!constraints[b].empty()) {
            current.push(static_cast<int>(b));
            queuedNow[b] = 1;
        }
    const std::size_t maxPasses = blockCount + 2;
    for (std::size_t pass = 0; pass < maxPasses; ++pass) {
        bool changed = false;
        while (!current.empty()) {
            const int source = current.top();
            current.pop();
            queuedNow[static_cast<std::size_t>(source)] = 0;
            for (const Constraint& c : constraints[static_cast<std::size_t>(source)]) {
                const double needed = centers[static_cast<std::size_t>(source)] + c.sep;
                const auto t = static_cast<std::size_t>(c.target);
                if (!(centers[t] < needed - kRiseTolerance))
                    continue;
                centers[t] = needed;
                changed = true;
                if (constraints[t].empty())
                    continue;
                // Later blocks are still visited in this pass; earlier ones in the next.
                if (c.target > source) {
                    if (!queuedNow[t]) {
                        queuedNow[t] = 1;
                        current.push(c.target);
                    }
                } else if (!queuedNext[t]) {
                    queuedNext[t] = 1;
                    next.push_back(c.target);
                }
            }
        }
        if (!changed)
            break;
        for (int b : next) {
            queuedNext[static_cast<std::size_t>(b)] = 0;
            queuedNow[static_cast<std::size_t>(b)] = 1;
            current.push(b);
        }
        next.clear();
    }

    return centers;
}

/// Separations that are whole multiples of this quantum, with magnitudes summing below 2^31, add
/// up without rounding, and two different sums then differ by far more than the rise tolerance.
constexpr double kQuantum = 1.0 / 1048576.0;  // 2^-20
constexpr double kExactSumLimit = 2147483648.0;  // 2^31

/// When every separation is exact in quanta and the constraints have no cycle, the passes above
/// end, well within their limit, at the longest constrained distance of every block from 0.0,
/// whatever the order of the passes: no rise is ever within the tolerance, so every rise the
/// passes make is one that the plain longest-path recurrence makes too. That value is then
/// computed in one sweep in topological order. Returns false (and computes nothing) otherwise.
bool longestPathsWhenExact(const std::vector<std::vector<Constraint>>& constraints,
                           std::vector<double>& centers)
{
    const std::size_t blockCount = constraints.size();
    double magnitude = 0.0;
    std::vector<int> indegree(blockCount, 0);
    for (const auto& list : constraints) {
        for (const Constraint& c : list) {
            const double units = c.sep / kQuantum;
            if (!std::isfinite(units) || units != std::floor(units))
                return false;
            magnitude += std::fabs(c.sep);
            ++indegree[static_cast<std::size_t>(c.target)];
        }
    }
    if (!(magnitude < kExactSumLimit))
        return false;
    std::vector<int> order;
    order.reserve(blockCount);
    for (std::size_t b = 0; b < blockCount; ++b)
        if (indegree[b] == 0)
            order.push_back(static_cast<int>(b));
    for (std::size_t head = 0; head < order.size(); ++head)
        for (const Constraint& c : constraints[static_cast<std::size_t>(order[head])])
            if (--indegree[static_cast<std::size_t>(c.target)] == 0)
                order.push_back(c.target);
    if (order.size() != blockCount)
        return false;  // a cycle: only the passes and their limit define the result
    centers.assign(blockCount, 0.0);
    for (int source : order)
        for (const Constraint& c : constraints[static_cast<std::size_t>(source)]) {
            const double needed = centers[static_cast<std::size_t>(source)] + c.sep;
            double& target = centers[static_cast<std::size_t>(c.target)];
            if (target < needed)
                target = needed;
        }
    return true;
}

}  // namespace

std::vector<double> compactBlocks(const LayeredIndex& index,
                                  const std::vector<std::vector<int>>& blocks,
                                  const LayoutOptions& options)
{
    std::vector<int> nodeBlock(index.nodeCount(), -1);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (int node : blocks[b])
            nodeBlock[static_cast<std::size_t>(node)] = static_cast<int>(b);

    std::vector<std::vector<Constraint>> constraints(blocks.size());
    for (const std::vector<int>& layer : index.layers) {
        for (std::size_t i = 0; i + 1 < layer.size(); ++i) {
            const int first = layer[i];
            const int second = layer[i + 1];
            const int a = nodeBlock[static_cast<std::size_t>(first)];
            const int b = nodeBlock[static_cast<std::size_t>(second)];
            if (a < 0 || b < 0)
                throw std::logic_error("block compaction: node '" + index.id(a < 0 ? first : second)
                                       + "' is in no block");
            if (a == b)
                continue;
            const double sep = index.height[static_cast<std::size_t>(first)] / 2.0
                               + index.height[static_cast<std::size_t>(second)] / 2.0
                               + spacingBetween(index.isDummy(first), index.isDummy(second), options);
            constraints[static_cast<std::size_t>(a)].push_back({b, sep});
        }
    }

    // Blocks to visit in this pass (a min-heap, since later blocks may join while the pass runs)
    // and in the next one; `queued` keeps each block at most once in each.
    std::vector<double> centers;
    if (!longestPathsWhenExact(constraints, centers)) {
        keepRaisingConstraints(constraints);
        centers = relaxInPasses(constraints);
    }

    std::vector<double> result(index.nodeCount(), 0.0);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (int node : blocks[b])
            result[static_cast<std::size_t>(node)] = centers[b];
    return result;
}

}  // namespace plexora::layout
