#pragma once
// ThemeManager: the host's current look ("light" or "dark"). Switching applies the theme's palette
// and style sheet to the whole application (every window and dialog, top-level ones included),
// emits `themeChanged`, and sends the event "theme_changed" with the payload {"theme": <name>} on
// the event bus, in that order.
//
// Python face (component "theme_manager"): get_current_theme(), the attribute current_theme,
// get_theme_stylesheet(), set_theme(name), available_themes().

#include <QObject>
#include <QString>
#include <QStringList>

namespace orvane {

class EventBus;

class ThemeManager : public QObject {
    Q_OBJECT
public:
    ThemeManager(EventBus* bus, QObject* parent = nullptr);

    /// "light" or "dark".
    QString currentTheme() const { return m_theme; }
    /// The style sheet of the current theme.
    QString styleSheet() const;
    static QStringList availableThemes();

    /// Switches to `theme` ("light"; anything else is "dark"). Re-applying the current theme still
    /// re-applies the style sheet and notifies, so subscribers can rely on one event per call.
    void setTheme(const QString& theme);

Q_SIGNALS:
    void themeChanged(const QString& theme);

private:
    EventBus* m_bus;
    QString m_theme;
};

} // namespace orvane
