// The toolbar row (Graph and Edit menus, the code buttons), the menus read from the menu
// definition file, the canvas shortcuts and the one dispatcher every command goes through.
//
// Commands are looked up only in the command registry that the command module fills when it is
// loaded: a name from the menu file can run a registered command and nothing else.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/menu_file.hpp"
#include "ui/canvas_window/python_state.hpp"
#include "support/prompts.hpp"
#include "ui/canvas_window/window_support.hpp"

#include "support/guard.hpp"
#include "support/log.hpp"

#include "nodegraph/graph_menu.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>

#include <stdexcept>

namespace py = pybind11;

namespace plexora::ui {
namespace {

constexpr const char* kCommandModule = "orvane_ext_plexora.hotkeys.shortcut_actions";
constexpr int kUnknownActionTimeoutMs = 3000;
constexpr int kIconSize = 16;
const QColor kRunGreen(46, 204, 64);
const QColor kStopRed(220, 50, 47);
// Shared by buildMainToolbar and setRunCodeButtonRunning, so the button returns to exactly its
// first look after a run.
const QString kRunText = QStringLiteral("Run Code");
const QString kRunTooltip = QStringLiteral("Copy generated code into the Kernelboard console and run it");

// Loads the command module once per process; its import registers its commands.
void loadCommandModule()
{
    // Set only after the import has succeeded. A failed import throws and leaves the flag false,
    // so the next command tries again instead of searching a registry that was never filled.
    static bool loaded = false;
    if (loaded)
        return;
    py::gil_scoped_acquire gil;
    py::module_::import(kCommandModule);
    loaded = true;
}

// Loads the command module on first use, so the first lookup pays for the import and may throw its
// Python error. An unknown name gives an empty command, which the caller has to test before
// calling it.
nodegraph::MenuCommand findCommand(const QString& name)
{
    loadCommandModule();
    return nodegraph::MenuCommands::find(name);
}

} // namespace

const std::vector<MenuEntry>& Plexora::graphMenuEntries()
{
    // Each pair is the visible label and the registered command name; std::nullopt marks a
    // separator. A changed label is harmless, but a changed command name must match the registry
    // or the entry ends in the "Unknown action" message.
    static const std::vector<MenuEntry> entries{
        std::pair{QStringLiteral("Open..."), QStringLiteral("open_session")},
        std::pair{QStringLiteral("Save..."), QStringLiteral("save_session")},
        std::pair{QStringLiteral("Save As..."), QStringLiteral("save_session_as")},
        std::nullopt,
        std::pair{QStringLiteral("Clear Session..."), QStringLiteral("clear_session")},
    };
    return entries;
}

const std::vector<MenuEntry>& Plexora::editMenuFallbackEntries()
{
    // Used only when the menu file yields no entries for the Edit menu, so a change here does not
    // show while that file provides them.
    static const std::vector<MenuEntry> entries{
        std::pair{QStringLiteral("Undo"), QStringLiteral("undo")},
        std::pair{QStringLiteral("Redo"), QStringLiteral("redo")},
        std::nullopt,
        std::pair{QStringLiteral("Select All"), QStringLiteral("select_all_nodes")},
        std::pair{QStringLiteral("Unselect All"), QStringLiteral("clear_node_selection")},
        std::pair{QStringLiteral("Invert Selection"), QStringLiteral("invert_node_selection")},
        std::nullopt,
        std::pair{QStringLiteral("Enable/Disable"), QStringLiteral("disable_nodes")},
        std::pair{QStringLiteral("Clear Connections"), QStringLiteral("clear_node_connections")},
        std::nullopt,
        std::pair{QStringLiteral("Zoom In"), QStringLiteral("zoom_in")},
        std::pair{QStringLiteral("Zoom Out"), QStringLiteral("zoom_out")},
        std::pair{QStringLiteral("Reset Zoom"), QStringLiteral("reset_zoom")},
        std::nullopt,
        std::pair{QStringLiteral("Clear Undo History"), QStringLiteral("clear_undo")},
        std::pair{QStringLiteral("Show Undo History"), QStringLiteral("show_undo_view")},
    };
    return entries;
}

const std::vector<std::pair<QString, QString>>& Plexora::canvasShortcutTable()
{
    // Pairs of key sequence and command name. Plain keys such as D, H or "=" can be listed because
    // registerToolbarHotkeyShortcuts limits them to keyboard focus inside the owning widget. A key
    // must appear once only: Qt treats two enabled shortcuts with the same keys in one context as
    // ambiguous and activates neither normally.
    static const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("Ctrl+S"), QStringLiteral("save_session")},
        {QStringLiteral("Ctrl+Shift+S"), QStringLiteral("save_session_as")},
        {QStringLiteral("Ctrl+O"), QStringLiteral("open_session")},
        {QStringLiteral("Ctrl+Shift+P"), QStringLiteral("preview_graph_code")},
        {QStringLiteral("Ctrl+Shift+E"), QStringLiteral("export_graph_to_code")},
        {QStringLiteral("Ctrl+Shift+I"), QStringLiteral("import_code_to_graph")},
        {QStringLiteral("Ctrl+A"), QStringLiteral("select_all_nodes")},
        {QStringLiteral("Ctrl+Shift+A"), QStringLiteral("clear_node_selection")},
        {QStringLiteral("D"), QStringLiteral("disable_nodes")},
        {QStringLiteral("Ctrl+Shift+X"), QStringLiteral("extract_nodes")},
        {QStringLiteral("Ctrl+D"), QStringLiteral("clear_node_connections")},
        {QStringLiteral("="), QStringLiteral("zoom_in")},
        {QStringLiteral("-"), QStringLiteral("zoom_out")},
        {QStringLiteral("H"), QStringLiteral("reset_zoom")},
        {QStringLiteral("L"), QStringLiteral("layout_graph_up")},
        {QStringLiteral("Alt+Enter"), QStringLiteral("expand_group_node")},
        {QStringLiteral("Alt+1"), QStringLiteral("bg_grid_none")},
        {QStringLiteral("Alt+2"), QStringLiteral("bg_grid_lines")},
        {QStringLiteral("Alt+3"), QStringLiteral("bg_grid_dots")},
        {QStringLiteral("Shift+1"), QStringLiteral("layout_h_mode")},
        {QStringLiteral("Shift+2"), QStringLiteral("layout_v_mode")},
        // The menu file gives Redo Ctrl+Shift+Z; Ctrl+Y is the platform's other redo key.
        {QStringLiteral("Ctrl+Y"), QStringLiteral("redo")},
    };
    return table;
}

// --- dispatch -------------------------------------------------------------------------------

void Plexora::installMenuCommandResolver()
{
    // The lambda captures nothing and so does not depend on this window's lifetime. It looks the
    // command up by function name alone and ignores the second argument.
    m_graph->setMenuCommandResolver([](const QString& functionName, const QString&) {
        return findCommand(functionName);
    });
}

// Runs one command by name for the menus and canvas shortcuts. An unknown name gives an error in
// the log and a short status bar message; a command that fails gives a log entry, a traceback and
// a dialog. Python errors outside the Exception family are passed on to the caller.
void Plexora::runHotkeyFunction(const QString& functionName)
{
    try {
        nodegraph::MenuCommand command = findCommand(functionName);
        if (!command) {
            log::error("Hotkey function not found: " + functionName.toStdString());
            statusBar()->showMessage(QStringLiteral("Unknown action: ") + functionName, kUnknownActionTimeoutMs);
            return;
        }
        // Checked after the lookup, so an unknown name is reported as such even without a graph.
        // The throw lands in the std::exception handler below and is shown like any failed
        // command.
        if (!m_graph)
            throw std::runtime_error("the window has no node graph");
        command(*m_graph);
    } catch (py::error_already_set& error) {
        // Matching the error and reading its text touch Python objects, so the GIL must be held
        // first. This handler has to stand before the std::exception one, which would otherwise
        // catch Python errors too, as pybind11's type derives from it.
        py::gil_scoped_acquire gil;
        // KeyboardInterrupt and SystemExit do not derive from Exception. They are requests to stop
        // rather than failed commands, so they get no dialog here.
        if (!error.matches(PyExc_Exception))
            throw;
        const std::string text = currentErrorText();
        log::error("Toolbar action '" + functionName.toStdString() + "' failed: " + text);
        printCurrentTraceback();
        // Both values go into one arg() call, which replaces the markers in a single pass. With
        // chained calls, a "%2" inside the function name would be taken for the second marker.
        prompts::critical(this, QStringLiteral("Action Failed"),
                                 QStringLiteral("Failed to run \u201C%1\u201D:\n%2")
                                     .arg(functionName, QString::fromStdString(text)));
    } catch (const std::exception&) {
        const std::string text = currentErrorText();
        log::error("Toolbar action '" + functionName.toStdString() + "' failed: " + text);
        printCurrentTraceback();
        prompts::critical(this, QStringLiteral("Action Failed"),
                                 QStringLiteral("Failed to run \u201C%1\u201D:\n%2")
                                     .arg(functionName, QString::fromStdString(text)));
    }
}

void Plexora::registerToolbarHotkeyShortcuts()
{
    // The owner decides where the keys work: with a viewer they act on the canvas alone, without
    // one they act anywhere in this window.
    QWidget* owner = m_graph && m_graph->viewer() ? static_cast<QWidget*>(m_graph->viewer()) : this;
    m_canvasShortcuts.clear();
    for (const auto& [keys, command] : canvasShortcutTable()) {
        auto* shortcut = new QShortcut(owner);
        // To Qt, "Enter" is the keypad's key; the main keyboard's Enter key is Return. Both are meant.
        QList<QKeySequence> sequences{QKeySequence(keys)};
        // "Alt+Enter" ends up with the two sequences Alt+Enter and Alt+Return on the same
        // shortcut; "Ctrl+S" keeps its single one.
        if (keys.endsWith(QLatin1String("+Enter")))
            sequences << QKeySequence(QString(keys).replace(QLatin1String("+Enter"), QLatin1String("+Return")));
        shortcut->setKeys(sequences);
        // Active only while the owner or one of its children has the focus, which keeps single
        // letters free for typing in the window's other panels when the viewer is the owner.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // A structured binding cannot be captured by a lambda before C++20, so the lambda takes a
        // named copy, which also outlives this turn of the loop.
        const QString name = command;
        connect(shortcut, &QShortcut::activated, this, [this, name] {
            guarded("Plexora._run_hotkey_function", [&] { runHotkeyFunction(name); });
        });
        m_canvasShortcuts.push_back(shortcut);
    }
}

// --- menus ----------------------------------------------------------------------------------

void Plexora::populateHotkeyMenu(QMenu* menu, const std::vector<MenuEntry>& entries)
{
    // Appends to whatever the menu already holds; nothing is cleared first, so filling the same
    // menu twice would double its entries.
    for (const MenuEntry& entry : entries) {
        if (!entry) {
            menu->addSeparator();
            continue;
        }
        // Copied into the lambda by value, because the action can be triggered long after the
        // caller's entry list is gone.
        const QString command = entry->second;
        QAction* action = menu->addAction(entry->first);
        connect(action, &QAction::triggered, this, [this, command] {
            guarded("Plexora._run_hotkey_function", [&] { runHotkeyFunction(command); });
        });
    }
}

// --- toolbar --------------------------------------------------------------------------------

QPushButton* Plexora::makeToolbarMenuButton(const QString& title, QMenu* menu, const QIcon& icon)
{
    auto* button = new QPushButton(title, this);
    if (!icon.isNull())
        button->setIcon(icon);
    // A push button does not take ownership of its menu. The menus passed by buildMainToolbar are
    // children of the window, which keeps them alive as long as the button needs them.
    button->setMenu(menu);
    button->setCursor(Qt::PointingHandCursor);
    m_toolbarButtons.push_back(button);
    return button;
}

// Creates the button and records it in m_toolbarButtons, but neither places nor connects it;
// buildMainToolbar does both. Only a checkable button passes a changing state through its clicked
// signal.
QPushButton* Plexora::makeToolbarActionButton(const QString& title, const QIcon& icon, const QString& tooltip,
                                              bool checkable)
{
    auto* button = new QPushButton(title, this);
    if (!icon.isNull())
        button->setIcon(icon);
    button->setCheckable(checkable);
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    m_toolbarButtons.push_back(button);
    return button;
}

QIcon Plexora::greenRunIcon()
{
    const QIcon standard = QApplication::style()->standardIcon(QStyle::SP_MediaPlay);
    const QPixmap rendered = standard.pixmap(kIconSize, kIconSize);
    // A style that cannot render the icon gives a null pixmap, which cannot be painted on; the
    // untinted icon is returned then.
    if (rendered.isNull())
        return standard;
    QPixmap tinted(rendered.size());
    // A new pixmap has undefined content, so it must be cleared before the icon's shape is drawn
    // on it.
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, rendered);
    // SourceIn takes the colour from the fill and scales it by the alpha already there. A fully
    // transparent pixel stays transparent and a half-transparent edge becomes half-transparent
    // green, so the smooth outline survives. The icon must therefore be drawn first.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), kRunGreen);
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(tinted);
}

QIcon Plexora::redStopIcon()
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kStopRed);
    // A 10 pixel square starting at 3 leaves 3 pixels on either side of the 16 pixel icon (3 + 10
    // + 3). These numbers do not follow kIconSize, so change them together. The pen is off, as an
    // outline would widen the square.
    painter.drawRect(3, 3, 10, 10);
    painter.end();
    return QIcon(pixmap);
}

void Plexora::setRunCodeButtonRunning(bool running)
{
    // Recorded before the button is tested, so the running state is right even while no button
    // exists.
    m_jupyterCodeRunning = running;
    if (!m_runCodeButton)
        return;
    if (running) {
        m_runCodeButton->setText(QStringLiteral("Stop"));
        m_runCodeButton->setIcon(redStopIcon());
        m_runCodeButton->setToolTip(QStringLiteral("Stop the code running in the Kernelboard console"));
        return;
    }
    // The end of a run also withdraws a pending stop request and, below, the trace function that
    // came with it, so neither carries over into the next run.
    m_jupyterStopRequested = false;
    m_runCodeButton->setText(kRunText);
    m_runCodeButton->setIcon(greenRunIcon());
    m_runCodeButton->setToolTip(kRunTooltip);
    clearOwnTracer();
}

void Plexora::clearOwnTracer()
{
    // Taken outside the try block, so that a caught Python error is also released while the GIL is
    // still held.
    py::gil_scoped_acquire gil;
    try {
        if (m_py->ownTracer.is_none())
            return;
        py::module_ sys = py::module_::import("sys");
        // Compared by identity, so a trace function that a debugger or coverage tool has installed
        // meanwhile is left in place. Both sys calls act on the calling thread's trace function
        // only.
        if (sys.attr("gettrace")().is(m_py->ownTracer))
            sys.attr("settrace")(py::none());
    } catch (py::error_already_set&) {
        // Removing the hook is best effort: a failure leaves the interpreter as it was.
    }
}

void Plexora::buildMainToolbar(QHBoxLayout* toolbarLayout)
{
    // Starts the list afresh; the two button makers below fill it again as they run.
    m_toolbarButtons.clear();
    QStyle* toolStyle = style();

    m_graphMenu = new QMenu(this);
    populateHotkeyMenu(m_graphMenu, graphMenuEntries());
    toolbarLayout->addWidget(makeToolbarMenuButton(QStringLiteral("&Graph"), m_graphMenu,
                                                   toolStyle->standardIcon(QStyle::SP_DirIcon)));

    m_editMenu = new QMenu(this);
    // Entries from the menu file take precedence, and the built-in list steps in when there are
    // none. Either way a click goes through runHotkeyFunction, so failures are reported alike.
    const MenuFileEntries editItems = hotkeysMenuItems(m_hotkeyPath, QStringLiteral("&Edit"));
    if (!editItems.empty())
        populateMenuFromFile(m_editMenu, editItems, [this](const QString& command) {
            guarded("Plexora._run_hotkey_function", [&] { runHotkeyFunction(command); });
        });
    else
        populateHotkeyMenu(m_editMenu, editMenuFallbackEntries());
    toolbarLayout->addWidget(makeToolbarMenuButton(QStringLiteral("&Edit"), m_editMenu,
                                                   toolStyle->standardIcon(QStyle::SP_FileDialogDetailedView)));

    // Made without a parent; the widget that carries the layout becomes its owner.
    auto* separator = new QFrame();
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setFixedWidth(8);
    toolbarLayout->addWidget(separator);

    m_toggleCodeButton = makeToolbarActionButton(
        QStringLiteral("Show Code"), toolStyle->standardIcon(QStyle::SP_FileDialogContentsView),
        QStringLiteral("Show/hide the Python code generated from the current graph"), true);
    // The button is checkable, so clicked carries the state after the click: true asks for the
    // code to be shown, false for it to be hidden.
    connect(m_toggleCodeButton, &QPushButton::clicked, this, [this](bool checked) {
        guarded("Plexora._on_toggle_code_view", [&] { onToggleCodeView(checked); });
    });
    m_refreshCodeButton = makeToolbarActionButton(QStringLiteral("Refresh Code"), getIcon(QStringLiteral("refresh")),
                                                  QStringLiteral("Regenerate the Python code from the current graph"));
    connect(m_refreshCodeButton, &QPushButton::clicked, this, [this] {
        guarded("Plexora._refresh_code_view", [&] { refreshCodeView(); });
    });
    // Both flags go back to idle together with the new button, which starts out with the "Run
    // Code" look.
    m_jupyterCodeRunning = false;
    m_jupyterStopRequested = false;
    m_runCodeButton = makeToolbarActionButton(kRunText, greenRunIcon(), kRunTooltip);
    m_openScribepadButton = makeToolbarActionButton(
        QStringLiteral("Open in Scribepad"), toolStyle->standardIcon(QStyle::SP_FileDialogStart),
        QStringLiteral("Open the generated Python code in the Scribepad toolbox"));
    // This connection serves running and stopping alike: setRunCodeButtonRunning changes only the
    // button's text, icon and tooltip, so the slot must work out which of the two a click means.
    connect(m_runCodeButton, &QPushButton::clicked, this, [this] {
        guarded("Plexora._on_run_code_clicked", [&] { onRunCodeClicked(); });
    });
    connect(m_openScribepadButton, &QPushButton::clicked, this, [this] {
        guarded("Plexora._on_open_code_in_scribepad", [&] { onOpenCodeInScribepad(); });
    });

    // The order of these calls, not the order of creation, sets the order from left to right.
    toolbarLayout->addWidget(m_toggleCodeButton);
    toolbarLayout->addWidget(m_refreshCodeButton);
    toolbarLayout->addWidget(m_runCodeButton);
    toolbarLayout->addWidget(m_openScribepadButton);
    // Takes up the spare width at the end, so the buttons stay together at the start of the row.
    toolbarLayout->addStretch(1);
}

} // namespace plexora::ui
