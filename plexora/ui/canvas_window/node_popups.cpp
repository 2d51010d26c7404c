/*
 * Fills the shared panel for one node and places it beside a badge or the node itself. The two
 * dwell handlers first check that the pointer is still where the dwell began; the documentation
 * one then goes on through the same function that serves immediate display. Content is set before
 * the anchor is worked out, so a failed anchor ends in hiding the panel. pybind11 comes before the
 * Qt headers because Python's headers use the word slots, which Qt by default defines as a macro.
 */
#include <pybind11/pybind11.h>

#include "ui/canvas_window/node_popups.hpp"

#include "ui/canvas_window/canvas_hit_test.hpp"
#include "ui/canvas_window/window_support.hpp"

#include "core/block_docs_panel/block_docs_panel.hpp"
#include "core/block_docs_panel/node_info.hpp"
#include "core/block_docs_panel/pointer_source.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "support/log.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"

namespace plexora::ui::popups {
namespace {

QString orFallback(const std::optional<std::string>& text, const char* fallback)
{
    return text && !text->empty() ? QString::fromStdString(*text) : QString::fromUtf8(fallback);
}

// A popup that cannot be placed must not stay up showing its earlier content somewhere else.
void hideAfterPlacementFailure(docs::BlockDocsPanel& panel)
{
    // To be called inside a catch block, as both callers do, since currentErrorText is given no
    // exception.
    log::debug("Could not place the node popup: " + currentErrorText());
    panel.hide();
}

} // namespace

std::optional<QString> nodeStatusMessage(const nodegraph::BaseNode& node)
{
    // A node whose class does not also derive from NodeStatus gives null here and so has no
    // message.
    const auto* status = dynamic_cast<const callable::NodeStatus*>(&node);
    if (!status)
        return std::nullopt;
    // Tested before the warning, so a node in both states shows its error.
    if (status->isResultError())
        return orFallback(status->lastErrorMessage(), kErrorFallback);
    if (status->isResultWarning())
        return orFallback(status->lastWarningMessage(), kWarningFallback);
    return std::nullopt;
}

std::optional<QPointF> pointerScenePos(const nodegraph::NodeGraph& graph)
{
    const std::optional<QPoint> global = docs::pointer::cursorPos();
    const nodegraph::NodeViewer* viewer = graph.viewer();
    if (!global || !viewer)
        return std::nullopt;
    return viewer->mapToScene(viewer->mapFromGlobal(*global));
}

void showNodeError(nodegraph::NodeGraph& graph, docs::BlockDocsPanel* panel, nodegraph::AbstractNodeItem* view)
{
    if (const std::optional<QPointF> pointer = pointerScenePos(graph);
        pointer && canvas::findNodeUnderErrorIcon(graph, *pointer) != view)
        return;
    const nodegraph::BaseNode* node = canvas::nodeFromView(graph, view);
    if (!panel || !node)
        return;
    // Read now and not when the dwell began, because the node may have been evaluated again in
    // between.
    const std::optional<QString> message = nodeStatusMessage(*node);
    if (!message)
        return;
    panel->setError(node->NODE_NAME(), *message, node->type_());
    QRect anchor;
    // The guard covers the anchor alone: an exception from showForRect below goes on to the
    // caller, unlike in showNodeInfoForView, where that call is inside the try.
    try {
        anchor = canvas::iconGlobalRect(graph, view);
    } catch (...) {
        hideAfterPlacementFailure(*panel);
        return;
    }
    panel->showForRect(anchor);
}

void showNodeInfoAfterDwell(nodegraph::NodeGraph& graph, docs::BlockDocsPanel* panel,
                            nodegraph::AbstractNodeItem* view)
{
    if (const std::optional<QPointF> pointer = pointerScenePos(graph)) {
        if (canvas::findNodeUnderTitle(graph, *pointer) != view || canvas::findNodeUnderErrorIcon(graph, *pointer) ||
            canvas::findNodeUnderInfoIcon(graph, *pointer))
            return;
    }
    showNodeInfoForView(graph, panel, view, false);
}

void showNodeInfoForView(nodegraph::NodeGraph& graph, docs::BlockDocsPanel* panel, nodegraph::AbstractNodeItem* view,
                         bool immediate)
{
    if (!panel || !view)
        return;
    const nodegraph::NodeFactory::Entry* nodeClass = docs::resolveNodeClass(&graph, view->type_());
    if (!nodeClass) {
        // Without this the panel could go on showing another node's documentation as if it
        // belonged to this one.
        panel->hide();
        return;
    }
    panel->setNodeClass(nodeClass);
    try {
        if (immediate) {
            panel->showForRect(canvas::infoIconGlobalRect(graph, view));
        } else {
            const QRect anchor = canvas::nodeGlobalRect(graph, view);
            panel->showForRect(anchor, anchor.top());
        }
    } catch (...) {
        hideAfterPlacementFailure(*panel);
    }
}

} // namespace plexora::ui::popups
