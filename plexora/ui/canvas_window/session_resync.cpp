// The window header first: it brings Python's headers in ahead of Qt's.
#include "ui/canvas_window/canvas_window.hpp"
#include "ui/canvas_window/session_resync.hpp"

#include "ui/canvas_window/influence.hpp"
#include "ui/canvas_window/node_decoration.hpp"
#include "ui/canvas_window/placeholder_notes.hpp"

#include "core/badge_icons/badge_icons.hpp"
#include "core/binder_settings/auto_wrapper_manager.hpp"
#include "core/callableblock/callable_block.hpp"
#include "core/stdblocks/stdblocks.hpp"
#include "support/guard.hpp"
#include "support/log.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/progress_report.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QTimer>
#include <QUndoStack>

#include <algorithm>

namespace py = pybind11;

namespace plexora::ui {

using nodegraph::BaseNode;

namespace {

constexpr double kFitMarginFraction = 0.08;
constexpr double kFitMinMargin = 80.0;
constexpr double kFitMinExtent = 1.0;

bool isDialogNode(const BaseNode& node)
{
    return node.identifier() == QLatin1String("dialog") || node.type_().startsWith(QLatin1String("dialog."));
}

// Runs `step` on every node of the snapshot, each in its own quiet guard; a load runs it as
// part of its long work.
template <typename Step>
void eachNode(const std::vector<BaseNode*>& nodes, Step step)
{
    for (BaseNode* node : nodes) {
        quietly([&] { step(*node); });
        nodegraph::progress::report();
    }
}

void resendOutput(BaseNode& node)
{
    auto* resendable = dynamic_cast<stdblocks::OutputResendable*>(&node);
    if (resendable && (isDialogNode(node) || node.NODE_NAME() == QLatin1String("VAR")))
        resendable->updateOutputValue();
}

void restoreStructure(BaseNode& node)
{
    if (auto* restorable = dynamic_cast<stdblocks::SessionRestorable*>(&node))
        restorable->restoreFromSession();
    // Connected or expanded optional parameters are shown, so their pipes stay drawn.
    auto* function = dynamic_cast<callable::CallableBlock*>(&node);
    if (function && !function->optionalParams().empty())
        function->settleOptionalParams();
}

void refreshLoopWarning(BaseNode& node)
{
    if (auto* loop = dynamic_cast<stdblocks::IterableWarning*>(&node))
        loop->refreshIterableWarning();
}

} // namespace

QRectF nodesFitRectangle(const nodegraph::NodeGraph& graph)
{
    QRectF united;
    for (BaseNode* node : graph.all_nodes()) {
        nodegraph::NodeItem* view = node->view();
        if (!view)
            continue;
        quietly([&] { united = united.isNull() ? view->sceneBoundingRect() : united.united(view->sceneBoundingRect()); });
    }
    if (united.isNull() || united.width() < kFitMinExtent || united.height() < kFitMinExtent)
        return {};
    const double dx = std::max(kFitMarginFraction * united.width(), kFitMinMargin);
    const double dy = std::max(kFitMarginFraction * united.height(), kFitMinMargin);
    return united.adjusted(-dx, -dy, dx, dy);
}

void fitAllNodesInView(const nodegraph::NodeGraph& graph)
{
    nodegraph::NodeViewer* viewer = graph.viewer();
    const QRectF range = viewer ? nodesFitRectangle(graph) : QRectF();
    if (range.isNull())
        return;
    quietly([&] {
        viewer->setSceneRange(range);
        viewer->updateScene();
    });
}

void resyncNodesAfterSessionLoad(const nodegraph::NodeGraph& graph)
{
    resyncNodesAfterSessionLoad(std::vector<BaseNode*>(graph.all_nodes()));
}

void resyncNodesAfterSessionLoad(const std::vector<BaseNode*>& nodes)
{
    eachNode(nodes, resendOutput);
    eachNode(nodes, restoreStructure);
    eachNode(nodes, resetNodeStatusAfterSessionLoad);
    eachNode(nodes, refreshLoopWarning);
}

void rehideOptionalPortsAfterSessionLoad(const nodegraph::NodeGraph& graph)
{
    eachNode(graph.all_nodes(), [](BaseNode& node) {
        if (auto* function = dynamic_cast<callable::CallableBlock*>(&node)) {
            function->applyOptionalParamVisibility();
            function->syncOptionalPortLabelVisibility();
        }
    });
}

void resetNodeStatusAfterSessionLoad(BaseNode& node)
{
    nodegraph::NodeItem* view = node.view();
    badges::hidePixmapStatusIcon(view);
    if (auto* function = dynamic_cast<callable::CallableBlock*>(&node))
        function->resetResultStatus();
    badges::hidePixmapStatusIcon(view);
}

// --- the window's slots ----------------------------------------------------------------------

void Plexora::fitAllNodesInView()
{
    if (m_graph)
        ui::fitAllNodesInView(*m_graph);
}

void Plexora::onSessionChanged()
{
    // A load starts from an empty undo history (an import adds its one step): what the passes
    // below write into nodes (a slider re-showing its value, say) belongs to the load, not to an
    // edit, so a just-opened session has nothing to undo and no unsaved changes.
    const bool opened = m_graph->undo_stack()->count() == 0;
    m_influence->clear();
    decorateAllCanvasNodes(*m_graph);
    explainPlaceholderNodes();
    resyncNodesAfterSessionLoad(*m_graph);
    if (opened)
        m_graph->clear_undo_stack();
    onGraphChanged(nullptr);
    const auto fit = [this] { guarded("Plexora._fit_all_nodes_in_view", [this] { fitAllNodesInView(); }); };
    // On the next turn of the event loop: never inside the answers of a load that follows.
    nodegraph::GraphWork::soon(this, fit);
    QTimer::singleShot(kSecondFitDelayMs, this, fit);
    QTimer::singleShot(kRehideOptionalPortsDelayMs, this, [this] {
        guarded("Plexora._rehide_optional_ports_after_session_load",
                [this] { rehideOptionalPortsAfterSessionLoad(*m_graph); });
    });
}

void Plexora::restorePlaceholderNodes()
{
    if (m_graph->placeholder_nodes().empty())
        return;
    const std::vector<BaseNode*> restored = m_graph->restore_placeholders();
    // What is still missing may be missing for another reason now.
    explainPlaceholderNodes();
    if (restored.empty())
        return;
    for (BaseNode* node : restored)
        decorateCanvasNode(node);
    resyncNodesAfterSessionLoad(restored);
    onGraphChanged(nullptr);
    log::info("Restored " + std::to_string(restored.size()) + " node(s) whose type is available now");
}

void Plexora::explainPlaceholderNodes()
{
    if (!m_graph || m_graph->placeholder_nodes().empty())
        return;
    std::vector<PackageEntry> entries;
    {
        py::gil_scoped_acquire gil;
        if (m_autoWrapperManager)
            entries = packageEntries(m_autoWrapperManager->configs());
    }
    explainPlaceholders(*m_graph, entries, isAsyncLoading());
}

} // namespace plexora::ui
