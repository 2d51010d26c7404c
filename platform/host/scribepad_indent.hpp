#pragma once
// Return in a Scribepad editor keeps the current line's indentation, and indents one level (four
// spaces) more after a line whose code ends in ":" (a block opens). Installed on each editor tab.

#include <QObject>

class QPlainTextEdit;

namespace orvane {

class ScribepadIndent : public QObject {
    Q_OBJECT
public:
    /// Watches `editor`'s key presses; owned by the editor.
    static void install(QPlainTextEdit* editor);

    /// The text Return inserts after `lineBeforeCursor`: a line break and the new indentation.
    static QString lineBreakAfter(const QString& lineBeforeCursor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace orvane
