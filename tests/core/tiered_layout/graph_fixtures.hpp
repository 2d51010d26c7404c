/*
 * Turns short literals into the input records of the layout engine, and built graphs back into
 * plain lists that tests can compare. Node and edge lists go through graphOf(), which builds the
 * graph; layersOf() and idsOf() then read it in the order of its nodes. Fields a test leaves out
 * stay empty, so the engine has to fill them in.
 */
#pragma once
// Tiny helpers for building payloads and graphs in the engine's tests.
#include "core/tiered_layout/input_frame.hpp"
#include "core/tiered_layout/payload.hpp"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plexora::layout::testing {

inline std::vector<NodeInput> nodesNamed(std::initializer_list<const char*> ids)
{
    std::vector<NodeInput> nodes;
    for (const char* id : ids)
        nodes.push_back(NodeInput{id, {}, {}, {}, {}, {}, {}});
    return nodes;
}

// A width of 0.0 means that no width is given, so this helper cannot ask for a node of zero width.
inline NodeInput nodeAt(std::string id, double x, double y, double width = 0.0)
{
    NodeInput node{std::move(id), {}, {}, x, y, {}, {}};
    if (width != 0.0)
        node.width = width;
    return node;
}

/// Edges "a>b" without ids.
inline std::vector<EdgeInput> edgesOf(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    std::vector<EdgeInput> edges;
    for (const auto& [s, t] : pairs)
        edges.push_back(EdgeInput{"", s, t, {}, {}});
    return edges;
}

inline std::unique_ptr<LGraph> graphOf(const std::vector<NodeInput>& nodes,
                                       const std::vector<EdgeInput>& edges,
                                       LayoutOptions options = {})
{
    return buildGraph(nodes, edges, &options);
}

inline std::vector<int> layersOf(const LGraph& graph)
{
    std::vector<int> layers;
    for (const LNode* node : graph.nodes)
        layers.push_back(node->layer);
    return layers;
}

inline std::vector<std::string> idsOf(const std::vector<LNode*>& nodes)
{
    std::vector<std::string> ids;
    for (const LNode* node : nodes)
        ids.push_back(node->id);
    return ids;
}

}  // namespace plexora::layout::testing
