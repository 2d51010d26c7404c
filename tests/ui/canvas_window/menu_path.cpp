/*
 * On a timer tick every 25 ms, clicks the entry of the open popup whose shown label equals the
 * front of the path, and idles on later ticks once the path is empty.
 */
#include "menu_path.hpp"

#include <QAction>
#include <QApplication>

#include <utility>

namespace window_test {

QString shownLabel(const QAction* action)
{
    return action->text().section(u'\t', 0, 0).remove(u'&');
}

MenuPath::MenuPath(QStringList path, Click click, std::function<bool()> ready)
    : m_path(std::move(path)), m_click(std::move(click)), m_ready(std::move(ready))
{
    m_timer.setInterval(25);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
    m_timer.start();
}

void MenuPath::step()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (m_path.isEmpty() || !menu || menu == m_last || !menu->isVisible() || !m_ready())
        return;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || shownLabel(action) != m_path.front())
            continue;
        // Both are updated before the click, so code run by the callback already sees this menu as
        // used.
        m_last = menu;
        m_path.removeFirst();
        m_click(menu, menu->mapToGlobal(menu->actionGeometry(action).center()));
        return;
    }
}

} // namespace window_test
