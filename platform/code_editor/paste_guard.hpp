#pragma once
// The paste guard: one application-wide event filter that keeps every multi-line text field of the
// process (QPlainTextEdit, QTextEdit and what derives from them: code views, consoles, the script
// editor, dialog fields) from pasting nothing.
//
// Qt 6.4's text control reads the first format of the data it inserts without checking that there
// is one. The clipboard and the X primary selection hand out data with no formats at all while they
// are empty (after logging in, or once the program that owned them has quit), so Ctrl+V,
// Shift+Insert, Ctrl+Shift+Insert or a middle-click ended the process. The guard takes the paste
// gestures of an editable field (its paste keys, the middle button released on its viewport) when
// the data they would insert is missing or has no format, and lets every other event, and every
// paste with something in it, through unchanged: pasting nothing inserts nothing, as it should.
// Drops and the context menu's Paste need no guard: Qt asks canInsertFromMimeData() first, which
// refuses data without a format.
//
// Install it once per QApplication, before or after the fields exist: the host window and the editor
// window call installPasteGuard() when they are made, and so do the standalone dialogs that make
// their own application. Later calls for the same application do nothing. GUI thread only.

namespace code_editor {

/// Installs the guard on the running QApplication (does nothing without one, or when installed).
void installPasteGuard();

} // namespace code_editor
