// The starter graph a host may seed a new window with.

#include "ui/canvas_window/canvas_window.hpp"

#include "nodegraph/node_graph.hpp"

namespace plexora::ui {

// No step is guarded: a failure reaches the host, and nodes made before it stay.
void Plexora::setupInitalPlexo()
{
    const QString variableType = QStringLiteral("basic.variable.VAR");
    m_graph->create_node(variableType, QStringLiteral("Variable 1"));
    m_graph->create_node(variableType, QStringLiteral("Variable 2"));
    m_graph->auto_layout_nodes();
    m_graph->clear_selection();
    fitAllNodesInView();
}

} // namespace plexora::ui
