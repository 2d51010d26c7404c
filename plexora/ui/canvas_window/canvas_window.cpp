// The window's construction: paths, the user interface, the built-in nodes, the node sources and
// the theme, in that order.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/dock_placement.hpp"
#include "ui/canvas_window/ifelse_pairing.hpp"
#include "ui/canvas_window/influence.hpp"
#include "ui/canvas_window/node_decoration.hpp"
#include "ui/canvas_window/python_state.hpp"
#include "ui/canvas_window/safe_properties_bin.hpp"
#include "ui/canvas_window/window_support.hpp"

#include "core/block_docs_panel/block_docs_panel.hpp"
#include "core/block_docs_panel/node_info.hpp"
#include "core/canvas_patches/canvas_patches.hpp"
#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"
#include "support/graph_prompts.hpp"
#include "support/unsaved_changes.hpp"
#include "support/guard.hpp"
#include "support/log.hpp"
#include "support/py_convert.hpp"

#include "code_editor/paste_guard.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/placeholder_node.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <dlfcn.h>

namespace py = pybind11;

namespace plexora::ui {
namespace {

// Applied to the explorer dock in initUI, so that widening the dock cannot take more than 370
// pixels from the canvas.
constexpr int kExplorerMaxWidth = 370;
// A first size that shows the explorer, a graph of a few nodes and the code panel side by side,
// kept within the screen.
constexpr QSize kInitialSize(1440, 900);

// The package root: the parent of the folder that holds this module.
QString moduleExtensionRoot()
{
    // dladdr finds the loaded binary that contains this function's own address, so the result
    // follows the module and not the host program. It returns 0 on failure, and the current folder
    // then stands in.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&moduleExtensionRoot), &info) == 0 || !info.dli_fname)
        return QDir::currentPath();
    // Each absolutePath drops one path element: /opt/app/lib/module.so gives /opt/app/lib, then
    // /opt/app.
    return QFileInfo(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath()).absolutePath();
}

// The folder comes from the first program argument as it was given, without being made absolute:
// "bin/tool" gives "bin" and a bare "tool" gives ".". With no arguments the result is a null
// string.
QString programFolder()
{
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).path();
}

} // namespace

// The steps depend on each other: the paths and m_py are read by initUI, initUI makes the graph
// and the docks that the later steps fill, and the theme is applied once the widgets exist.
Plexora::Plexora(QWidget* parent, py::object appContext, const WindowOptions& options)
    : QMainWindow(parent)
{
    // Held for the whole constructor, because the context is probed and copied here. Taking it
    // again is harmless when the caller already holds it.
    py::gil_scoped_acquire gil;
    prompts::routeGraphDialogs(); // done at module load too; C++ callers may not load the module
    code_editor::installPasteGuard(); // the host installs it too; without a host, this window does
    // Must come before initUI, which picks the canvas colours through appContext(); while m_py is
    // null that returns None and the host's context would be passed over.
    m_py = std::make_unique<PythonState>();
    setWindowTitle(QStringLiteral("Plexora"));
    setWindowIcon(getIcon(QStringLiteral("windowIcon")));
    m_extensionRoot = moduleExtensionRoot();
    const bool contextGiven = !appContext.is_none() && pyTruthy(appContext);
    m_py->appContext = contextGiven ? appContext : py::none();
    m_root = contextGiven && py::hasattr(appContext, "root_path")
                 ? QString::fromStdString(pyStr(appContext.attr("root_path")))
                 : programFolder();
    m_hotkeyPath = options.hotkeyPath.value_or(
        QDir(m_extensionRoot).filePath(QStringLiteral("hotkeys/hotkeys.json")));
    setAcceptDrops(true);
    // boundedTo takes the smaller value of each dimension: an available area of 1280 x 1000 gives
    // a window of 1280 x 900. Without a screen the default size stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(kInitialSize.boundedTo(screen->availableSize()));

    initUI();

    m_propertiesBin = new SafePropertiesBinWidget(*m_graph);
    m_propertiesBin->setWindowFlags(m_propertiesBin->windowFlags() | Qt::Tool);
    // The class is looked up by the node's type each time the text is asked for, so the answer
    // follows what the factory holds at that moment. No documentation gives an empty text.
    m_propertiesBin->setInfoTextSource([graph = m_graph](const nodegraph::BaseNode& node) {
        return docs::formatNodeInfoText(graph->node_factory().get(node.type_())).value_or(QString());
    });
    m_propertiesDock->setWidget(m_propertiesBin);

    // registerBuiltinNodes reads m_nodeList, so the list is filled first.
    m_nodeList = builtinNodeClasses();
    m_enableAsyncLoading = options.enableAsyncLoading;
    registerBuiltinNodes();

    // Either way the built-in nodes are already registered and listed, so the explorer has content
    // before the slower sources arrive.
    if (m_enableAsyncLoading)
        initAsyncNodeLoading(options.enableAutoWrapper, options.enableCustomNodes);
    else
        loadSourcesSynchronously(options.enableAutoWrapper, options.enableCustomNodes);

    applyTheme();
    subscribeToThemeChanges();
}

// Stops the loader before taking the GIL, then lets go of the members tied to Python.
Plexora::~Plexora()
{
    stopAsyncLoading();
    // Members are destroyed after this body, when the scoped GIL is gone again, so these three are
    // emptied here while it is held. The GIL cannot be taken once the interpreter has shut down,
    // hence the test.
    if (Py_IsInitialized()) {
        py::gil_scoped_acquire gil;
        m_nodeList.clear();
        m_autoWrapperManager.reset();
        m_py.reset();
    }
}

void Plexora::closeEvent(QCloseEvent* event)
{
    // Starts as true, so an error that guarded catches before the assignment does not keep the
    // window from closing. A window without a graph has nothing to settle.
    bool mayClose = true;
    guarded("Plexora.closeEvent", [&] {
        mayClose = !m_graph
                   || prompts::settleUnsavedChanges(*m_graph, this, QStringLiteral("Close Plexora"),
                                                    QStringLiteral("closing the editor"));
    });
    if (!mayClose) {
        statusBar()->showMessage(QStringLiteral("Close cancelled"));
        // Ignoring the event is what keeps the window open; the return also skips the base class
        // handler.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// Returns a borrowed handle: the reference count is not raised, so a caller that keeps the context
// takes its own reference, as subscribeToThemeChanges does. None is returned before m_py is made
// and after the destructor resets it.
py::handle Plexora::appContext() const
{
    return m_py ? py::handle(m_py->appContext) : py::handle(Py_None);
}

py::object Plexora::loadingDialog() const
{
    return m_py->loadingDialog;
}

void Plexora::setLoadingDialog(py::object dialog)
{
    // The assignment drops the reference to the previous dialog, which may destroy that Python
    // object, so the caller must hold the GIL.
    m_py->loadingDialog = std::move(dialog);
}

// The only guarded step of construction: a failure leaves the explorer empty and the status at
// "Ready", and loading goes on.
void Plexora::registerBuiltinNodes()
{
    if (!m_graph || !m_nodesTree)
        return;
    // Registration comes before the explorer update, and the status is written last, so the count
    // is shown only when both have succeeded.
    try {
        registerNodeClasses(m_graph->node_factory(), m_nodeList);
        updateNodeExplorer();
        processPendingEvents();
        statusBar()->showMessage(QStringLiteral("Ready - %1 basic nodes loaded").arg(nodeListLength()));
    } catch (...) {
        // The error text is taken from the exception being handled, so this call belongs inside
        // the catch block.
        log::warning("Warning: Failed to initialize node explorer: " + currentErrorText());
        printCurrentTraceback();
    }
}

// Builds the canvas first, then the central layout around it, then the two docks. It leaves the
// properties dock empty; the constructor sets its widget afterwards.
void Plexora::initUI()
{
    statusBar()->setStyleSheet(QStringLiteral("background-color: #16825d; color: #ffffff;"));
    statusBar()->showMessage(QStringLiteral("Ready"));
    // A message shown for a while gives way to what holds now, not to a blank bar.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        // Qt sends an empty text when a timed message runs out or the bar is cleared. showMessage
        // emits this signal again with the new text, and the test for empty ends that round.
        if (text.isEmpty())
            guarded("Plexora steady status", [this] { statusBar()->showMessage(steadyStatus()); });
    });

    m_graph = new nodegraph::NodeGraph(this);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    if (m_graph->viewer())
        m_graph->viewer()->setAttribute(Qt::WA_AcceptTouchEvents, false);
    plexora::canvas::hardenNodeViewer(m_graph->viewer());
    installViewerModifierResetOnFocusOut(m_graph->viewer());

    // Installed before the menu file is read, so the resolver is in place when the menu's commands
    // are set up.
    installMenuCommandResolver();
    // A missing or unreadable menu file costs the canvas menu, not the window.
    try {
        // MenuFileError is the one exception type caught here; anything else leaves initUI and
        // makes the construction fail.
        m_graph->set_context_menu_from_file(m_hotkeyPath);
    } catch (const nodegraph::MenuFileError& error) {
        log::warning(std::string("Could not build the canvas menu: ") + error.what());
    }
    registerToolbarHotkeyShortcuts();

    connectCanvasInteraction();

    setCentralWidget(m_graph->widget());
    const theming::CanvasColors colors = theming::canvasColors(theming::resolveThemeId(this, appContext()));
    m_graph->set_background_color(colors.background.red, colors.background.green, colors.background.blue);
    m_graph->set_grid_color(colors.grid.red, colors.grid.green, colors.grid.blue);
    // buildCentralLayout moves this widget into its splitter, so the member must be set before
    // that call.
    m_graphWidget = m_graph->widget();
    // Before the code panel connects: a deletion's pair clean-up runs before the script refresh.
    m_ifElsePairing = std::make_unique<IfElsePairing>(*m_graph);
    // A new placeholder triggers a pass over all placeholders, so the node itself is needed just
    // for the type test.
    m_graph->node_created.connect(this, [this](nodegraph::BaseNode* node) {
        if (dynamic_cast<nodegraph::PlaceholderNode*>(node))
            guarded("Plexora placeholder notes", [this] { explainPlaceholderNodes(); });
    });
    m_graph->session_changed.connect(this, [this](const QString&) {
        guarded("Plexora._on_session_changed", [this] { onSessionChanged(); });
    });
    buildCentralLayout();
    // PreventContextMenu, unlike NoContextMenu, does not pass the request on to the parent, so the
    // main window's own dock menu stays away and right clicks reach the widget as mouse events.
    m_centralContainer->setContextMenuPolicy(Qt::PreventContextMenu);
    m_graphWidget->setContextMenuPolicy(Qt::PreventContextMenu);

    m_explorerDock = new QDockWidget(QStringLiteral("Nodes Explorer"), this);
    m_explorerDock->setMaximumWidth(kExplorerMaxWidth);
    m_explorerDock->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* content = new QWidget(m_explorerDock);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_nodeFilter = new QLineEdit(content);
    m_nodeFilter->setPlaceholderText(QStringLiteral("Filter nodes..."));
    connect(m_nodeFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        guarded("Plexora.onFilterChanged", [&] { onFilterChanged(text); });
    });
    auto* refreshButton = new QPushButton(content);
    refreshButton->setIcon(getIcon(QStringLiteral("refresh")));
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        // Rebuilds the tree from the classes already known; the Reload button below is the one
        // that clears caches and loads the nodes again.
        guarded("Plexora.updateNodeExplorer", [&] { updateNodeExplorer(); });
    });
    auto* filterRow = new QWidget(content);
    auto* filterLayout = new QHBoxLayout(filterRow);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->setSpacing(0);
    filterLayout->addWidget(m_nodeFilter);
    filterLayout->addWidget(refreshButton);
    column->addWidget(filterRow);

    auto* buttonRow = new QWidget(content);
    auto* buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(4);
    auto* createButton = new QPushButton(QStringLiteral("Create Node"), buttonRow);
    auto* reloadButton = new QPushButton(getIcon(QStringLiteral("refresh")), QStringLiteral("Reload"), buttonRow);
    reloadButton->setToolTip(QStringLiteral("Clear all caches and reload all nodes"));
    auto* packagesButton = new QPushButton(QStringLiteral("Manage Packages"), buttonRow);
    connect(createButton, &QPushButton::clicked, this, [this] {
        guarded("Plexora.onCreateNode", [&] { onCreateNode(); });
    });
    connect(reloadButton, &QPushButton::clicked, this, [this] {
        guarded("Plexora.onReloadNodes", [&] { onReloadNodes(); });
    });
    connect(packagesButton, &QPushButton::clicked, this, [this] {
        guarded("Plexora.onManagePackages", [&] { onManagePackages(); });
    });
    buttonLayout->addWidget(createButton);
    buttonLayout->addWidget(reloadButton);
    buttonLayout->addWidget(packagesButton);
    column->addWidget(buttonRow);
    m_explorerDock->setWidget(content);

    m_nodesTree = new QTreeWidget(content);
    m_nodesTree->setDragEnabled(true);
    m_nodesTree->setHeaderHidden(true);
    connect(m_nodesTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        guarded("Plexora.onNodeDoubleClicked", [&] { onNodeDoubleClicked(item, column); });
    });
    m_nodesTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_nodesTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        guarded("Plexora._on_nodes_tree_context_menu", [&] { onNodesTreeContextMenu(pos); });
    });
    m_blockDocsPanel = new docs::BlockDocsPanel(this);
    // Qt emits itemEntered only while mouse tracking is on; without it, hovering over a row would
    // not update the information.
    m_nodesTree->setMouseTracking(true);
    // Covers keyboard moves as well as clicks. The current item is null when the tree loses its
    // last current row, so updateNodeExplorerInfo can receive null.
    connect(m_nodesTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        guarded("Plexora._on_nodes_tree_current_changed", [&] { updateNodeExplorerInfo(current); });
    });
    connect(m_nodesTree, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* item, int) {
        guarded("Plexora._on_nodes_tree_item_entered", [&] { updateNodeExplorerInfo(item); });
    });
    column->addWidget(m_nodesTree);
    addDockWidget(Qt::LeftDockWidgetArea, m_explorerDock);
    passExplorerDragsThroughCanvas();

    m_propertiesDock = new QDockWidget(QStringLiteral("Properties"), this);
    m_propertiesDock->setContextMenuPolicy(Qt::PreventContextMenu);
    addDockWidget(Qt::RightDockWidgetArea, m_propertiesDock);
    // Stays hidden until displayPropertiesBin shows it.
    m_propertiesDock->hide();
    keepFloatedDockOnScreen(*m_explorerDock);
    keepFloatedDockOnScreen(*m_propertiesDock);
    initCanvasInfoHover();
}

// Expects the graph widget to be the central widget on entry, and leaves a container with the
// toolbar above a splitter of canvas and code panel in its place.
void Plexora::buildCentralLayout()
{
    auto* container = new QWidget(this);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbarRow = new QWidget(container);
    auto* toolbarLayout = new QHBoxLayout(toolbarRow);
    toolbarLayout->setContentsMargins(6, 4, 6, 4);
    toolbarLayout->setSpacing(6);
    buildMainToolbar(toolbarLayout);
    layout->addWidget(toolbarRow);

    // Take the canvas back from the main window first: replacing a central widget deletes it.
    takeCentralWidget();
    auto* splitter = new QSplitter(Qt::Vertical, container);
    splitter->addWidget(m_graphWidget);
    m_codeViewPanel = new QWidget(splitter);
    auto* panelLayout = new QVBoxLayout(m_codeViewPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    splitter->addWidget(m_codeViewPanel);
    // The indexes follow the addWidget order: 0 is the canvas with factor 3, 1 the code panel with
    // factor 2.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // Dragging the handle stops at a pane's minimum size, so neither pane can be squeezed away by
    // accident.
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    setCentralWidget(container);
    m_centralContainer = container;
    // Runs last because it fills m_codeViewPanel, whose layout is made above.
    initCodeView();
}

// A host without an event_bus is accepted quietly: the window then keeps the theme that applyTheme
// chose.
void Plexora::subscribeToThemeChanges()
{
    py::gil_scoped_acquire gil;
    auto context = py::reinterpret_borrow<py::object>(appContext());
    if (context.is_none() || !py::hasattr(context, "event_bus"))
        return;
    // The bus offers no unsubscribe: the handler outlives the window and then does nothing.
    QPointer<Plexora> window(this);
    py::cpp_function handler([window](py::object eventData) {
        // The payload is checked before the window, so a wrong type raises TypeError in the caller
        // even after the window is gone.
        if (!py::isinstance<py::dict>(eventData))
            throw py::type_error("theme_changed expects a dict payload");
        // The QPointer turns null when the window is destroyed, which makes a late event harmless;
        // a captured this would dangle.
        if (window)
            window->onThemeChanged(eventData);
    });
    context.attr("event_bus").attr("subscribe")("theme_changed", handler);
}

} // namespace plexora::ui
