/*
 * Holds the theme name and carries a change outwards: first to the application's look, then to Qt
 * slots, then to event bus subscribers. The name is stored before any of these steps, so listeners
 * already read the new theme.
 */
#include "host/theme_manager.hpp"

#include "host/event_bus.hpp"
#include "host/host_styles.hpp"

#include <QApplication>

namespace py = pybind11;

namespace orvane {

ThemeManager::ThemeManager(EventBus* bus, QObject* parent)
    : QObject(parent), m_bus(bus), m_theme(QStringLiteral("dark"))
{
}

QString ThemeManager::styleSheet() const { return hostStyleSheet(m_theme); }

QStringList ThemeManager::availableThemes() { return {QStringLiteral("light"), QStringLiteral("dark")}; }

void ThemeManager::setTheme(const QString& theme)
{
    // "LIGHT" becomes "light", while "blue" or an empty name becomes "dark", so m_theme only ever
    // holds these two spellings.
    m_theme = theme.compare(QLatin1String("light"), Qt::CaseInsensitive) == 0 ? QStringLiteral("light")
                                                                               : QStringLiteral("dark");
    // Null without a widget application; the look is then skipped, but the notifications still go
    // out.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Style, palette, sheet: a new style resets the palette, and the sheet's widgets take
        // their unstyled parts from the palette.
        installHostStyle();
        QApplication::setPalette(hostQtPalette(m_theme));
        app->setStyleSheet(styleSheet());
    }
    Q_EMIT themeChanged(m_theme);
    // The payload is a Python object, so it needs a running interpreter and the GIL.
    if (m_bus && Py_IsInitialized()) {
        py::gil_scoped_acquire gil;
        py::dict payload;
        payload["theme"] = m_theme.toStdString();
        m_bus->publish(QStringLiteral("theme_changed"), payload);
    }
}

} // namespace orvane
