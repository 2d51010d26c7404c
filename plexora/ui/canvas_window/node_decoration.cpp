/*
 * Wraps a viewer's focus-out handler in one that runs a reset first, and gives canvas nodes their
 * view decoration in separately guarded steps. The whole-graph walk hands its nodes one by one to
 * the single-node function, so both routes apply the same steps.
 */
#include "ui/canvas_window/node_decoration.hpp"

#include "core/badge_icons/badge_icons.hpp"
#include "core/block_docs_panel/info_badge.hpp"
#include "core/callableblock/widget_alignment.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/placeholder_node.hpp"
#include "nodegraph/progress/progress_report.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QGraphicsSvgItem>
#include <QGraphicsTextItem>

#include <stdexcept>

namespace plexora::ui {

void installViewerModifierResetOnFocusOut(nodegraph::NodeViewer* viewer)
{
    if (!viewer)
        throw std::invalid_argument("the canvas has no viewer");
    auto& slot = viewer->focusOutHook();
    if (slot.hasMark(kModifierResetMark))
        return;
    // Without the mark a second call would wrap the first wrapper, and the reset would run twice
    // on one focus loss.
    slot.setMark(kModifierResetMark);
    auto previous = slot.current();
    slot.replace([previous](nodegraph::NodeViewer& target, QFocusEvent* event) {
        quietly([&] {
            target.clear_key_state();
            if (QGraphicsTextItem* overlay = target.cursorText()) {
                overlay->setPlainText(QString());
                overlay->setVisible(false);
            }
        });
        // Called outside quietly, so an exception from the earlier handler leaves this lambda
        // instead of being swallowed.
        previous(target, event);
    });
}

void decorateCanvasNode(nodegraph::BaseNode* node)
{
    nodegraph::NodeItem* view = node ? node->view() : nullptr;
    if (!view)
        return;
    quietly([&] { view->setToolTip(QString()); });
    quietly([&] { docs::attachNodeInfoIcon(view); });
    quietly([&] { callable::installPortWidgetAlignment(view); });
    if (auto* placeholder = dynamic_cast<nodegraph::PlaceholderNode*>(node)) {
        quietly([&] {
            if (QGraphicsSvgItem* badge = badges::setStatusVectorIcon(view, badges::iconError()))
                badge->setToolTip(placeholder->reason());
        });
    }
}

void decorateAllCanvasNodes(const nodegraph::NodeGraph& graph)
{
    // The walk keeps to the nodes listed when it starts.
    const std::vector<nodegraph::BaseNode*> nodes = graph.all_nodes();
    for (nodegraph::BaseNode* node : nodes) {
        decorateCanvasNode(node);
        // Reported after the node's turn, also for a node that has no view and got no decoration.
        nodegraph::progress::report();
    }
}

} // namespace plexora::ui
