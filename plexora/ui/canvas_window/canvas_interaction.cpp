// The window's canvas interaction: the context menu's Align rule, upstream influence on
// double-click with the properties dock, the hover popups, and an open menu's keys before the
// canvas's.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/align_menu.hpp"
#include "ui/canvas_window/canvas_hover.hpp"
#include "ui/canvas_window/influence.hpp"
#include "ui/canvas_window/safe_properties_bin.hpp"

#include "support/guard.hpp"

#include "nodegraph/node_graph.hpp"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>

namespace plexora::ui {

namespace {

// While a popup menu is open, a key without Ctrl, Alt or Meta is the menu's: a mnemonic (F for
// "&File"), a move through its entries, or nothing. The canvas's single-key shortcuts (F, L, H,
// D, ...) would otherwise match first and run behind the open menu. Taking the shortcut override
// hands the key to the menu as an ordinary key press.
class MenuKeysFirst : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        event->accept();
        return true;
    }
};

} // namespace

// Runs before the code panel connects to the graph, so that a deletion reaches the influence
// bookkeeping before the code panel's refresh.
void Plexora::connectCanvasInteraction()
{
    QCoreApplication::instance()->installEventFilter(new MenuKeysFirst(this));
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
