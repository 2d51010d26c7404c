#pragma once
// HostWindow: the "Orvane" main window and owner of everything the host offers an extension.
//
// Layout: a menu bar (File, View with the Light/Dark theme switch, Tools), the extension page in
// the centre, and the bottom dock "bottom_panel" whose tabs are, in this order, Workspace,
// Scribepad, Log, History and Kernelboard (index 4, where extensions expect the console).
//
// Wiring: the workspace dict is the console's `workspace` global and its names are published into
// the console; every console run refreshes the workspace view; Scribepad runs its code in the
// console; the event "raise_bottom_dock" with {"name": "jupyter"} (or a tool's name) brings that
// page forward; a theme switch re-colours the console, the editors and the log.
//
// Closing: File > Quit (Ctrl+Q) and the close button close this window, which first asks every
// other visible window of the program that has no owner (an extension's editor asks about its
// unsaved work there) and closes them only when all agreed; when one declines, the host and every
// window stay as they were (dialogs without an owner, which cannot decline, are not asked: they
// close once all agreed).
//
// Needs a running interpreter (it builds the console's kernel); construct it with the GIL held or
// not, it takes the GIL where it needs it.

#include <QMainWindow>

class QAction;
class QTabWidget;
class QDockWidget;

namespace orvane {

class AppContext;
class ConsolePanel;
class EventBus;
class ExtensionPanel;
class LogView;
class MenuManager;
class Scribepad;
class ThemeManager;
class ToolboxManager;
class UiManager;
class WorkspaceManager;
class WorkspaceView;
class DockManager;
class Kernelboard;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    /// Index of the console's page in the bottom tabs.
    static constexpr int kConsoleTab = 4;

    explicit HostWindow(const QString& rootPath, QWidget* parent = nullptr);
    ~HostWindow() override;

    AppContext* context() const { return m_context; }
    Kernelboard* console() const;
    Scribepad* scribepad() const { return m_scribepad; }
    WorkspaceView* workspaceView() const { return m_workspaceView; }
    LogView* logView() const { return m_logView; }
    QTabWidget* bottomTabs() const { return m_bottomTabs; }
    QDockWidget* bottomDock() const { return m_bottomDock; }
    ExtensionPanel* extensionPanel() const { return m_extensionPanel; }

    /// Shows the bottom dock with `page` (a tool's widget) in front.
    void revealPage(QWidget* page);
    /// Shows the extension's state on the centre page and in the status bar; Tools > Plexora
    /// (Ctrl+Shift+P) is enabled only while `canOpen`.
    void showExtensionState(const QString& text, bool canOpen);

Q_SIGNALS:
    /// The user asked to bring the extension's window forward.
    void openExtensionRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void addTool(const QString& name, QWidget* page, const QString& tabTitle);
    void applyTheme(const QString& theme);
    void onRaiseBottomDock(const QString& name);

    EventBus* m_bus;
    ThemeManager* m_themes;
    WorkspaceManager* m_workspace;
    ToolboxManager* m_toolboxes;
    MenuManager* m_menus;
    DockManager* m_docks;
    UiManager* m_ui;
    QDockWidget* m_bottomDock;
    QTabWidget* m_bottomTabs;
    ConsolePanel* m_consolePanel;
    Scribepad* m_scribepad;
    WorkspaceView* m_workspaceView;
    LogView* m_logView;
    ExtensionPanel* m_extensionPanel;
    AppContext* m_context;
    QAction* m_openExtension = nullptr;
};

} // namespace orvane
