// What a graph holds on to for changes made without an undo step: a node's property set again and
// again with push_undo false (as a run shows its values), after one step that can be undone.
// Counters: "heap_growth", the heap in use after the changes minus before (glibc's mallinfo2),
// and "per_change", that growth over the number of changes. Results: results.md.

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view_interface.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>

namespace {

using namespace nodegraph;

class ShownNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("bench.nodes"), QStringLiteral("Shown"), QStringLiteral("ShownNode")}; }
    ShownNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_text_input(QStringLiteral("display"), QStringLiteral("Display"), QStringLiteral("0 items"));
    }
};

double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

/// range(0) changes of a text of range(1) characters.
void BM_UnrecordedPropertySets(benchmark::State& state)
{
    ViewFactory* views = setViewFactory(nullptr);
    const auto changes = state.range(0);
    const std::string padding(static_cast<std::size_t>(state.range(1)), '.');
    double growth = 0;
    for (auto _ : state) {
        auto graph = std::make_unique<NodeGraph>();
        graph->register_node<ShownNode>();
        BaseNode* node = graph->create_node(ShownNode::nodeType().type());
        const double before = heapInUse();
        for (long i = 0; i < changes; ++i)
            node->set_property(QStringLiteral("display"), std::to_string(i) + " items" + padding, false);
        growth = heapInUse() - before;
    }
    state.counters["heap_growth"] = growth;
    state.counters["per_change"] = growth / static_cast<double>(changes);
    setViewFactory(views);
}

BENCHMARK(BM_UnrecordedPropertySets)
    ->Args({100000, 0})
    ->Args({1000, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
