#include "core/tiered_layout/p4_placement/bk_compaction.hpp"

#include "core/tiered_layout/p4_placement/layer_coordinates.hpp"

#include <set>
#include <stdexcept>

namespace plexora::layout {

namespace {

struct Constraint {
    int target = 0;    ///< block that must lie beyond
    double sep = 0.0;  ///< least distance between the two centres
};

constexpr double kRiseTolerance = 1e-9;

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

    std::vector<double> centers(blocks.size(), 0.0);
    std::set<int> current;
    for (std::size_t b = 0; b < blocks.size(); ++b)
        if (!constraints[b].empty())
            current.insert(current.end(), static_cast<int>(b));
    std::set<int> next;
    const std::size_t maxPasses = blocks.size() + 2;
    for (std::size_t pass = 0; pass < maxPasses; ++pass) {
        bool changed = false;
        for (auto it = current.begin(); it != current.end(); it = current.erase(it)) {
            const int source = *it;
            for (const Constraint& c : constraints[static_cast<std::size_t>(source)]) {
                const double needed = centers[static_cast<std::size_t>(source)] + c.sep;
                double& target = centers[static_cast<std::size_t>(c.target)];
                if (target < needed - kRiseTolerance) {
                    target = needed;
                    changed = true;
                    // Later blocks are still visited in this pass; earlier ones in the next.
                    if (!constraints[static_cast<std::size_t>(c.target)].empty())
                        (c.target > source ? current : next).insert(c.target);
                }
            }
        }
        if (!changed)
            break;
        current.swap(next);
        next.clear();
    }

    std::vector<double> result(index.nodeCount(), 0.0);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (int node : blocks[b])
            result[static_cast<std::size_t>(node)] = centers[b];
    return result;
}

}  // namespace plexora::layout
