#pragma once
// The editable plain and rich text fields of a window, for tests that type or paste into each.

#include <QAbstractScrollArea>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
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

} // namespace plexora::testing
