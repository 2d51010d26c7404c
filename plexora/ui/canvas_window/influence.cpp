/*
 * Holds at most one upstream highlight, as an origin id plus the list of marked nodes.
 * Highlighting always clears the earlier one first, and the two slots end the highlight or shorten
 * the list as the graph changes. Failures of the marking calls are logged at debug level and go no
 * further.
 */
#include <pybind11/pybind11.h>

#include "ui/canvas_window/influence.hpp"

#include "ui/canvas_window/window_support.hpp"

#include "core/upstream_glow/upstream_glow.hpp"
#include "support/log.hpp"

#include "nodegraph/node_graph.hpp"

#include <QSet>

#include <algorithm>

namespace plexora::ui {

void InfluenceTracker::highlight(nodegraph::BaseNode* node)
{
    clear();
    if (!node)
        return;
    // The members are set only once the marking has succeeded; after a failure the tracker stays
    // empty, as clear() left it.
    std::vector<nodegraph::BaseNode*> marked;
    try {
        marked = glow::applyUpstreamInfluenceHighlight(node);
    } catch (...) {
        log::debug("Could not highlight upstream influence nodes: " + currentErrorText());
        return;
    }
    m_originId = glow::nodeId(node);
    m_nodes = std::move(marked);
}

void InfluenceTracker::clear()
{
    // The nodes are copied and the members emptied before the marks are removed, so the tracker is
    // reset even when the removal fails.
    std::vector<nodegraph::BaseNode*> nodes = m_nodes;
    if (m_originId) {
        // The origin is not in the marked list, so it is added here if its id still names a node
        // on the graph.
        if (nodegraph::BaseNode* origin = m_graph.get_node_by_id(*m_originId))
            nodes.push_back(origin);
    }
    m_nodes.clear();
    m_originId.reset();
    if (nodes.empty())
        return;
    try {
        glow::clearInfluenceHighlights(nodes);
    } catch (...) {
        log::debug("Could not clear the influence highlight: " + currentErrorText());
    }
}

void InfluenceTracker::onSelectionChanged()
{
    if (!m_originId)
        return;
    // The origin alone is looked at: a change of a large selection (each node leaving it as a
    // selection is deleted) costs the same as a small one.
    const nodegraph::BaseNode* origin = m_graph.get_node_by_id(*m_originId);
    if (!origin || !origin->selected())
        clear();
}

void InfluenceTracker::onNodesDeleted(const QStringList& nodeIds)
{
    if (!m_originId)
        return;
    const QSet<QString> deleted(nodeIds.begin(), nodeIds.end());
    if (deleted.contains(*m_originId)) {
        clear();
        return;
    }
    // Ids are read through the stored pointers, so the nodes must still exist when their deletion
    // is reported.
    std::erase_if(m_nodes, [&](const nodegraph::BaseNode* node) {
        const std::optional<QString> id = glow::nodeId(node);
        return id && deleted.contains(*id);
    });
}

} // namespace plexora::ui
