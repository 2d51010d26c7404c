/*
 * Owns the toolboxes in the order they were added and finds them by a linear search over their
 * names; opening a tool goes through the same search.
 */
#include "host/toolbox_manager.hpp"

namespace orvane {

ToolboxManager::ToolboxManager(QObject* parent) : QObject(parent) {}

Toolbox* ToolboxManager::add(const QString& name, QWidget* widget, std::function<void()> reveal)
{
    // Each Toolbox is allocated separately, so the returned pointer stays valid when the vector
    // grows.
    m_toolboxes.push_back(std::make_unique<Toolbox>(name, widget, std::move(reveal)));
    return m_toolboxes.back().get();
}

Toolbox* ToolboxManager::find(const QString& name) const
{
    // If two names differ only in case, the one added first is found.
    for (const auto& toolbox : m_toolboxes) {
        if (toolbox->name().compare(name, Qt::CaseInsensitive) == 0)
            return toolbox.get();
    }
    return nullptr;
}

bool ToolboxManager::open(const QString& name) const
{
    Toolbox* toolbox = find(name);
    if (!toolbox)
        return false;
    toolbox->reveal();
    return true;
}

QStringList ToolboxManager::names() const
{
    QStringList result;
    for (const auto& toolbox : m_toolboxes)
        result << toolbox->name();
    return result;
}

} // namespace orvane
