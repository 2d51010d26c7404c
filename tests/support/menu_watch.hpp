#pragma once
// Acting on a popup menu that an input event opens modally: the event's handler only returns once
// the menu has closed, so whatever a user does in the menu has to happen from inside its run.

#include <QAction>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QMenu>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>

namespace plexora::testing {

/// What a watch saw of the menu that opened.
struct SeenMenu {
    bool opened = false;
    QPoint position;             ///< the menu's position as a window
    QPointF scenePosition;       ///< where a scene shows it, for a menu Qt embedded in one
    bool embedded = false;       ///< whether Qt showed it in a scene, as a child of an embedded widget
    Qt::WindowFlags windowFlags;
    QString styleSheet;
    QStringList entries;
};

/// Watches from its construction on for a popup menu (the active popup window, or `menu` when
/// given: a menu Qt may show in a scene instead). When it is open (its modal run has started),
/// records where it opened and its entries, lets `onOpen` act on it (send the keys or the click a
/// user would), then closes it if it is still open.
class MenuWatch : public SeenMenu {
public:
    explicit MenuWatch(std::function<void(QMenu*)> onOpen = {}, QMenu* menu = nullptr)
        : m_onOpen(std::move(onOpen))
        , m_menu(menu)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            QMenu* menu = m_menu ? m_menu.data() : qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            m_timer.stop();
            opened = true;
            position = menu->pos();
            if (const QGraphicsProxyWidget* proxy = menu->graphicsProxyWidget()) {
                embedded = true;
                scenePosition = proxy->scenePos();
            }
            windowFlags = menu->windowFlags();
            styleSheet = menu->styleSheet();
            for (const QAction* action : menu->actions())
                entries << action->text();
            if (m_onOpen)
                m_onOpen(menu);
            if (menu->isVisible())
                menu->close();
        });
        m_timer.start();
    }
    ~MenuWatch() { m_timer.stop(); }
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

    SeenMenu result() const { return *this; }

private:
    QTimer m_timer;
    std::function<void(QMenu*)> m_onOpen;
    QPointer<QMenu> m_menu;
};

} // namespace plexora::testing
