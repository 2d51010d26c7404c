#pragma once
// The host's UI managers as extensions see them.
//
//   MenuManager (component "menu_manager", and ui_manager.menu_manager):
//       open_toolbox(name) brings a tool forward; returns whether the tool exists.
//   DockManager (ui_manager.dock_manager): dock_widgets, a dict from dock name to dock; the host
//       has one dock, "bottom_panel", whose Python face offers show(), hide(), isVisible(), raise_().
//   UiManager (component "ui_manager"): menu_manager, dock_manager.

#include <QDockWidget>
#include <QObject>
#include <QPointer>

namespace orvane {

class ToolboxManager;

class MenuManager : public QObject {
    Q_OBJECT
public:
    MenuManager(ToolboxManager* toolboxes, QObject* parent = nullptr)
        : QObject(parent), m_toolboxes(toolboxes)
    {
    }
    bool openToolbox(const QString& name) const;

private:
    ToolboxManager* m_toolboxes;
};

class DockManager : public QObject {
    Q_OBJECT
public:
    DockManager(QDockWidget* bottomPanel, QObject* parent = nullptr)
        : QObject(parent), m_bottomPanel(bottomPanel)
    {
    }
    /// The dock called `name` ("bottom_panel"), or null.
    QDockWidget* dock(const QString& name) const;

private:
    QPointer<QDockWidget> m_bottomPanel;
};

class UiManager : public QObject {
    Q_OBJECT
public:
    UiManager(MenuManager* menus, DockManager* docks, QObject* parent = nullptr)
        : QObject(parent), m_menus(menus), m_docks(docks)
    {
    }
    MenuManager* menuManager() const { return m_menus; }
    DockManager* dockManager() const { return m_docks; }

private:
    MenuManager* m_menus;
    DockManager* m_docks;
};

} // namespace orvane
