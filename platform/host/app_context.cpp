/*
 * Holds the host's root path and a copy of the component pointers, and turns a component's string
 * name into its pointer.
 */
#include "host/app_context.hpp"

#include "host/theme_manager.hpp"
#include "host/toolbox_manager.hpp"
#include "host/ui_manager.hpp"
#include "host/workspace_manager.hpp"

namespace orvane {

AppContext::AppContext(QString rootPath, Parts parts, QObject* parent)
    : QObject(parent), m_rootPath(std::move(rootPath)), m_parts(parts)
{
}

// Matching is exact and case-sensitive. Null comes back for an unknown name and also for a part
// left null in Parts.
QObject* AppContext::component(const QString& name) const
{
    if (name == QLatin1String("theme_manager"))
        return m_parts.themeManager;
    if (name == QLatin1String("workspace_manager"))
        return m_parts.workspaceManager;
    if (name == QLatin1String("ui_manager"))
        return m_parts.uiManager;
    if (name == QLatin1String("menu_manager"))
        return m_parts.menuManager;
    if (name == QLatin1String("toolbox_manager"))
        return m_parts.toolboxManager;
    return nullptr;
}

} // namespace orvane
