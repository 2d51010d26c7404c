#pragma once
// The editable plain and rich text fields of a window, for tests that type or paste into each.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QGuiApplication>
#include <QList>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace plexora::testing {

inline QString fieldText(QAbstractScrollArea* field)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->toPlainText();
    return static_cast<QTextEdit*>(field)->toPlainText();
}

// The editable fields of `window` and its children, shown or not.
inline QList<QAbstractScrollArea*> editableFields(QWidget& window)
{
    QList<QAbstractScrollArea*> fields;
    for (auto* plain : window.findChildren<QPlainTextEdit*>())
        if (!plain->isReadOnly())
            fields << plain;
    for (auto* rich : window.findChildren<QTextEdit*>())
        if (!rich->isReadOnly())
            fields << rich;
    return fields;
}

// Empties the clipboard and the primary selection as a desktop's are while empty: they hand out
// data without a format, which Qt's text fields do not survive pasting unguarded. An X display
// does so by itself; the offscreen platform hands out no data at all once emptied (which the
// fields take), so the data without a format is put there by hand.
inline void emptyClipboards()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        if (mode == QClipboard::Selection && !clipboard->supportsSelection())
            continue;
        clipboard->clear(mode);
        if (!clipboard->mimeData(mode))
            clipboard->setMimeData(new QMimeData, mode);
    }
}

// Pastes the empty clipboard and primary selection into each field of `window` as a user does
// (Ctrl+V, Shift+Insert, a middle-click on a shown field) and expects each field unchanged.
inline void expectEmptyPastesChangeNothing(QWidget& window, const QList<QAbstractScrollArea*>& fields)
{
    for (QAbstractScrollArea* field : fields) {
        SCOPED_TRACE(field->metaObject()->className());
        window.activateWindow();
        field->setFocus();
        const QString before = fieldText(field);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        if (field->isVisible())
            QTest::mouseClick(field->viewport(), Qt::MiddleButton, {}, QPoint(10, 8));
        EXPECT_EQ(fieldText(field), before);
    }
}

} // namespace plexora::testing
