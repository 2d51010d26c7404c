// The full node reload (the explorer's "Reload" button) and package management.
//
// A reload stops the background run in progress first, so no earlier run can add to the new node
// list. A reload that fails half-way still leaves the built-in nodes registered and closes its
// progress dialog.

#include "ui/canvas_window/canvas_window.hpp"

#include "support/prompts.hpp"
#include "ui/canvas_window/window_support.hpp"

#include "core/background_loader/background_loader.hpp"
#include "core/binder_settings/auto_wrapper_manager.hpp"
#include "core/theming/theming.hpp"
#include "libraryRegistryDialog/library_registry_dialog.hpp"
#include "support/log.hpp"

#include "nodegraph/node_graph.hpp"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTreeWidget>

namespace py = pybind11;

namespace plexora::ui {
namespace {

// Deletes the ".json" files (exact, case-sensitive suffix) that are regular files of `folder`;
// returns how many went.
int deleteCacheFiles(const QString& folder)
{
    int deleted = 0;
    QDir dir(folder);
    if (!dir.exists())
        return 0;
    // Hidden files are included and symbolic links are left out. The list is complete before the
    // first removal, so deleting files does not disturb the loop.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().endsWith(QLatin1String(".json")) || !entry.isFile())
            continue;
        QFile file(entry.absoluteFilePath());
        // A file that cannot be removed is logged and left out of the count, and the loop goes on
        // with the rest.
        if (file.remove())
            ++deleted;
        else
            log::warning("Failed to delete cache file " + entry.absoluteFilePath().toStdString() + ": "
                         + file.errorString().toStdString());
    }
    return deleted;
}

void setStage(QProgressDialog& progress, const QString& label, int value)
{
    progress.setLabelText(label);
    progress.setValue(value);
    // The loading steps run on this same thread and would otherwise keep the new label from being
    // drawn until they finish.
    processPendingEvents();
}

} // namespace

// Gives the path without creating the folder; when it does not exist, deleteCacheFiles returns 0.
QString Plexora::metadataCacheDir()
{
    return QDir::home().filePath(QStringLiteral(".orvane/plexora_cache"));
}

// Empties the factory, the cache folder and the explorer, then puts the built-in nodes back before
// anything else is loaded, so that a later failure still leaves those in the list. The remaining
// nodes are loaded in the background or, with m_enableAsyncLoading off, step by step here under a
// progress dialog.
void Plexora::onReloadNodes()
{
    // Declared outside the try so that the handler can reach it. A QPointer turns null once its
    // dialog is deleted, so the delete in the handler is harmless whether the dialog was never
    // made, is still open or has already gone.
    QPointer<QProgressDialog> progress;
    try {
        log::info("Starting node reload - unregistering all nodes...");
        stopAsyncLoading();
        try {
            nodegraph::NodeFactory& factory = m_graph->node_factory();
            // Taken before clear(), which would leave nothing to count for the log line.
            const std::size_t count = factory.entries().size();
            factory.clear();
            log::info("Unregistered " + std::to_string(count) + " nodes from node factory");
            log::info("Cleared node factory names mapping");
        } catch (const std::exception& error) {
            // A standard exception from clearing the factory is logged and the reload goes on;
            // anything else thrown here ends in the outer handler.
            log::warning(std::string("Could not fully clear node factory registry: ") + error.what());
        }
        const int deleted = deleteCacheFiles(metadataCacheDir());
        log::info("Cleared " + std::to_string(deleted) + " cache files");
        if (m_nodesTree) {
            m_nodesTree->clear();
            log::info("Cleared node explorer tree");
        }
        {
            // Destroying the manager may release Python objects, so it happens under the GIL. The
            // block ends at once so that the lock is not held during the rest of the reload.
            py::gil_scoped_acquire gil;
            m_autoWrapperManager.reset();
        }
        log::info("Reset node managers");

        // Replaces the list instead of adding to it, so nodes from earlier loads are dropped.
        m_nodeList = builtinNodeClasses();
        log::info("Rebuilt basic node list: " + std::to_string(m_nodeList.size()) + " nodes");
        registerNodeClasses(m_graph->node_factory(), m_nodeList);
        updateNodeExplorer();
        // Follows the registration, here with the built-in types and again further down once the
        // other nodes are loaded.
        restorePlaceholderNodes();
        processPendingEvents();
        statusBar()->showMessage(
            QStringLiteral("Reloading - %1 basic nodes re-registered, loading additional nodes...").arg(nodeListLength()));
        log::info("Re-registered " + std::to_string(m_nodeList.size()) + " basic nodes");

        // On this path the method returns while loading is still going on, so it reports no total;
        // the completion message box belongs to the path below.
        if (m_enableAsyncLoading) {
            initAsyncNodeLoading(true, true);
            statusBar()->showMessage(QStringLiteral("Cache cleared, reloading nodes asynchronously..."));
            return;
        }

        // The null cancel text leaves the dialog without a cancel button, and nothing below asks
        // whether it was cancelled.
        progress = new QProgressDialog(QStringLiteral("Reloading nodes..."), QString(), 0, 100, this);
        progress->setWindowModality(Qt::WindowModal);
        // Without this QProgressDialog would by default wait about four seconds before showing
        // itself.
        progress->setMinimumDuration(0);
        progress->setValue(0);
        progress->show();
        processPendingEvents();
        setStage(*progress, QStringLiteral("Loading package nodes..."), 30);
        initAutoWrapper();
        setStage(*progress, QStringLiteral("Loading custom nodes..."), 60);
        initCustomNodes();
        setStage(*progress, QStringLiteral("Loading extension APIs..."), 70);
        initPluginApiBlocks();
        setStage(*progress, QStringLiteral("Registering nodes..."), 80);
        // The built-in nodes were registered above already, so this call, like the one in the
        // handler, relies on registerNodeClasses accepting a class a second time.
        registerNodeClasses(m_graph->node_factory(), m_nodeList);
        updateNodeExplorer();
        restorePlaceholderNodes();
        progress->setValue(100);
        progress->close();
        // Deleted before the message box opens, so that the window-modal progress dialog does not
        // stay up beside it.
        delete progress;

        const int total = nodeListLength();
        statusBar()->showMessage(QStringLiteral("\u2713 Reload complete - %1 nodes available").arg(total));
        prompts::information(this, QStringLiteral("Reload Complete"),
                                    QStringLiteral("Successfully reloaded:\n"
                                                   "\u2022 Nodes unregistered and re-registered\n"
                                                   "\u2022 Cache files deleted: %1\n"
                                                   "\u2022 Total nodes: %2")
                                        .arg(deleted)
                                        .arg(total));
        log::info("Node reload complete: " + std::to_string(total) + " nodes available");
    } catch (...) {
        // Kept in a local because the same text goes to the log here and to the user at the end.
        const std::string text = currentErrorText();
        log::error("Error reloading nodes: " + text);
        printCurrentTraceback();
        delete progress;
        // Whatever failed, the nodes already in the list stay creatable.
        try {
            registerNodeClasses(m_graph->node_factory(), m_nodeList);
        } catch (...) {
            log::error("Could not register the node list again after the failed reload: " + currentErrorText());
        }
        prompts::warning(this, QStringLiteral("Reload Nodes"),
                                QStringLiteral("Error reloading nodes: ") + QString::fromStdString(text));
    }
}

// Reaches the reload at the end when the dialog was accepted with changes and the user agreed to
// reload. Cancelling, changing nothing, declining or an error returns earlier.
void Plexora::onManagePackages()
{
    try {
        const QString settingsPath = binderSettingsPath();
        if (!QFileInfo::exists(settingsPath)) {
            prompts::warning(this, QStringLiteral("Manage Packages"),
                             QStringLiteral("Configuration file not found: ") + settingsPath);
            return;
        }
        registry::LibraryRegistryDialog dialog(settingsPath, this);
        theming::applyOrvaneStylesheet(&dialog, appContext());
        if (dialog.exec() != QDialog::Accepted || !dialog.configModified())
            return;
        const bool reload = prompts::askYesNo(this, QStringLiteral("Reload Nodes"),
                                              QStringLiteral("Package configuration has been updated.\n\n"
                                                             "Would you like to reload all nodes now?\n"
                                                             "(This will rewrap all packages and update cache files)"),
                                              prompts::Reply::Yes);
        // Declining leaves the manager and the nodes in this window as they were.
        if (!reload)
            return;
        if (m_autoWrapperManager) {
            // Taken just for the call into Python, not while the dialog or the question is open.
            py::gil_scoped_acquire gil;
            m_autoWrapperManager->loadConfig(py::str(settingsPath.toStdString()));
        }
    } catch (...) {
        const std::string text = currentErrorText();
        log::error("Error managing packages: " + text);
        printCurrentTraceback();
        prompts::warning(this, QStringLiteral("Manage Packages"),
                         QStringLiteral("Error opening package manager: ") + QString::fromStdString(text));
        return;
    }
    // Stands outside the try because onReloadNodes catches and reports its own errors; inside,
    // they could be shown as package manager errors.
    onReloadNodes();
}

} // namespace plexora::ui
