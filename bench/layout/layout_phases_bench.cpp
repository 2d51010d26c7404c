// Google Benchmark timings of the layout entry on two stress shapes: a chain with skip edges
// (long edges through many dummies; the 300-node case is the engine's stated speed goal) and a
// wide fan-out/fan-in (wide layers for ordering, exchanges and compaction).
#include "core/tiered_layout/driver.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using plexora::layout::EdgeInput;
using plexora::layout::NodeInput;

std::vector<NodeInput> nodesOf(int n, double height)
{
    std::vector<NodeInput> nodes;
    for (int i = 0; i < n; ++i)
        nodes.push_back(NodeInput{"n" + std::to_string(i), 140.0, height, {}, {}, {}, {}});
    return nodes;
}

EdgeInput edge(int s, int t)
{
    return EdgeInput{"", "n" + std::to_string(s), "n" + std::to_string(t), {}, {}};
}

void chainWithSkips(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto nodes = nodesOf(n, 60.0);
    std::vector<EdgeInput> edges;
    for (int i = 0; i + 1 < n; ++i)
        edges.push_back(edge(i, i + 1));
    for (int i = 0; i < n; i += 3)
        edges.push_back(edge(i, std::min(i + 7, n - 1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plexora::layout::layout(nodes, edges));
}
BENCHMARK(chainWithSkips)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

void fanOutFanIn(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    const auto nodes = nodesOf(k + 2, 56.0);
    std::vector<EdgeInput> edges;
    for (int i = 1; i <= k; ++i) {
        edges.push_back(edge(0, i));
        edges.push_back(edge(i, k + 1));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(plexora::layout::layout(nodes, edges));
}
BENCHMARK(fanOutFanIn)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
