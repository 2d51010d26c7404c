#pragma once
// Walks down a path of menu entries by their shown labels, one step each time the next menu is
// open and shown. A menu runs its own event loop inside the click that opened it, so the walk is
// driven by a timer of the test's loop rather than by code after the click.

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QAction;

namespace window_test {

/// The label of `action` as the menu shows it: without its shortcut column and mnemonic marks.
QString shownLabel(const QAction* action);

class MenuPath {
public:
    /// Clicks `at` (global coordinates) of the open `menu`: by the X server's pointer or by Qt's
    /// events, as the test sends its input.
    using Click = std::function<void(QMenu* menu, QPoint at)>;
    /// `ready`: whether a new step may start (the previous click's input has been sent).
    MenuPath(QStringList path, Click click, std::function<bool()> ready = [] { return true; });

    /// Whether every entry of the path has been clicked.
    bool done() const { return m_path.isEmpty(); }

private:
    void step();

    QStringList m_path;
    Click m_click;
    std::function<bool()> m_ready;
    QTimer m_timer;
    QPointer<QMenu> m_last;
};

} // namespace window_test
