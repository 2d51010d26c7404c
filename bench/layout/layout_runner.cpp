// Lays out one benchmark graph (the common JSON form of generate.py) with the engine and writes
// the result in the evaluator's form: node boxes and edge polylines in the caller's frame plus the
// wall time of each run.
//
//   layout_runner <graph.json> <result.json> [ORTHOGONAL|POLYLINE] [runs] [warm-ups]
//
// `warm-ups` untimed runs (default 1), then `runs` timed runs (default 5) of the whole layout()
// call.

#include "core/tiered_layout/driver.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>

using plexora::layout::EdgeInput;
using plexora::layout::LayoutOptions;
using plexora::layout::LayoutResult;
using plexora::layout::NodeInput;
using plexora::layout::PortsInput;

namespace {

PortsInput portsOf(const nlohmann::json& node, const char* key)
{
    const std::int64_t count = node.value(key, 0);
    return count > 0 ? PortsInput::ofCount(count) : PortsInput::none();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: layout_runner <graph.json> <result.json> [ORTHOGONAL|POLYLINE] [runs] "
                     "[warm-ups]\n";
        return 2;
    }
    nlohmann::json graph;
    std::ifstream(argv[1]) >> graph;
    LayoutOptions options;
    if (argc > 3)
        options.edge_routing = argv[3];
    const int runs = argc > 4 ? std::stoi(argv[4]) : 5;
    const int warmups = argc > 5 ? std::stoi(argv[5]) : 1;

    std::vector<NodeInput> nodes;
    nlohmann::json boxes = nlohmann::json::object();
    for (const auto& n : graph["nodes"]) {
        NodeInput node;
        node.id = n["id"].get<std::string>();
        node.width = n["w"].get<double>();
        node.height = n["h"].get<double>();
        node.input_ports = portsOf(n, "ports_in");
        node.output_ports = portsOf(n, "ports_out");
        nodes.push_back(std::move(node));
    }
    std::vector<EdgeInput> edges;
    for (const auto& e : graph["edges"])
        edges.push_back(EdgeInput{e["id"], e["s"], e["t"], e.value("sp", 0), e.value("tp", 0)});

    LayoutResult result;
    for (int run = 0; run < warmups; ++run)
        result = plexora::layout::layout(nodes, edges, &options);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        result = plexora::layout::layout(nodes, edges, &options);
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }

    nlohmann::json out;
    out["engine"] = options.edge_routing == "ORTHOGONAL" ? "plexora" : "plexora-polyline";
    out["time_ms"] = times;
    for (const auto& [id, p] : result.positions)
        boxes[id] = {p.x, p.y, 0.0, 0.0};
    for (const NodeInput& node : nodes)
        if (boxes.contains(node.id)) {
            boxes[node.id][2] = *node.width;
            boxes[node.id][3] = *node.height;
        }
    out["nodes"] = boxes;
    nlohmann::json routes = nlohmann::json::object();
    for (const auto& [id, route] : result.routes) {
        nlohmann::json points = nlohmann::json::array();
        for (const auto& p : route)
            points.push_back({p.x, p.y});
        routes[id] = points;
    }
    out["edges"] = routes;
    std::ofstream(argv[2]) << out.dump();
    return 0;
}
