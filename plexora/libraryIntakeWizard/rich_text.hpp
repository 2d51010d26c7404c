#pragma once
// Rich-text pieces of the wizard pages' status lines.

#include <QString>

namespace plexora::intake {

/// `text` in `color` (a colour name or #rrggbb), as a rich-text span.
inline QString span(const QString& color, const QString& text)
{
    return QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(color, text);
}

} // namespace plexora::intake
