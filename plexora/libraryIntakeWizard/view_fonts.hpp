#pragma once
// The font of the wizard's text views (log, report, preview): 9 points, monospace.

#include <QFont>

namespace plexora::intake {

inline QFont wizardViewFont()
{
#ifdef Q_OS_WIN
    QFont font(QStringLiteral("Consolas"), 9);
#else
    QFont font(QStringLiteral("Monaco"), 9);
#endif
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace plexora::intake
