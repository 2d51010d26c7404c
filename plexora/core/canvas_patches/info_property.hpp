#pragma once
// The "info" property every node gets (adjustment 7) and its tooltip; the properties panel shows
// it on a tab of its own (adjustment 11).

#include <QString>

namespace plexora::canvas::patches {

inline const QString kInfo = QStringLiteral("info");
inline const QString kInfoTooltip = QStringLiteral("Node information and description");

} // namespace plexora::canvas::patches
