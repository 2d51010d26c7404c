// The window's canvas interaction: the context menu's Align rule, upstream influence on
// double-click with the properties dock, and the hover popups.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/align_menu.hpp"
#include "ui/canvas_window/canvas_hover.hpp"
#include "ui/canvas_window/influence.hpp"
#include "ui/canvas_window/safe_properties_bin.hpp"

#include "support/guard.hpp"

#include "nodegraph/node_graph.hpp"

#include <QDockWidget>

namespace plexora::ui {

// Runs before the code panel connects to the graph, so that a deletion reaches the influence
// bookkeeping before the code panel's refresh.
void Plexora::connectCanvasInteraction()
{
    m_graph->context_menu_prompt.connect(this, [this](nodegraph::NodeGraphMenu*, nodegraph::BaseNode*) {
        guarded("Plexora._on_graph_context_menu_prompt", [&] { updateAlignMenuForSelection(*m_graph); });
    });
    updateAlignMenuForSelection(*m_graph);

    m_influence = std::make_unique<InfluenceTracker>(*m_graph);
    m_graph->node_double_clicked.connect(this, [this](nodegraph::BaseNode* node) {
        guarded("Plexora._on_canvas_node_double_clicked", [&] { onCanvasNodeDoubleClicked(node); });
    });
    m_graph->node_selection_changed.connect(
        this, [this](const std::vector<nodegraph::BaseNode*>&, const std::vector<nodegraph::BaseNode*>&) {
            guarded("Plexora._on_influence_selection_changed", [&] { m_influence->onSelectionChanged(); });
        });
    m_graph->nodes_deleted.connect(this, [this](const QStringList& ids) {
        guarded("Plexora._on_influence_nodes_deleted", [&] { m_influence->onNodesDeleted(ids); });
    });
}

// The last step of building the user interface: the information panel exists by then.
void Plexora::initCanvasInfoHover()
{
    m_canvasHover = new CanvasHover(*m_graph, m_blockDocsPanel, this);
}

void Plexora::onCanvasNodeDoubleClicked(nodegraph::BaseNode* node)
{
    displayPropertiesBin();
    m_influence->highlight(node);
}

void Plexora::displayPropertiesBin()
{
    if (!m_propertiesDock->isVisible())
        m_propertiesDock->show();
    // Open at a width that shows the editor whole.
    const int wanted = m_propertiesBin->sizeHint().width();
    if (!m_propertiesDock->isFloating() && m_propertiesDock->width() < wanted)
        resizeDocks({m_propertiesDock}, {wanted}, Qt::Horizontal);
    m_propertiesDock->raise();
}

} // namespace plexora::ui
