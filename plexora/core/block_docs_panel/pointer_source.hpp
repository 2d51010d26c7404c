#pragma once
// The panel's reading of the pointer (Qt's own, unless a test replaced it; see
// testing::setPointerSource in block_docs_panel.hpp).

#include <QPoint>

#include <optional>

namespace plexora::docs::pointer {

/// The global cursor position; none when it cannot be read.
std::optional<QPoint> cursorPos();

/// Whether any mouse button is down; none when that cannot be read.
std::optional<bool> anyButtonDown();

} // namespace plexora::docs::pointer
