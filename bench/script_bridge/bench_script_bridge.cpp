// Conversion time of generated sessions of 100, 1,000 and 10,000 nodes: chains, fan-in, and a
// mix of if/else groups and for-loops. Growth should stay linear (10k/1k at most about 12x);
// the reported complexity fit shows it.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <string>

namespace {

using plexora::script_bridge::GraphToCodeConverter;
using plexora::script_bridge::Json;

const char* const kSqrt = "numpy.functions.sqrt.numpy_functions_sqrtNode";

Json node(const std::string& type, const std::string& name, Json custom = Json::object())
{
    return Json{{"type_", type}, {"name", name}, {"custom", std::move(custom)}};
}

// Appends one link from an output port to an input port. Each endpoint becomes a two-element
// array: linking n0 "result" to n1 "x" stores {"out": ["n0", "result"], "in": ["n1", "x"]}.
void connect(Json& session, const std::string& from, const std::string& fromPort, const std::string& to,
             const std::string& toPort)
{
    session["connections"].push_back(Json{{"out", {from, fromPort}}, {"in", {to, toPort}}});
}

// Both keys are present from the start, so chain(1), which adds no link, still has an empty array
// under "connections".
Json emptySession()
{
    return Json{{"nodes", Json::object()}, {"connections", Json::array()}};
}

// One variable node followed by count - 1 sqrt nodes, with a connection entry for each step: 100
// gives 99 entries.
Json chain(long count)
{
    Json session = emptySession();
    session["nodes"]["n0"] = node("basic.variable.VAR", "value", {{"var_value", "4.0"}});
    for (long i = 1; i < count; ++i) {
        const std::string id = "n" + std::to_string(i);
        session["nodes"][id] = node(kSqrt, "step", {{"info", "Function: sqrt(x, /)"}});
        connect(session, "n" + std::to_string(i - 1), "result", id, "x");
    }
    return session;
}

// Independent groups of ten nodes: nine variables and the add node they are linked to through
// arg_0 to arg_8. A started group is completed, so 95 would give 100 nodes; the registered sizes
// come out exact.
Json fanIn(long count)
{
    Json session = emptySession();
    for (long group = 0; group * 10 < count; ++group) {
        const std::string sink = "sum" + std::to_string(group);
        session["nodes"][sink] = node("numpy.functions.add.numpy_functions_addNode", "total");
        for (long k = 0; k < 9; ++k) {
            const std::string id = "s" + std::to_string(group) + "_" + std::to_string(k);
            session["nodes"][id] = node("basic.variable.VAR", "term", {{"var_value", std::to_string(k)}});
            connect(session, id, "out", sink, "arg_" + std::to_string(k));
        }
    }
    return session;
}

// Independent units of twelve nodes and fourteen connections. A started unit is completed, so the
// sizes overshoot: 100 gives 9 units and 108 nodes, 10,000 gives 834 units and 10,008 nodes.
Json mixed(long count)
{
    Json session = emptySession();
    for (long unit = 0; unit * 12 < count; ++unit) {
        const std::string u = std::to_string(unit);
        session["nodes"]["v" + u] = node("basic.variable.VAR", "items", {{"var_value", "[1, 4, 9]"}});
        session["nodes"]["i" + u] = node("basic.ifelse.IfElse", "If-Else", {{"statement_1", "len(x) > 2"}});
        session["nodes"]["a" + u] = node(kSqrt, "root", {{"info", "Function: sqrt(x, /)"}});
        session["nodes"]["b" + u] = node("numpy.functions.negative.numpy_functions_negativeNode", "neg");
        session["nodes"]["m" + u] = node("basic.ifelsemerge.IfElseMerge", "End");
        session["nodes"]["l" + u] = node("basic.forloop.ForLoop", "ForLoop");
        session["nodes"]["f" + u] = node(kSqrt, "item root", {{"info", "Function: sqrt(x, /)"}});
        session["nodes"]["c" + u] = node("basic.forloopcollector.ForLoopCollector", "Collector");
        session["nodes"]["p" + u] = node("basic.print.Print", "Print", {{"label", "roots"}});
        session["nodes"]["k" + u] = node("basic.kwargs.Kwargs", "Kwargs");
        session["nodes"]["u" + u] = node("basic.unpack.Unpack", "Unpack", {{"indices", "0, -1"}});
        session["nodes"]["q" + u] = node("basic.print.Print", "Print");
        // The list goes to the If-Else node and to both branches. The two branch outputs lead to
        // the "switch" ports, and the merge node takes both results.
        connect(session, "v" + u, "out", "i" + u, "x");
        connect(session, "v" + u, "out", "a" + u, "x");
        connect(session, "v" + u, "out", "b" + u, "x");
        connect(session, "i" + u, "branch 0", "a" + u, "switch");
        connect(session, "i" + u, "branch 1", "b" + u, "switch");
        connect(session, "a" + u, "result", "m" + u, "branch 0");
        connect(session, "b" + u, "result", "m" + u, "branch 1");
        // The merged value feeds the loop: "current" passes through the sqrt node to the
        // collector's "item", while "done" goes to its "trigger". The Kwargs node gets no
        // connection at all.
        connect(session, "m" + u, "out", "l" + u, "iterable");
        connect(session, "l" + u, "current", "f" + u, "x");
        connect(session, "l" + u, "done", "c" + u, "trigger");
        connect(session, "f" + u, "result", "c" + u, "item");
        connect(session, "c" + u, "out", "p" + u, "in");
        connect(session, "c" + u, "out", "u" + u, "in");
        connect(session, "u" + u, "out_-1", "q" + u, "in");
    }
    return session;
}

// The generator is a template argument, so each shape becomes a benchmark of its own. The session
// is built once, before timing starts.
template <Json (*Make)(long)>
void convertSession(benchmark::State& state)
{
    const Json session = Make(state.range(0));
    size_t length = 0;
    for (auto _ : state) {
        // A new converter per iteration keeps its members from carrying over; constructing it is
        // part of the measured time.
        GraphToCodeConverter converter;
        length = converter.convertSession(session).size();
        benchmark::DoNotOptimize(length);
    }
    // The fit uses the requested size, not the real node count, which for mixed is 108 instead of
    // 100.
    state.SetComplexityN(state.range(0));
    state.counters["script_bytes"] = static_cast<double>(length);
}

// oN fixes the fitted curve to linear, so steeper growth shows up as a larger RMS, not as another
// complexity class.
BENCHMARK(convertSession<chain>)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(convertSession<fanIn>)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(convertSession<mixed>)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Started before the first benchmark and, as a local of main, finalised only after Shutdown.
    pybind11::scoped_interpreter interpreter;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
