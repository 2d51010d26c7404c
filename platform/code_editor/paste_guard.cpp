#include "code_editor/paste_guard.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace code_editor {

namespace {

// A field that Qt's text control would paste into: editable, plain or rich.
bool pastesInto(const QWidget* field)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(field))
        return !rich->isReadOnly();
    return false;
}

// The field whose viewport `target` is, if it is one we guard.
QWidget* fieldOfViewport(QObject* target)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(target ? target->parent() : nullptr);
    if (!area || area->viewport() != target || !pastesInto(area))
        return nullptr;
    return area;
}

bool clipboardHoldsNothing(QClipboard::Mode mode)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    return !data || data->formats().isEmpty();
}

// The clipboard a paste key reads, as the text control picks it.
QClipboard::Mode pasteKeyMode(const QKeyEvent& key)
{
    if (QGuiApplication::clipboard()->supportsSelection() && key.key() == Qt::Key_Insert
        && key.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
        return QClipboard::Selection;
    return QClipboard::Clipboard;
}

class PasteGuard : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* target, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->matches(QKeySequence::Paste) || !target->isWidgetType()
                || !pastesInto(static_cast<QWidget*>(target)))
                return false;
            return swallowIf(event, clipboardHoldsNothing(pasteKeyMode(*key)));
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()
                || !fieldOfViewport(target))
                return false;
            return swallowIf(event, clipboardHoldsNothing(QClipboard::Selection));
        }
        default:
            return false;
        }
    }

private:
    // A paste of nothing ends here: the event counts as handled, so it reaches no one else.
    static bool swallowIf(QEvent* event, bool nothingToPaste)
    {
        if (!nothingToPaste)
            return false;
        event->accept();
        return true;
    }
};

} // namespace

void installPasteGuard()
{
    // Per application: a test may make a second one after the first has gone.
    static QPointer<QObject> installed;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || (installed && installed->parent() == app))
        return;
    installed = new PasteGuard(app);
    app->installEventFilter(installed);
}

} // namespace code_editor
