/*
 * Turns an auto-layout request into engine input, runs the engine, and writes the resulting
 * positions back to the canvas. The request is first split into backdrops and ordinary nodes; only
 * the latter become engine nodes and edges, while the backdrops wait to be re-fitted at the end.
 * Nothing on the canvas moves until the engine has returned, so a failure can hand the untouched
 * nodes to the auto-layout that was replaced. Two function-local statics hold the shared state:
 * the engine callable and that replaced auto-layout, which installation has to fill before a
 * fallback can do anything.
 */
#include "core/canvas_arrange/canvas_arrange.hpp"

#include "core/canvas_arrange/canvas_reading.hpp"

#include "support/log.hpp"

#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/progress_report.hpp"

#include <chrono>
#include <exception>
#include <future>
#include <optional>
#include <string>
#include <utility>

namespace plexora::arrange {

namespace {

using nodegraph::AutoLayoutArgs;
using nodegraph::BackdropNode;
using nodegraph::BaseNode;
using nodegraph::NodeGraph;
using AutoLayout = std::function<void(NodeGraph&, const AutoLayoutArgs&)>;

/// How often the GUI thread looks in on a layout computed beside it.
constexpr std::chrono::milliseconds kLayoutPollInterval{20};

layout::LayoutResult runRealEngine(const std::vector<layout::NodeInput>& nodes,
                                   const std::vector<layout::EdgeInput>& edges,
                                   const layout::LayoutOptions& options)
{
    return layout::layout(nodes, edges, &options);
}

// Returned by reference so that a replacement takes effect in place. A long layout reads it from a
// worker thread without a lock, so it must not be replaced while a layout runs.
testing::Engine& engine()
{
    static testing::Engine instance = runRealEngine;
    return instance;
}

/// The auto-layout the adapter replaced; empty until the adapter is installed.
AutoLayout& replacedAutoLayout()
{
    static AutoLayout instance;
    return instance;
}

// Rethrows the stored error to recover its type, since the caller's catch-all also takes
// exceptions that do not derive from std::exception and have no message.
std::string describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

layout::NodeInput engineNode(const BaseNode& node, bool horizontal, bool downStream)
{
    const auto [width, height] = nodeSize(node);
    const QPointF pos = node.pos();
    auto inputs = layout::PortsInput::ofEntries(portSpecs(node, node.input_ports(), horizontal));
    auto outputs = layout::PortsInput::ofEntries(portSpecs(node, node.output_ports(), horizontal));
    // Upstream, a pipe leaves the engine's source through the port it enters on the canvas.
    if (!downStream)
        std::swap(inputs, outputs);
    return {node.id().toStdString(), width, height, pos.x(), pos.y(), std::move(inputs), std::move(outputs)};
}

// The undo step is scoped to the whole function, so node moves and backdrop re-fits are undone
// together.
void moveNodes(NodeGraph& graph, const std::vector<BaseNode*>& nodes, const layout::PositionMap& positions,
               const std::vector<std::pair<BackdropNode*, std::vector<BaseNode*>>>& backdrops)
{
    const nodegraph::UndoStep step(graph, QString::fromUtf8(kUndoLabel));
    for (BaseNode* node : nodes) {
        // A node the engine returned no position for stays where it is.
        if (const layout::Point* pos = positions.find(node->id().toStdString()))
            node->set_pos(pos->x, pos->y);
        nodegraph::progress::report();
    }
    // Runs after every move, because the frames are fitted around the nodes' new places.
    for (const auto& [backdrop, contents] : backdrops) {
        try {
            backdrop->wrap_nodes(contents);
        } catch (...) {
            // A backdrop that cannot be re-fitted keeps its frame; the others still are.
        }
    }
}

/// The engine's layout. `answering`: computed on a thread of its own (the engine reads nothing
/// but its input) while this thread shows the work's progress and answers the window system.
layout::LayoutResult laidOut(const std::vector<layout::NodeInput>& nodes, const std::vector<layout::EdgeInput>& edges,
                             const layout::LayoutOptions& options, bool answering)
{
    if (!answering)
        return engine()(nodes, edges, options);
    // The lambda borrows the caller's vectors and options. That holds even if the loop below
    // throws, because a future from std::async waits for its task when destroyed.
    std::future<layout::LayoutResult> result =
        std::async(std::launch::async, [&] { return engine()(nodes, edges, options); });
    while (result.wait_for(kLayoutPollInterval) != std::future_status::ready)
        nodegraph::WorkProgress::keepAlive();
    // Rethrows here whatever the engine threw on its thread, so both paths fail the same way for
    // the caller.
    return result.get();
}

// Does nothing when no earlier auto-layout was recorded; the nodes then keep their positions.
void fallBack(NodeGraph& graph, const std::vector<BaseNode*>& nodes, bool downStream)
{
    const AutoLayout& previous = replacedAutoLayout();
    if (!previous)
        return;
    AutoLayoutArgs args;
    args.nodes = nodes;
    args.down_stream = downStream;
    previous(graph, args);
}

} // namespace

layout::LayoutOptions layoutOptions(bool horizontal)
{
    layout::LayoutOptions options;
    options.direction = horizontal ? layout::Direction::Right : layout::Direction::Down;
    // Fresh layers and orders every time: where the nodes happen to stand (where they were
    // dropped, in the order they were made) must not decide which way a pipe runs.
    options.interactive = false;
    options.edge_routing = "POLYLINE";
    options.spacing_node_node = kSpacingNodeNode;
    options.spacing_node_node_between_layers = kSpacingBetweenLayers;
    options.spacing_edge_edge = kSpacingEdgeEdge;
    options.spacing_edge_node = kSpacingEdgeNode;
    options.padding_left = kPadding;
    options.padding_top = kPadding;
    return options;
}

void autoLayoutNodes(NodeGraph& graph, const AutoLayoutArgs& args)
{
    // An absent list means the whole graph, while a present but empty one stays empty and ends at
    // the check below.
    const std::vector<BaseNode*> request = args.nodes ? *args.nodes : graph.all_nodes();

    std::vector<std::pair<BackdropNode*, std::vector<BaseNode*>>> backdrops;
    std::vector<BaseNode*> nodes;
    for (BaseNode* node : request) {
        if (!node || !graph.contains(node))
            continue;
        if (auto* backdrop = dynamic_cast<BackdropNode*>(node))
            backdrops.emplace_back(backdrop, backdrop->nodes());
        else
            nodes.push_back(node);
    }
    if (nodes.empty())
        return;

    const bool horizontal = graph.layout_direction() == nodegraph::LayoutDirectionEnum::HORIZONTAL;
    const bool downStream = args.down_stream;

    std::vector<layout::NodeInput> engineNodes;
    engineNodes.reserve(nodes.size());
    for (const BaseNode* node : nodes)
        engineNodes.push_back(engineNode(*node, horizontal, downStream));
    std::vector<layout::EdgeInput> engineEdges;
    for (const EdgeRecord& record : collectEdges(nodes))
        engineEdges.push_back(downStream ? record.toInput() : record.reversed().toInput());

    const auto before = nodesCenter(nodes);
    layout::PositionMap positions;
    std::optional<nodegraph::LongGraphWork> work;
    // Lives until the function returns, so it also spans the moves or the fallback. Its presence
    // is what selects the threaded engine call.
    if (nodes.size() >= nodegraph::GraphWork::kLongFromNodes)
        work.emplace(graph.widget(), QStringLiteral("Laying out nodes"), 0);
    try {
        positions = laidOut(engineNodes, engineEdges, layoutOptions(horizontal), work.has_value()).positions;
    } catch (...) {
        log::error("Auto-layout failed, falling back: " + describe(std::current_exception()), kLoggerName);
        fallBack(graph, nodes, downStream);
        return;
    }

    // The engine places nodes in its own coordinates, so the result is shifted back. With centres
    // (300, 200) before and (120, 80) after, the shift is (180, 120), and a node placed at (24,
    // 24) lands at (204, 144).
    const auto after = positionsCenter(nodes, positions);
    const double dx = before.first - after.first;
    const double dy = before.second - after.second;
    if (dx != 0.0 || dy != 0.0) {
        for (auto& [id, pos] : positions)
            pos = {pos.x + dx, pos.y + dy};
    }
    moveNodes(graph, nodes, positions, backdrops);
}

// The mark keeps a second call from recording autoLayoutNodes as its own fallback, which would
// make a failing engine recurse without end.
void patchNodegraphAutoLayout()
{
    auto& slot = NodeGraph::hooks().autoLayoutNodes;
    if (slot.hasMark(kPatchedMark))
        return;
    replacedAutoLayout() = slot.replace(&autoLayoutNodes);
    slot.setMark(kPatchedMark);
}

namespace testing {

void setEngine(Engine replacement)
{
    // An empty function is swapped for the real engine because calling it would throw
    // std::bad_function_call and send every layout to the fallback.
    engine() = replacement ? std::move(replacement) : Engine(runRealEngine);
}

} // namespace testing

} // namespace plexora::arrange
