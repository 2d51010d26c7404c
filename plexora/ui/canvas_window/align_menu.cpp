/*
 * Counts the selected nodes that are not backdrops, then sets the state of menu actions found by
 * their label text alone, so renaming an entry changes which rule applies to it.
 */
#include "ui/canvas_window/align_menu.hpp"

#include "nodegraph/backdrop_node.hpp"
#include "nodegraph/node_graph.hpp"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace plexora::ui {
namespace {

const QString kAlignLabel = QStringLiteral("Align");
const QString kDistributePrefix = QStringLiteral("Distribute");

// Works on a copy of the text, so the action keeps its mnemonic: "&Align" compares as "Align".
QString withoutMnemonics(const QAction* action)
{
    return action->text().remove(QLatin1Char('&'));
}

QAction* alignEntry(const QMenu& menu)
{
    const QList<QAction*> actions = menu.actions();
    // Requiring a submenu here is what lets applyAlignMenuRule use align->menu() without a null
    // check.
    const auto found = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
        return action->menu() && withoutMnemonics(action) == kAlignLabel;
    });
    return found == actions.end() ? nullptr : *found;
}

} // namespace

void applyAlignMenuRule(QMenu& menu, int selectedCount)
{
    const bool canAlign = selectedCount >= 2;
    const bool canDistribute = selectedCount >= 3;
    QAction* align = alignEntry(menu);
    if (!align)
        return;
    align->setVisible(canAlign);
    align->setEnabled(canAlign);
    for (QAction* action : align->menu()->actions()) {
        if (action->isSeparator())
            continue;
        // With two nodes selected, canAlign is true and canDistribute false, so the "Distribute"
        // entries are disabled while the others stay usable.
        action->setEnabled(withoutMnemonics(action).startsWith(kDistributePrefix) ? canDistribute : canAlign);
    }
}

void updateAlignMenuForSelection(nodegraph::NodeGraph& graph)
{
    const std::vector<nodegraph::BaseNode*> selected = graph.selected_nodes();
    // Two nodes and one backdrop count as 2.
    const auto count = std::count_if(selected.begin(), selected.end(), [](const nodegraph::BaseNode* node) {
        return !dynamic_cast<const nodegraph::BackdropNode*>(node);
    });
    const nodegraph::NodeGraphMenu* contextMenu = graph.get_context_menu(QStringLiteral("graph"));
    if (contextMenu && contextMenu->qmenu())
        applyAlignMenuRule(*contextMenu->qmenu(), static_cast<int>(count));
}

} // namespace plexora::ui
