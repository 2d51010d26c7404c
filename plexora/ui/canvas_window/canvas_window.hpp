#pragma once
// Plexora: the editor's main window, which the host creates with its application context.
//
// The window builds its user interface (status bar, canvas, node explorer, properties panel,
// toolbar and code panel), registers the built-in nodes, loads the other node sources (custom
// node files, extension API functions and the enabled library packages) in the background or at
// once, groups every registered node class in the node explorer, places nodes from it, follows
// the host's theme, manages custom nodes and packages, shows the live Python script of the
// graph in the code panel, runs that script in the host's console (and stops it) and opens it in
// the host's script editor. On the canvas it keeps if/else pairs whole (ifelse_pairing.hpp) and
// brings the nodes back in line after a session load (session_resync.hpp).
//
// Ownership: the window owns the graph, the node list, the docks and panels and the loaders it
// makes. It is owned by whoever made it (the Python object the host holds); it never deletes
// itself on close.
//
// Python: the host context and the loading dialog are Python objects, probed by attribute.
// Members that touch Python take the GIL themselves; nested event loops (event processing, modal
// dialogs) run with the GIL released. Everything runs on the GUI thread except the node-source
// loaders, which the background loader runs on its worker thread.
//
// Failures: the operations that start work for the user catch and report their own failures;
// every Qt slot and timer of the window runs guarded, so nothing escapes into Qt.

#include <pybind11/pybind11.h>

#include "blockAuthorDialog/block_author_dialog.hpp"
#include "core/background_loader/background_loader.hpp"
#include "core/theming/app_context_carrier.hpp"
#include "support/export.hpp"
#include "ui/canvas_window/node_class.hpp"

#include <QIcon>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QDockWidget;
class QFrame;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QShortcut;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace code_editor {
class CodeViewEditor;
}
namespace nodegraph {
class BaseNode;
class NodeGraph;
} // namespace nodegraph
namespace plexora::binder {
class AutoWrapperManager;
}
namespace plexora::docs {
class BlockDocsPanel;
}
namespace plexora::code_coloring {
class PythonSyntaxHighlighter;
}

namespace plexora::ui {

class CanvasHover;
class InfluenceTracker;
class IfElsePairing;
class SafePropertiesBinWidget;

/// The constructor's switches.
struct WindowOptions {
    /// The menu definition file; none: hotkeys/hotkeys.json under the extension root. An empty
    /// text is used as it stands.
    std::optional<QString> hotkeyPath;
    bool enableAutoWrapper = true;  ///< wrap and load the enabled packages
    bool enableAsyncLoading = true; ///< load node sources in the background
    bool enableCustomNodes = true;  ///< load the custom node folder
};

/// A menu row of the toolbar's fixed tables: text and command name, or a separator (none).
using MenuEntry = std::optional<std::pair<QString, QString>>;

class PLEXORA_API Plexora : public QMainWindow, public AppContextCarrier, public authoring::CustomNodeHost {
    Q_OBJECT
public:
    /// `appContext` is the host's context or None (a context that tests false counts as None).
    /// Takes the GIL itself. A failure to build the user interface propagates.
    Plexora(QWidget* parent, pybind11::object appContext, const WindowOptions& options = {});
    ~Plexora() override;

    pybind11::handle appContext() const override;

    /// "windowIcon" and "refresh"; a new icon on every call; a null icon for any other name.
    static QIcon getIcon(const QString& iconName);

    // --- paths and state ------------------------------------------------------------------
    QString extensionRoot() const override { return m_extensionRoot; }
    /// The host's root folder, or the folder of the running program.
    QString root() const { return m_root; }
    QString hotkeyPath() const { return m_hotkeyPath; }
    nodegraph::NodeGraph* graph() const { return m_graph; }
    QWidget* graphWidget() const { return m_graphWidget; }
    const NodeClassList& nodeList() const { return m_nodeList; }
    bool enableAsyncLoading() const { return m_enableAsyncLoading; }
    /// True while a background run lasts (never set before the first run counts as false).
    bool isAsyncLoading() const { return m_isAsyncLoading.value_or(false); }
    /// The number of node classes in the node list (hidden ones included), as the status bar counts.
    int nodeListLength() const;
    /// What the status bar says when no message of the moment is pending (and when a timed one
    /// runs out): "\u2713 Ready - N nodes available" with N the length of the node list, or the
    /// loading progress while node sources load, followed by the nodes on the canvas whose type
    /// is not available, by function and package.
    QString steadyStatus() const;
    /// The theme of the latest theme application ("light" or "dark"; empty before it).
    QString theming() const { return m_theming; }
    loading::BackgroundLoader* asyncLoader() const { return m_asyncLoader; }
    /// The host's optional loading dialog (a Python object or None). Needs the GIL.
    pybind11::object loadingDialog() const;
    void setLoadingDialog(pybind11::object dialog);

    // --- widgets --------------------------------------------------------------------------
    QTreeWidget* nodesTree() const { return m_nodesTree; }
    QLineEdit* nodeFilter() const { return m_nodeFilter; }
    QDockWidget* explorerDock() const { return m_explorerDock; }
    QDockWidget* propertiesDock() const { return m_propertiesDock; }
    SafePropertiesBinWidget* propertiesBin() const { return m_propertiesBin; }
    /// The node information panel shared by the explorer and the canvas.
    docs::BlockDocsPanel* blockDocsPanel() const { return m_blockDocsPanel; }
    QWidget* codeViewPanel() const { return m_codeViewPanel; }
    code_editor::CodeViewEditor* codeEditor() const { return m_codeEditor; }
    code_coloring::PythonSyntaxHighlighter* codeHighlighter() const { return m_codeHighlighter; }
    QToolButton* copyCodeButton() const { return m_copyCodeButton; }
    QPushButton* toggleCodeButton() const { return m_toggleCodeButton; }
    QPushButton* refreshCodeButton() const { return m_refreshCodeButton; }
    QPushButton* runCodeButton() const { return m_runCodeButton; }
    QPushButton* openScribepadButton() const { return m_openScribepadButton; }
    const std::vector<QPushButton*>& toolbarButtons() const { return m_toolbarButtons; }
    const std::vector<QShortcut*>& canvasShortcuts() const { return m_canvasShortcuts; }

    // --- node explorer (tree, filter, naming) ------------------------------------------------
    void updateNodeExplorer();
    void styleNodesTreeItems();
    void onFilterChanged(const QString& text);
    QString nodeCategory(const NodeClass& nodeClass) const;
    /// The first class of the node list with that class name; null for none or an empty name.
    NodeClassPtr findNodeClass(const QString& className) const;

    // --- node sources ------------------------------------------------------------------------
    void initAutoWrapper();
    void initCustomNodes();
    void initPluginApiBlocks();
    /// The loaders' raw results (node classes on the GUI thread, factories elsewhere); an empty
    /// list after logging a failure. Need the GIL.
    pybind11::list loadCustomNodes();
    pybind11::list loadPluginApiBlocks();
    void initAsyncNodeLoading(bool enableAutoWrapper, bool enableCustomNodes);
    /// The loader list: zero-argument callables named by their source. Needs the GIL.
    pybind11::list createPackageLoaders(bool enableAutoWrapper = true, bool enableCustomNodes = true);
    /// Adds Python node classes to the node list, registers them and refreshes the explorer;
    /// returns the classes taken (objects that are not node classes are skipped with a warning).
    NodeClassList addNodeClasses(pybind11::handle nodeClasses);

    // --- placing nodes -------------------------------------------------------------------------
    void onNodeDoubleClicked(QTreeWidgetItem* item, int column);
    /// Creates a node of `nodeClass` at a scene point; raises what the graph raises.
    nodegraph::BaseNode* placeNode(const NodeClass& nodeClass, QPointF scenePos);
    QPointF viewportCentreInScene() const;

    // --- theme ---------------------------------------------------------------------------------
    void applyTheme();
    /// The host's "theme_changed" event; `eventData` must be a dict (TypeError otherwise).
    void onThemeChanged(pybind11::handle eventData);

    // --- explorer information and actions --------------------------------------------------------
    void updateNodeExplorerInfo(QTreeWidgetItem* item);
    QString customNodeSourcePath(const NodeClass* nodeClass) const;
    void onNodesTreeContextMenu(const QPoint& pos);
    void onCreateNode(const QString& sourcePath = {});

    // --- custom nodes, reload, packages ------------------------------------------------------------
    static bool isCustomNodeClass(const NodeClass* nodeClass);
    int unregisterCustomNodesFromFactory();
    /// Reloads the custom node folder alone; returns the classes it added.
    NodeClassList reloadCustomNodeClasses();
    /// Places a node of the custom node file `moduleStem` (its function `funcName` when given);
    /// null when nothing was placed.
    nodegraph::BaseNode* placeCustomNode(const QString& moduleStem, const QString& funcName = {});
    // The block-authoring dialog's view of the window.
    QStringList reloadCustomNodes() override;
    bool addCustomNodeToCanvas(const QString& moduleStem, const QString& functionName) override;
    void onReloadNodes();
    void onManagePackages();
    /// The metadata cache folder, ~/.orvane/plexora_cache.
    static QString metadataCacheDir();
    /// The wrapper settings file, config/binder_settings.json under the extension root.
    QString binderSettingsPath() const;

    // --- toolbar, menus, commands ----------------------------------------------------------------
    static const std::vector<MenuEntry>& graphMenuEntries();
    static const std::vector<MenuEntry>& editMenuFallbackEntries();
    /// The canvas shortcuts: key sequence and command name, in registration order.
    static const std::vector<std::pair<QString, QString>>& canvasShortcutTable();
    QMenu* graphMenu() const { return m_graphMenu; }
    QMenu* editMenu() const { return m_editMenu; }
    void runHotkeyFunction(const QString& functionName);
    void setRunCodeButtonRunning(bool running);
    bool jupyterCodeRunning() const { return m_jupyterCodeRunning; }
    bool jupyterStopRequested() const { return m_jupyterStopRequested; }
    static QIcon greenRunIcon();
    static QIcon redStopIcon();

    // --- running code in the host console, opening it in the script editor ---------------------
    /// Run Code button: stops the running script while one runs, else prepares a run.
    void onRunCodeClicked();
    /// Checks, shows the code panel, copies the script, raises the console and hands the script
    /// over on the next turn of the event loop.
    void onRunCodeInJupyter();
    /// Hands `code` to the console and ends the run, whatever its outcome.
    void dispatchCodeToJupyter(const QString& code);
    /// Stop request: the kernel's stop flag, an interrupt, OpenCV's windows closed, the stop hook.
    void stopJupyterCode();
    /// Open in Scribepad button: hands the script to the host's script editor.
    void onOpenCodeInScribepad();
    /// The script of the graph as it is now; the code panel shows it afterwards.
    QString currentGraphScript();

    // --- code panel ---------------------------------------------------------------------------
    void refreshCodeView();
    QString generatedCode();
    void onToggleCodeView(bool checked);
    void onCopyCode();
    void highlightCodeForNodes(const std::vector<nodegraph::BaseNode*>& nodes);
    /// Node id -> (first line, last line) of the last successful regeneration.
    const QMap<QString, std::pair<long, long>>& codeNodeLineRanges() const { return m_codeNodeLineRanges; }
    int codeViewGeneration() const { return m_codeViewGen; }

    // --- canvas interaction ----------------------------------------------------------------------
    /// Shows the properties dock when hidden, and raises it.
    void displayPropertiesBin();
    /// Seeds the graph with two unconnected variable nodes, "Variable 1" and "Variable 2", lays
    /// out every node, clears the selection and fits the view. An entry for the host.
    void setupInitalPlexo();
    /// The pointer tracking behind the canvas popups.
    CanvasHover* canvasHover() const { return m_canvasHover; }
    /// The upstream influence shown after a double-click (cleared on a session load).
    InfluenceTracker& influence() const { return *m_influence; }

    // --- canvas housekeeping (session_resync.cpp) -------------------------------------------
    /// Zooms and pans the canvas so every node shows, with a margin.
    void fitAllNodesInView();
    /// After a load or import: clears the upstream influence, decorates and resynchronises every
    /// node, refreshes the code panel, then fits the view twice and hides collapsed optional port
    /// labels again.
    void onSessionChanged();
    /// After node types were registered: nodes kept in place of types that were missing and are
    /// available now become the real nodes with their stored values, resynchronised as after a
    /// load (NodeGraph::restore_placeholders). Does nothing when no placeholder can be restored.
    void restorePlaceholderNodes();
    /// Puts every placeholder's reason in the user's words (package settings and loading state
    /// as they are now) and on its error badge.
    void explainPlaceholderNodes();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    /// Closing the window (its close button, the canvas's Quit, the host's Quit) settles unsaved
    /// changes first (Save / Discard / Cancel); Cancel, a cancelled save dialog or a failed save
    /// keeps the window open.
    void closeEvent(QCloseEvent* event) override;

private:
    // construction and layout
    void initUI();
    void buildCentralLayout();
    void registerBuiltinNodes();
    void subscribeToThemeChanges();

    // node sources
    void connectLoader(loading::BackgroundLoader* loader);
    void loadSourcesSynchronously(bool enableAutoWrapper, bool enableCustomNodes);
    void onAsyncLoadingStarted();
    void onAsyncLoadingProgress(int current, int total, const QString& message);
    void onPackageLoaded(const QString& packageName, const PyRef& nodeClasses, double elapsed);
    void onAsyncLoadingFinished(int totalNodesLoaded);
    void onAsyncLoadingError(const QString& errorMessage);
    void stopAsyncLoading();
    void appendPythonClasses(pybind11::handle nodeClasses, NodeClassList* added);

    // placement
    QString selectedRowClassName(QObject* source) const;
    void showLoadingRefusal();
    /// Lets drags of explorer rows over the canvas reach the window's drag and drop handlers.
    void passExplorerDragsThroughCanvas();

    // toolbar and menus
    void buildMainToolbar(QHBoxLayout* toolbarLayout);
    QPushButton* makeToolbarMenuButton(const QString& title, QMenu* menu, const QIcon& icon = {});
    QPushButton* makeToolbarActionButton(const QString& title, const QIcon& icon = {}, const QString& tooltip = {},
                                         bool checkable = false);
    void populateHotkeyMenu(QMenu* menu, const std::vector<MenuEntry>& entries);
    void registerToolbarHotkeyShortcuts();
    void installMenuCommandResolver();
    /// Removes this thread's trace hook when it is the window's own stop tracer.
    void clearOwnTracer();
    /// Installs the stop hook for scripts run in the namespace `userNamespace` (a dict).
    void raiseKeyboardInterruptInKernel(pybind11::handle userNamespace);

    // code panel
    void initCodeView();
    void onGraphChanged(const QString* propertyName);
    void onCodeViewSelectionChanged(const std::vector<nodegraph::BaseNode*>& selected);

    // canvas
    void connectCanvasInteraction();
    void initCanvasInfoHover();
    void onCanvasNodeDoubleClicked(nodegraph::BaseNode* node);

    struct PythonState;
    std::unique_ptr<PythonState> m_py;

    QString m_extensionRoot;
    QString m_root;
    QString m_hotkeyPath;
    bool m_enableAsyncLoading = true;
    std::optional<bool> m_isAsyncLoading;
    QString m_theming;

    nodegraph::NodeGraph* m_graph = nullptr;
    QWidget* m_graphWidget = nullptr;
    QWidget* m_centralContainer = nullptr;
    QWidget* m_codeViewPanel = nullptr;
    QDockWidget* m_explorerDock = nullptr;
    QLineEdit* m_nodeFilter = nullptr;
    QTreeWidget* m_nodesTree = nullptr;
    QDockWidget* m_propertiesDock = nullptr;
    SafePropertiesBinWidget* m_propertiesBin = nullptr;
    docs::BlockDocsPanel* m_blockDocsPanel = nullptr;
    CanvasHover* m_canvasHover = nullptr;
    std::unique_ptr<InfluenceTracker> m_influence;

    NodeClassList m_nodeList;
    std::shared_ptr<binder::AutoWrapperManager> m_autoWrapperManager;
    QPointer<loading::BackgroundLoader> m_asyncLoader;

    std::vector<QPushButton*> m_toolbarButtons;
    QMenu* m_graphMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QPushButton* m_toggleCodeButton = nullptr;
    QPushButton* m_refreshCodeButton = nullptr;
    QPushButton* m_runCodeButton = nullptr;
    QPushButton* m_openScribepadButton = nullptr;
    bool m_jupyterCodeRunning = false;
    bool m_jupyterStopRequested = false;
    bool m_jupyterCodeExecuting = false; ///< inside the console's hand-over call
    std::vector<QShortcut*> m_canvasShortcuts;

    code_editor::CodeViewEditor* m_codeEditor = nullptr;
    code_coloring::PythonSyntaxHighlighter* m_codeHighlighter = nullptr;
    QToolButton* m_copyCodeButton = nullptr;
    QMap<QString, std::pair<long, long>> m_codeNodeLineRanges;
    int m_codeViewGen = 0;
    /// A regeneration of the code panel waits for the end of the load under way.
    bool m_codeRefreshHeld = false;

    std::unique_ptr<IfElsePairing> m_ifElsePairing;
};

} // namespace plexora::ui
