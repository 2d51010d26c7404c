#pragma once
// Turning an installer's raw output into log text: decoding and cleaning of terminal control
// sequences. Pure functions; any thread.

#include <QByteArray>
#include <QString>

namespace plexora::intake {

/// UTF-8, strictly; when that fails anywhere, the whole chunk again with U+FFFD for every invalid
/// sequence. Empty bytes give empty text.
QString decodeProcessBytes(const QByteArray& data);

/// Removes ANSI escapes (two-character escapes ESC 0x40-0x5A / 0x5C-0x5F, control sequences
/// ESC [ ..., operating-system commands ESC ] ... BEL or ESC \, and SI/SO), turns CR LF and lone CR
/// into LF, removes the other control characters except tab and LF, and squeezes three or more
/// LFs into two.
QString sanitizeInstallLog(const QString& text);

} // namespace plexora::intake
