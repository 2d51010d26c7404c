/*
 * Passes toolbox requests on to the toolbox manager and looks up docks by exact, case-sensitive
 * name.
 */
#include "host/ui_manager.hpp"

#include "host/toolbox_manager.hpp"

namespace orvane {

bool MenuManager::openToolbox(const QString& name) const { return m_toolboxes->open(name); }

QDockWidget* DockManager::dock(const QString& name) const
{
    // Also null once the dock has been destroyed, since m_bottomPanel is a QPointer.
    return name == QLatin1String("bottom_panel") ? m_bottomPanel.data() : nullptr;
}

} // namespace orvane
