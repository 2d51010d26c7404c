#pragma once
// AppContext: what the host hands to an extension: its root folder, its event bus, its components
// by name, the console and the bottom dock's tab widget.
//
// Python face (the object an extension receives as `app_context`):
//   root_path                 the host's root folder (str)
//   event_bus                 subscribe(name, handler), emit(name, payload)         (event_bus.hpp)
//   get_component(name)       "theme_manager", "workspace_manager", "ui_manager", "menu_manager",
//                             "toolbox_manager"; None for any other name
//   console_widget            the Kernelboard page; its jupyterConsoleWidget is the console
//   bottom_tab_widget         the bottom dock's tabs: setCurrentIndex(i), currentIndex(), count(),
//                             tabText(i); the console is at index 4
// The context is always true. C++ callers that link the host use the typed accessors below.

#include <QObject>
#include <QPointer>
#include <QString>

class QTabWidget;

namespace orvane {

class ConsolePanel;
class EventBus;
class MenuManager;
class ThemeManager;
class ToolboxManager;
class UiManager;
class WorkspaceManager;

class AppContext : public QObject {
    Q_OBJECT
public:
    struct Parts {
        EventBus* eventBus = nullptr;
        ThemeManager* themeManager = nullptr;
        WorkspaceManager* workspaceManager = nullptr;
        UiManager* uiManager = nullptr;
        MenuManager* menuManager = nullptr;
        ToolboxManager* toolboxManager = nullptr;
        ConsolePanel* consolePanel = nullptr;
        QTabWidget* bottomTabs = nullptr;
    };

    AppContext(QString rootPath, Parts parts, QObject* parent = nullptr);

    QString rootPath() const { return m_rootPath; }
    EventBus* eventBus() const { return m_parts.eventBus; }
    ThemeManager* themeManager() const { return m_parts.themeManager; }
    WorkspaceManager* workspaceManager() const { return m_parts.workspaceManager; }
    UiManager* uiManager() const { return m_parts.uiManager; }
    MenuManager* menuManager() const { return m_parts.menuManager; }
    ToolboxManager* toolboxManager() const { return m_parts.toolboxManager; }
    ConsolePanel* consolePanel() const { return m_parts.consolePanel; }
    QTabWidget* bottomTabs() const { return m_parts.bottomTabs; }

    /// The component called `name`, or null (the names of the header comment).
    QObject* component(const QString& name) const;

private:
    QString m_rootPath;
    Parts m_parts;
};

} // namespace orvane
