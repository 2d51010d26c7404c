// When the panel hides itself. It never filters the application object: it watches a few
// widgets of its own (itself, the anchor widget, its parent and their windows), polls the cursor
// and the mouse buttons while it is shown, and listens to the application's state and focus
// notifications.

#include "core/block_docs_panel/block_docs_panel.hpp"

#include "core/block_docs_panel/panel_geometry.hpp"
#include "core/block_docs_panel/pointer_source.hpp"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QTimer>

namespace plexora::docs {
namespace {

// Holds the replacement callbacks for cursor and buttons. An empty callback means that the real Qt
// state is read, so each can be replaced on its own.
PointerSource& replacedSource()
{
    static PointerSource source;
    return source;
}

std::optional<QPoint> eventGlobalPos(QEvent* event)
{
    // The check makes the cast valid; other events carry no single position, so the current cursor
    // position stands in.
    if (event->isSinglePointEvent())
        return static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint();
    return pointer::cursorPos();
}

} // namespace

std::optional<QPoint> pointer::cursorPos()
{
    if (replacedSource().cursorPos)
        return replacedSource().cursorPos();
    if (!qGuiApp)
        return std::nullopt;
    return QCursor::pos();
}

// An empty result means that the state is unknown, which callers must keep apart from false,
// meaning no button is held. A replacement's empty answer is passed on without asking Qt.
std::optional<bool> pointer::anyButtonDown()
{
    if (replacedSource().mouseButtons) {
        const std::optional<Qt::MouseButtons> buttons = replacedSource().mouseButtons();
        return buttons ? std::optional<bool>(*buttons != Qt::NoButton) : std::nullopt;
    }
    if (!qGuiApp)
        return std::nullopt;
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

void testing::setPointerSource(PointerSource source)
{
    replacedSource() = std::move(source);
}

void testing::resetPointerSource()
{
    replacedSource() = PointerSource{};
}

// --- watching while shown -----------------------------------------------------------------------

void BlockDocsPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    installScopedFilters();
    // The starting position is the baseline for pollCursor: until the cursor leaves it, polling
    // does not test the position.
    m_lastCursorPos = pointer::cursorPos();
    // A press still held when the panel appears is not a new press.
    m_buttonsDown = pointer::anyButtonDown().value_or(false);
    m_hoverTimer->start();
}

void BlockDocsPanel::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    if (m_hoverTimer)
        m_hoverTimer->stop();
    // Filters and polling are both off before hidden() is emitted, so receivers see a panel that
    // has stopped watching.
    removeScopedFilters();
    Q_EMIT hidden();
}

QList<QObject*> BlockDocsPanel::watchedObjects() const
{
    QList<QObject*> targets{const_cast<BlockDocsPanel*>(this)};
    // The anchor and the parent often share a window, and one may be a window itself, so
    // duplicates are dropped here.
    const auto add = [&targets](QObject* object) {
        if (object && !targets.contains(object))
            targets.append(object);
    };
    for (QWidget* widget : {m_anchor.data(), parentWidget()}) {
        if (!widget)
            continue;
        add(widget);
        add(widget->window());
    }
    return targets;
}

// The stored pointers are QPointers that become null when their object is destroyed; skipping
// those keeps the callers from touching dead widgets.
QList<QObject*> BlockDocsPanel::filteredObjects() const
{
    QList<QObject*> alive;
    for (const QPointer<QObject>& object : m_filteredObjects)
        if (object)
            alive.append(object.data());
    return alive;
}

// Works by difference, so it can be called again when the anchor or parent has changed: objects no
// longer wanted lose the filter, new ones gain it, and those in both lists are left alone.
void BlockDocsPanel::installScopedFilters()
{
    const QList<QObject*> targets = watchedObjects();
    const QList<QObject*> old = filteredObjects();
    for (QObject* object : old)
        if (!targets.contains(object))
            object->removeEventFilter(this);
    m_filteredObjects.clear();
    for (QObject* object : targets) {
        if (!old.contains(object))
            object->installEventFilter(this);
        m_filteredObjects.append(object);
    }
    connectAppSignals();
}

void BlockDocsPanel::removeScopedFilters()
{
    for (QObject* object : filteredObjects())
        object->removeEventFilter(this);
    m_filteredObjects.clear();
}

void BlockDocsPanel::connectAppSignals()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The connections outlive hiding, so without the flag every show would add another set.
    // Because they stay, both handlers test isVisible() first.
    if (m_appSignalsConnected || !app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, &BlockDocsPanel::onApplicationState);
    connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    m_appSignalsConnected = true;
}

void BlockDocsPanel::onApplicationState(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive && isVisible())
        hide();
}

void BlockDocsPanel::onFocusChanged(QWidget* now)
{
    // A null widget means that nothing in the application has focus now, which does not hide the
    // panel here. Focus on the panel or on one of its children keeps it open too.
    if (isVisible() && now && now != this && !isAncestorOf(now))
        hide();
}

// --- polling ------------------------------------------------------------------------------------

void BlockDocsPanel::pollCursor()
{
    if (!isVisible()) {
        m_hoverTimer->stop();
        return;
    }
    const std::optional<QPoint> pos = pointer::cursorPos();
    if (!pos)
        return;
    // Buttons are polled before the check for movement, so that a press with a resting cursor is
    // still noticed. That poll may hide the panel, hence the second visibility test.
    pollMouseButtons(pos);
    if (!isVisible())
        return;
    // A cursor at rest never hides the panel, wherever it rests.
    if (pos == m_lastCursorPos)
        return;
    m_lastCursorPos = pos;
    maybeHideForPosition(pos);
}

void BlockDocsPanel::pollMouseButtons(std::optional<QPoint> pos)
{
    const std::optional<bool> down = pointer::anyButtonDown();
    if (!down)
        return;
    // Only changes count: up to down is a new press, down to up ends it, and a button held over
    // several polls does nothing more. An unknown state returns earlier and leaves the remembered
    // one untouched.
    const bool wasDown = m_buttonsDown;
    m_buttonsDown = *down;
    if (*down && !wasDown) {
        // Tests the bare frame, without the hover margin: a press just outside the edge hides the
        // panel although hovering there would not.
        m_pressWasOnPanel = pos && frameGeometry().contains(*pos);
        if (!m_pressWasOnPanel)
            hide();
    } else if (!*down && wasDown) {
        m_pressWasOnPanel = false;
    }
}

// The position keeps the panel open if it lies in the margin around the panel or in the anchor's
// area stretched towards the panel. Over the anchor the panel also follows the cursor vertically
// unless it is top-aligned. Anywhere else hides it.
void BlockDocsPanel::maybeHideForPosition(std::optional<QPoint> pos)
{
    if (!pos || !isVisible())
        return;
    // A drag that began on the panel (a text selection) never closes it.
    if (m_pressWasOnPanel)
        return;
    if (panelZone(frameGeometry()).contains(*pos))
        return;
    const std::optional<QRect> source = anchorGlobalRect();
    if (source && bridgedSourceArea(*source, frameGeometry()).contains(*pos)) {
        if (!m_topAligned)
            followCursorY(*pos);
        return;
    }
    hide();
}

void BlockDocsPanel::checkPointer(std::optional<QPoint> pos)
{
    maybeHideForPosition(pos);
}

// The receiver is tested before the position, so a press delivered to the panel or one of its
// children counts even when no position is known.
bool BlockDocsPanel::pressIsOnPanel(QObject* watched, std::optional<QPoint> pos) const
{
    if (watched == this)
        return true;
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && isAncestorOf(widget))
        return true;
    return pos && frameGeometry().contains(*pos);
}

bool BlockDocsPanel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (isVisible()) {
            if (pressIsOnPanel(watched, eventGlobalPos(event)))
                m_pressWasOnPanel = true;
            else
                hide();
        }
        break;
    case QEvent::MouseButtonRelease:
        m_pressWasOnPanel = false;
        break;
    case QEvent::MouseMove:
        if (isVisible())
            maybeHideForPosition(eventGlobalPos(event));
        break;
    case QEvent::Move:
        // When a watched widget moves, the anchor may slide away under a still cursor, a case that
        // pollCursor skips. The panel's own moves are excluded, as repositioning it would
        // otherwise trigger this check.
        if (isVisible() && watched != this)
            maybeHideForPosition(pointer::cursorPos());
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isVisible()) {
            hide();
            // Escape is consumed when it closes the panel, so the watched widget does not act on
            // it as well; with the panel hidden it passes through.
            return true;
        }
        break;
    case QEvent::ApplicationDeactivate:
        if (isVisible())
            hide();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace plexora::docs
