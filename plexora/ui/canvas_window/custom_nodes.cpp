// Custom nodes: the test for custom node classes, their removal from the node factory, the
// reload of the custom node folder alone, placing a node of a saved file, and the explorer's
// actions on custom node rows.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/window_support.hpp"

#include "core/block_docs_panel/block_docs_panel.hpp"
#include "core/theming/theming.hpp"
#include "support/gil.hpp"
#include "support/log.hpp"
#include "support/py_convert.hpp"

#include "nodegraph/node_graph.hpp"

#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <QTreeWidget>

namespace py = pybind11;

namespace plexora::ui {
namespace {

// Start of the identifier of every class treated as custom here. The test on factory types adds a
// dot, so there "custom.nodes.blur" matches and "custom.nodes2.blur" does not.
const QString kCustomPrefix = QStringLiteral("custom.nodes");

// The module stem a custom class comes from: its source file's name without ".py".
QString moduleStemOf(const NodeClass& nodeClass)
{
    // completeBaseName() removes only the last suffix: "my.blur.py" gives "my.blur". A class
    // without a source path gives an empty stem.
    if (!nodeClass.sourcePath().isEmpty())
        return QFileInfo(nodeClass.sourcePath()).completeBaseName();
    return {};
}

// For "blur" this accepts the node name "blur" and class names ending in "_blur" or
// "_blur_Fallback". The underscore is required, so a class name ending in "deblur" does not match.
bool matchesFunction(const NodeClass& nodeClass, const QString& funcName)
{
    const QString name = nodeClass.className();
    return nodeClass.nodeName() == funcName || name.endsWith(QLatin1Char('_') + funcName)
           || name.endsWith(QLatin1Char('_') + funcName + QStringLiteral("_Fallback"));
}

} // namespace

// Null gives false, so the result of a failed findNodeClass() can be passed in directly.
bool Plexora::isCustomNodeClass(const NodeClass* nodeClass)
{
    return nodeClass && nodeClass->identifier().startsWith(kCustomPrefix);
}

// Returns how many types were removed. After an exception the count covers those removed before
// it, and the caller carries on.
int Plexora::unregisterCustomNodesFromFactory()
{
    int count = 0;
    try {
        nodegraph::NodeFactory& factory = m_graph->node_factory();
        // The types are collected first and removed in a second loop, so that no entry goes away
        // while entries() is being walked.
        QStringList doomed;
        for (const nodegraph::NodeFactory::Entry& entry : factory.entries()) {
            if (entry.type.type().startsWith(kCustomPrefix + QLatin1Char('.'))
                || entry.type.identifier.startsWith(kCustomPrefix))
                doomed << entry.type.type();
        }
        for (const QString& type : doomed) {
            factory.unregister_node(type);
            ++count;
        }
    } catch (const std::exception& error) {
        log::warning(std::string("Could not unregister custom nodes from factory: ") + error.what());
    }
    return count;
}

// Old classes leave the factory and m_nodeList before the folder is loaded, so a reloaded class
// does not meet its former self under the same type. Returns the classes built from the load,
// which may be none.
NodeClassList Plexora::reloadCustomNodeClasses()
{
    log::info("Reloading custom nodes only...");
    unregisterCustomNodesFromFactory();
    NodeClassList kept;
    for (const NodeClassPtr& nodeClass : m_nodeList)
        if (!isCustomNodeClass(nodeClass.get()))
            kept.push_back(nodeClass);
    m_nodeList = kept;

    NodeClassList added;
    {
        py::gil_scoped_acquire gil;
        py::list items = loadCustomNodes();
        for (py::handle item : items) {
            py::object candidate = py::reinterpret_borrow<py::object>(item);
            // A callable without type_ is taken as a function that makes the node class. One that
            // raises is skipped, so a single broken item does not end the reload.
            if (PyCallable_Check(item.ptr()) && !py::hasattr(item, "type_")) {
                try {
                    candidate = candidate();
                } catch (py::error_already_set&) {
                    continue;
                }
            }
            // Checked after the call as well, since the callable may have returned None or some
            // other object.
            if (candidate.is_none() || !py::hasattr(candidate, "type_"))
                continue;
            if (NodeClassPtr nodeClass = NodeClass::fromPython(candidate))
                added.push_back(nodeClass);
        }
    }
    if (!added.empty()) {
        m_nodeList.insert(m_nodeList.end(), added.begin(), added.end());
        try {
            registerNodeClasses(m_graph->node_factory(), added);
        } catch (...) {
            log::error("Failed to register custom nodes: " + currentErrorText());
            // When registering them together fails, each class is tried alone, so that one bad
            // class does not keep the others out of the factory.
            for (const NodeClassPtr& nodeClass : added) {
                try {
                    nodeClass->registerWith(m_graph->node_factory());
                } catch (...) {
                    log::warning("Skipping custom node " + nodeClass->nodeName().toStdString() + ": "
                                 + currentErrorText());
                }
            }
        }
    }
    // Runs even when nothing was loaded, so that rows of removed classes disappear. Explorer and
    // placeholders come after the registration because they are to work with the new classes.
    updateNodeExplorer();
    restorePlaceholderNodes();
    const QString message = QStringLiteral("Custom Nodes refreshed (%1 node(s))").arg(added.size());
    statusBar()->showMessage(message);
    log::info(message.toStdString());
    return added;
}

// Returns null when a load is running, when no class matches or when placing throws; the last two
// are logged here and do not reach the caller as exceptions.
nodegraph::BaseNode* Plexora::placeCustomNode(const QString& moduleStem, const QString& funcName)
{
    if (isAsyncLoading()) {
        showLoadingRefusal();
        return nullptr;
    }
    // The module must match exactly (blur never picks blur2's classes), and a function name that
    // matches no class of the module places nothing rather than some other function.
    NodeClassPtr chosen;
    for (const NodeClassPtr& nodeClass : m_nodeList) {
        if (!isCustomNodeClass(nodeClass.get()) || moduleStemOf(*nodeClass) != moduleStem)
            continue;
        // An empty function name accepts any class of the module, so the first one in m_nodeList
        // order is placed.
        if (!funcName.isEmpty() && !matchesFunction(*nodeClass, funcName))
            continue;
        chosen = nodeClass;
        break;
    }
    if (!chosen) {
        log::warning("No custom node found for module=" + moduleStem.toStdString()
                     + " func=" + (funcName.isEmpty() ? std::string("None") : funcName.toStdString()));
        return nullptr;
    }
    try {
        nodegraph::BaseNode* node = placeNode(*chosen, viewportCentreInScene());
        if (node) {
            // Clearing first leaves the new node as the only selected one. If placeNode() gives
            // null, the user's selection is kept.
            m_graph->clear_selection();
            node->set_selected(true);
        }
        log::info("Added custom node '" + chosen->nodeName().toStdString() + "' to canvas");
        return node;
    } catch (...) {
        log::error("ERROR adding custom node to canvas: " + currentErrorText());
        return nullptr;
    }
}

// --- explorer actions -----------------------------------------------------------------------

// Only the file the class was generated from: a guess from a split class name could open (and
// later overwrite) another file.
QString Plexora::customNodeSourcePath(const NodeClass* nodeClass) const
{
    if (!nodeClass || nodeClass->sourcePath().isEmpty())
        return {};
    // The file may have been moved or deleted since the class was loaded; the empty result then
    // suppresses the Edit menu.
    return QFileInfo(nodeClass->sourcePath()).isFile() ? nodeClass->sourcePath() : QString();
}

void Plexora::onNodesTreeContextMenu(const QPoint& pos)
{
    QTreeWidgetItem* item = m_nodesTree->itemAt(pos);
    if (!item)
        return;
    NodeClassPtr nodeClass = findNodeClass(item->data(0, Qt::UserRole).toString());
    if (!isCustomNodeClass(nodeClass.get()))
        return;
    const QString path = customNodeSourcePath(nodeClass.get());
    if (path.isEmpty())
        return;
    QMenu menu(m_nodesTree);
    QAction* edit = menu.addAction(QStringLiteral("Edit"));
    QAction* chosen = nullptr;
    // exec() runs its own event loop until the menu closes. Releasing the GIL lets other Python
    // threads go on meanwhile.
    chosen = withGilReleased([&] { return menu.exec(m_nodesTree->viewport()->mapToGlobal(pos)); });
    // Dismissing the menu gives null, which never equals edit.
    if (chosen == edit)
        onCreateNode(path);
}

QStringList Plexora::reloadCustomNodes()
{
    QStringList types;
    for (const NodeClassPtr& nodeClass : reloadCustomNodeClasses())
        types << nodeClass->typeString();
    return types;
}

bool Plexora::addCustomNodeToCanvas(const QString& moduleStem, const QString& functionName)
{
    return placeCustomNode(moduleStem, functionName) != nullptr;
}

void Plexora::updateNodeExplorerInfo(QTreeWidgetItem* item)
{
    if (!m_blockDocsPanel)
        return;
    try {
        NodeClassPtr nodeClass = item ? findNodeClass(item->data(0, Qt::UserRole).toString()) : nullptr;
        const nodegraph::NodeFactory::Entry* entry =
            nodeClass ? m_graph->node_factory().get(nodeClass->typeString()) : nullptr;
        // The panel needs both a known class and its factory entry. It also stays hidden while
        // this window is not visible.
        if (!entry || !isVisible()) {
            m_blockDocsPanel->hide();
            return;
        }
        // Set before showing, so the panel does not appear with the previous node's text.
        m_blockDocsPanel->setNodeClass(entry);
        m_blockDocsPanel->showFor(m_explorerDock);
    } catch (...) {
        m_blockDocsPanel->hide();
    }
}

void Plexora::onCreateNode(const QString& sourcePath)
{
    auto* dialog = new authoring::BlockAuthorDialog(this, sourcePath);
    // Modeless: each call opens a further dialog, which goes when it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    theming::applyOrvaneStylesheet(dialog, appContext());
    dialog->show();
}

} // namespace plexora::ui
