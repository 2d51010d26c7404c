// Node sources: the enabled library packages, the custom node folder and the extension API
// functions, loaded at once on the GUI thread or in the background with progress reports.
//
// The loader callables handed to the background loader capture only what they need (folders,
// the settings manager, the shared custom-loader slot), never the window, so a window that goes
// while a loader runs leaves nothing dangling. Each run's reports are accepted only from the
// window's current loader: a new run stops and disconnects the previous one first.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/python_state.hpp"
#include "ui/canvas_window/window_support.hpp"

#include "core/background_loader/background_loader.hpp"
#include "core/binder_settings/auto_wrapper_manager.hpp"
#include "support/guard.hpp"
#include "support/log.hpp"
#include "support/py_convert.hpp"

#include "nodegraph/node_graph.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>

namespace py = pybind11;

namespace plexora::ui {
namespace {

// These modules are looked up by name at run time, so a missing one shows up as a Python
// ImportError when its source loads, not when the program starts.
constexpr const char* kBinderSettingsModule = "orvane_ext_plexora.core.binder_settings";
constexpr const char* kUserBlockLoaderModule = "orvane_ext_plexora.core.user_block_loader";
constexpr const char* kPluginApiBlocksModule = "orvane_ext_plexora.core.plugin_api_blocks";
constexpr const char* kCustomNodesIdentifierBase = "custom.nodes";
constexpr int kReadyMessageDelayMs = 200;
// Keeps the loading dialog open for 1.5 seconds after it is marked complete, so its final count
// can be read.
constexpr int kLoadingDialogCloseDelayMs = 1500;

// Subclasses match too, so a ModuleNotFoundError counts as an import error.
bool isImportError(py::error_already_set& error) { return error.matches(PyExc_ImportError); }

// Brings whatever a Python loader returned into list form, so callers can iterate it and return it
// without checking its type.
py::list asList(const py::object& result)
{
    if (result.is_none())
        return py::list();
    // An existing list is passed on as the same object, with one more reference and no copy of its
    // items.
    if (py::isinstance<py::list>(result))
        return py::reinterpret_borrow<py::list>(result);
    // Any other iterable, such as a tuple or generator, is copied into a new list; a value that
    // can't be iterated raises here.
    return py::list(result);
}

std::shared_ptr<binder::AutoWrapperManager> makeManager(const QString& settingsPath)
{
    // The import comes before the constructor, so when the module can't be loaded the ImportError
    // leaves with no manager created.
    py::module_::import(kBinderSettingsModule);
    auto* manager = new binder::AutoWrapperManager(py::str(settingsPath.toStdString()), py::none());
    // Package loaders share ownership of the manager, so the last reference may go on a thread
    // that doesn't hold the GIL. The deleter therefore takes it itself before the destructor runs.
    return std::shared_ptr<binder::AutoWrapperManager>(manager, [](binder::AutoWrapperManager* dropped) {
        py::gil_scoped_acquire gil;
        delete dropped;
    });
}

// Creates a custom node loader for `folder`, stores it in `slot` and returns its node classes
// (factories off the GUI thread). Needs the GIL; raises what the loader raises.
py::list customNodeClasses(const QString& folder, const std::shared_ptr<PyRef>& slot)
{
    py::object loaderClass = py::module_::import(kUserBlockLoaderModule).attr("UserBlockLoader");
    py::object loader = loaderClass(py::arg("custom_nodes_dir") = folder.toStdString(),
                                    py::arg("identifier_base") = kCustomNodesIdentifierBase);
    *slot = PyRef(loader);
    // The slot already holds the new loader at this point, so it stays there even when listing the
    // classes raises.
    return asList(loader.attr("get_all_node_classes")());
}

// Turns any failure, from Python or C++, into a log entry and an empty list, so one broken source
// doesn't keep the others from loading.
py::list loadCustomNodesGuarded(const QString& folder, const std::shared_ptr<PyRef>& slot)
{
    try {
        return customNodeClasses(folder, slot);
    } catch (...) {
        log::error("Error loading custom nodes: " + currentErrorText());
        printCurrentTraceback();
        return py::list();
    }
}

py::list loadPluginApiBlocksGuarded()
{
    try {
        py::object result = py::module_::import(kPluginApiBlocksModule).attr("wrap_plugin_api_blocks")();
        // None and other falsy results count as "no blocks" rather than as an error.
        return pyTruthy(result) ? asList(result) : py::list();
    } catch (...) {
        log::error("Error loading plugin API blocks: " + currentErrorText());
        printCurrentTraceback();
        return py::list();
    }
}

// Wraps a C++ callable as a Python function whose __name__ is `name`, which tells the loaders in a
// list apart. pybind11 copies the name while building the function, so the string need not outlive
// this call.
py::cpp_function namedLoader(std::function<py::list()> body, const std::string& name)
{
    return py::cpp_function(std::move(body), py::name(name.c_str()));
}

} // namespace

QString Plexora::binderSettingsPath() const
{
    return QDir(m_extensionRoot).filePath(QStringLiteral("config/binder_settings.json"));
}

// --- synchronous sources ------------------------------------------------------------------------

void Plexora::initAutoWrapper()
{
    // Declared before the try block, so the GIL is still held in the catch clauses, where the
    // Python error is inspected and printed.
    py::gil_scoped_acquire gil;
    try {
        // The member is set before the classes are requested: if that request fails, the manager
        // remains available although it has added no nodes.
        m_autoWrapperManager = makeManager(binderSettingsPath());
        py::list classes = m_autoWrapperManager->getAllNodeClasses();
        // The classes only join the node list here; loadSourcesSynchronously registers them with
        // the graph's factory later.
        appendPythonClasses(classes, nullptr);
    } catch (py::error_already_set& error) {
        // An ImportError from anywhere in the try block means an optional part is absent, so it
        // gets a warning without a traceback. Other errors are logged with one.
        if (isImportError(error)) {
            log::warning("Auto-wrapper not available: " + currentErrorText());
            return;
        }
        log::error("Error initializing auto-wrapper: " + currentErrorText());
        printCurrentTraceback();
    } catch (...) {
        log::error("Error initializing auto-wrapper: " + currentErrorText());
        printCurrentTraceback();
    }
}

void Plexora::initCustomNodes()
{
    const QString folder = QDir(m_extensionRoot).filePath(QStringLiteral("customNodes"));
    // A missing folder ends the call before any Python code runs, and the slot keeps whatever
    // loader it had.
    if (!QFileInfo::exists(folder)) {
        log::warning("Custom nodes directory not found: " + folder.toStdString());
        return;
    }
    py::gil_scoped_acquire gil;
    try {
        // Uses the unguarded function, so an ImportError still reaches the clause below and can be
        // told from a real failure; the guarded one would log both as errors.
        appendPythonClasses(customNodeClasses(folder, m_py->userBlockLoader), nullptr);
    } catch (py::error_already_set& error) {
        if (isImportError(error)) {
            log::warning("User block loader not available: " + currentErrorText());
            return;
        }
        log::error("Error initializing custom nodes: " + currentErrorText());
        printCurrentTraceback();
    } catch (...) {
        log::error("Error initializing custom nodes: " + currentErrorText());
        printCurrentTraceback();
    }
}

void Plexora::initPluginApiBlocks()
{
    py::gil_scoped_acquire gil;
    try {
        // loadPluginApiBlocks already turns its own failures into an empty list, so the catch
        // below is left with errors from adding the classes.
        appendPythonClasses(loadPluginApiBlocks(), nullptr);
    } catch (...) {
        log::error("Error initializing plugin API blocks: " + currentErrorText());
        printCurrentTraceback();
    }
}

// The returned list outlives the GIL scope inside, so the caller must hold the GIL for as long as
// it uses or releases the list.
py::list Plexora::loadCustomNodes()
{
    py::gil_scoped_acquire gil;
    return loadCustomNodesGuarded(QDir(m_extensionRoot).filePath(QStringLiteral("customNodes")),
                                  m_py->userBlockLoader);
}

py::list Plexora::loadPluginApiBlocks()
{
    // Acquiring the GIL is nestable, so this also works when called from initPluginApiBlocks,
    // which already holds it.
    py::gil_scoped_acquire gil;
    return loadPluginApiBlocksGuarded();
}

// Fills the node list from each enabled source, then registers the whole list once. The extension
// API blocks load whatever the two flags say.
void Plexora::loadSourcesSynchronously(bool enableAutoWrapper, bool enableCustomNodes)
{
    if (enableAutoWrapper)
        initAutoWrapper();
    if (enableCustomNodes)
        initCustomNodes();
    initPluginApiBlocks();
    registerNodeClasses(m_graph->node_factory(), m_nodeList);
    updateNodeExplorer();
    // Comes after registration, because a placeholder can only give way to a node type the factory
    // already knows.
    restorePlaceholderNodes();
}

// Appends each valid class to the window's node list and, when `added` is given, to that list too,
// so a caller can register just the new ones. Pass null when the whole list is registered later.
void Plexora::appendPythonClasses(py::handle nodeClasses, NodeClassList* added)
{
    py::gil_scoped_acquire gil;
    for (py::handle item : nodeClasses) {
        NodeClassPtr nodeClass = NodeClass::fromPython(item);
        // A null result marks an object that is not a node class; it is skipped so the rest of the
        // list still gets in.
        if (!nodeClass) {
            log::warning("Skipping an object that is not a node class: " + pyRepr(item));
            continue;
        }
        m_nodeList.push_back(nodeClass);
        if (added)
            added->push_back(nodeClass);
    }
}

NodeClassList Plexora::addNodeClasses(py::handle nodeClasses)
{
    NodeClassList added;
    appendPythonClasses(nodeClasses, &added);
    // Only the classes from this call are registered; the earlier entries of the node list are
    // left alone.
    registerNodeClasses(m_graph->node_factory(), added);
    updateNodeExplorer();
    restorePlaceholderNodes();
    // The count the status bar gives is the count now, after this registration too.
    if (isAsyncLoading())
        statusBar()->showMessage(
            QStringLiteral("Loading additional nodes... (%1 nodes already available)").arg(nodeListLength()));
    else
        statusBar()->showMessage(steadyStatus());
    return added;
}

// --- background loading -------------------------------------------------------------------------

py::list Plexora::createPackageLoaders(bool enableAutoWrapper, bool enableCustomNodes)
{
    // Builds the callables without running them, in the order custom nodes, extension APIs, then
    // one per enabled package. With both flags set and two packages enabled, the list has four
    // entries.
    py::gil_scoped_acquire gil;
    py::list loaders;
    try {
        if (enableCustomNodes) {
            const QString folder = QDir(m_extensionRoot).filePath(QStringLiteral("customNodes"));
            // Copying the shared pointer lets the callable store its loader in the same slot the
            // window reads, without holding the window itself.
            std::shared_ptr<PyRef> slot = m_py->userBlockLoader;
            loaders.append(namedLoader([folder, slot] { return loadCustomNodesGuarded(folder, slot); }, "Custom Nodes"));
        }
        loaders.append(namedLoader([] { return loadPluginApiBlocksGuarded(); }, "Extension APIs"));
        if (enableAutoWrapper) {
            std::shared_ptr<binder::AutoWrapperManager> manager = makeManager(binderSettingsPath());
            // The window and every package callable share this manager, so replacing the member in
            // a later run doesn't destroy it under a callable that still exists.
            m_autoWrapperManager = manager;
            for (py::handle name : manager->getEnabledPackages()) {
                // Takes its own reference, since `name` is only a borrowed handle into the list
                // being iterated.
                py::str packageName = py::reinterpret_borrow<py::str>(name);
                loaders.append(namedLoader(
                    [manager, packageName]() -> py::list {
                        // The wrapper is created when the callable runs, not while the list is
                        // built. Unlike the two sources above, an exception here isn't caught and
                        // goes to whoever called the loader.
                        py::object binder = manager->createWrapper(packageName);
                        if (binder.is_none())
                            return py::list();
                        return asList(binder.attr("get_node_classes")());
                    },
                    packageName.cast<std::string>()));
            }
        }
    } catch (...) {
        log::error("Error creating package loaders: " + currentErrorText());
        printCurrentTraceback();
    }
    // After a failure this still returns the callables appended so far: if creating the manager
    // raises, custom nodes and extension APIs can still load.
    return loaders;
}

void Plexora::initAsyncNodeLoading(bool enableAutoWrapper, bool enableCustomNodes)
{
    stopAsyncLoading();
    try {
        auto* loader = new loading::BackgroundLoader(this);
        // Set before the signals are connected and the run starts, because reports from any loader
        // other than this member are dropped.
        m_asyncLoader = loader;
        connectLoader(loader);
        py::gil_scoped_acquire gil;
        py::list loaders = createPackageLoaders(enableAutoWrapper, enableCustomNodes);
        if (!loaders.empty()) {
            loader->loadNodesAsync(PyRef(loaders));
            return;
        }
        // With nothing to run, no finished signal will come, so the node list is registered and
        // the finish handler is called directly with a count of 0.
        registerNodeClasses(m_graph->node_factory(), m_nodeList);
        updateNodeExplorer();
        restorePlaceholderNodes();
        onAsyncLoadingFinished(0);
    } catch (...) {
        log::error("Error initializing async node loading: " + currentErrorText());
        printCurrentTraceback();
    }
}

void Plexora::stopAsyncLoading()
{
    if (!m_asyncLoader)
        return;
    m_asyncLoader->cancelLoading();
    // Disconnecting doesn't recall queued calls that Qt has already posted; the check in
    // connectLoader drops those, since the member no longer points to this loader.
    disconnect(m_asyncLoader, nullptr, this, nullptr);
    m_asyncLoader = nullptr;
    // A stopped run can no longer report its end to the window, so the loading state has to be
    // cleared here. The flag and the dynamic property change together.
    if (isAsyncLoading()) {
        m_isAsyncLoading = false;
        setProperty("_is_async_loading", false);
    }
}

void Plexora::connectLoader(loading::BackgroundLoader* loader)
{
    using loading::BackgroundLoader;
    // Reports of a run the window no longer follows are dropped.
    auto current = [this, loader] { return loader == m_asyncLoader; };
    // Each slot tests the loader when it runs, not when it is connected. The test only compares
    // pointers and never dereferences the loader.
    connect(loader, &BackgroundLoader::loading_started, this, [this, current] {
        if (current())
            guarded("Plexora._on_async_loading_started", [&] { onAsyncLoadingStarted(); });
    });
    connect(loader, &BackgroundLoader::loading_progress, this,
            [this, current](int position, int total, const QString& message) {
                if (current())
                    guarded("Plexora._on_async_loading_progress",
                            [&] { onAsyncLoadingProgress(position, total, message); });
            });
    connect(loader, &BackgroundLoader::package_loaded, this,
            [this, current](const QString& name, const PyRef& classes, double elapsed) {
                if (current())
                    guarded("Plexora._on_package_loaded", [&] { onPackageLoaded(name, classes, elapsed); });
            });
    connect(loader, &BackgroundLoader::loading_finished, this, [this, current](int total) {
        if (current())
            guarded("Plexora._on_async_loading_finished", [&] { onAsyncLoadingFinished(total); });
    });
    connect(loader, &BackgroundLoader::loading_error, this, [this, current](const QString& message) {
        if (current())
            guarded("Plexora._on_async_loading_error", [&] { onAsyncLoadingError(message); });
    });
}

void Plexora::onAsyncLoadingStarted()
{
    // The loading state begins with the run's own start report, not with the call to
    // initAsyncNodeLoading.
    m_isAsyncLoading = true;
    setProperty("_is_async_loading", true);
    statusBar()->showMessage(
        QStringLiteral("Loading additional nodes... (%1 nodes already available)").arg(nodeListLength()));
}

void Plexora::onAsyncLoadingProgress(int current, int total, const QString& message)
{
    statusBar()->showMessage(QStringLiteral("Loading nodes: [%1/%2] %3").arg(current).arg(total).arg(message));
    // Needed before the dialog is copied, because copying a py::object changes its reference
    // count.
    py::gil_scoped_acquire gil;
    py::object dialog = m_py->loadingDialog;
    if (pyTruthy(dialog))
        dialog.attr("update_progress")(current, total, message.toStdString());
}

// Makes a package's nodes usable as soon as it arrives, without waiting for the rest of the run.
void Plexora::onPackageLoaded(const QString& packageName, const PyRef& nodeClasses, double elapsed)
{
    NodeClassList added;
    std::size_t count = 0;
    {
        py::gil_scoped_acquire gil;
        py::object classes = nodeClasses.get();
        count = py::len(classes);
        appendPythonClasses(classes, &added);
    }
    registerNodeClasses(m_graph->node_factory(), added);
    updateNodeExplorer();
    restorePlaceholderNodes();
    // Reads, for example, "✓ cv2: +12 nodes (0.35s) | Total: 240 nodes" for an elapsed time of
    // 0.3456.
    statusBar()->showMessage(QStringLiteral("\u2713 %1: +%2 nodes (%3s) | Total: %4 nodes")
                                 .arg(packageName)
                                 .arg(count)
                                 .arg(QString::number(elapsed, 'f', 2))
                                 .arg(nodeListLength()));
    // Comes last, so anything that runs while events are processed sees this package fully
    // registered.
    processPendingEvents();
}

void Plexora::onAsyncLoadingFinished(int totalNodesLoaded)
{
    log::info("Plexora: _on_async_loading_finished called with " + std::to_string(totalNodesLoaded) + " nodes");
    // Cleared first, so the explorer update, the placeholder notes and the status text below see
    // the load as over.
    m_isAsyncLoading = false;
    setProperty("_is_async_loading", false);
    updateNodeExplorer();
    // Placeholders whose type arrived were already restored after each package; those still left
    // now need a cause.
    explainPlaceholderNodes();
    log::info("Plexora: Setting status bar message: " + steadyStatus().toStdString());
    // With the window as context object, Qt drops the call if the window is destroyed within the
    // 200 ms.
    QTimer::singleShot(kReadyMessageDelayMs, this, [this] {
        guarded("Plexora ready message", [&] {
            // Counted when shown: nodes registered in the meantime count too; a load that
            // started again in the meantime reports its own progress.
            if (isAsyncLoading())
                return;
            statusBar()->showMessage(steadyStatus());
            log::info("Plexora: Final status bar message set (delayed)");
        });
    });
    py::gil_scoped_acquire gil;
    py::object dialog = m_py->loadingDialog;
    if (!pyTruthy(dialog))
        return;
    // Shows the size of the whole node list, not `totalNodesLoaded`, which is only logged.
    dialog.attr("set_completed")(nodeListLength());
    // Keeps the dialog alive until the timer closes it, because the shared reference is cleared
    // below without waiting.
    PyRef held(dialog);
    QTimer::singleShot(kLoadingDialogCloseDelayMs, this, [held] {
        guarded("Plexora loading dialog close", [&] {
            // The timer fires after the outer GIL scope has ended, so the GIL must be taken again.
            py::gil_scoped_acquire closeGil;
            held.get().attr("close")();
        });
    });
    m_py->loadingDialog = py::none();
}

// Ends the loading state but keeps the nodes that already arrived, and counts them in the message.
void Plexora::onAsyncLoadingError(const QString& errorMessage)
{
    m_isAsyncLoading = false;
    setProperty("_is_async_loading", false);
    statusBar()->showMessage(
        QStringLiteral("\u26A0 Error: %1 | %2 nodes loaded so far").arg(errorMessage).arg(nodeListLength()));
    {
        py::gil_scoped_acquire gil;
        py::object dialog = m_py->loadingDialog;
        if (pyTruthy(dialog)) {
            // Closed at once, without the delay a completed load gets, and then forgotten so later
            // reports find no dialog to update.
            dialog.attr("close")();
            m_py->loadingDialog = py::none();
        }
    }
    updateNodeExplorer();
}

} // namespace plexora::ui
