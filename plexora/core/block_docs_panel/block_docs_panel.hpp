#pragma once
// BlockDocsPanel: the floating node information panel. It shows either a node type's
// documentation (name, type string, call signature, docstring; the "info" look) or a node's last
// execution error (title, optional subtitle, highlighted message; the "error" look) as themed rich
// text, beside a widget or a screen rectangle, and hides itself when the pointer turns elsewhere.
//
// How an owner uses it:
//   1. create one panel with the owning window as parent (the panel lives and dies with it);
//   2. set the content: setNodeClass / setNodeType / setInfo or setError. This also fixes the
//      panel's height. Empty input (no type, an unknown type, an empty record, an empty message)
//      hides the panel instead;
//   3. place and show it: showFor(widget) beside a widget, or showForRect(globalRect) beside a
//      canvas item (a node, its information badge, its error badge). With a top alignment the
//      panel's top is pinned; otherwise it is centred on the cursor and follows its height while
//      the cursor stays over the source;
//   4. while it is shown over a canvas node, pass the node's current global rectangle to
//      updateAnchorRect on every pointer move, so the keep-open zone follows the node;
//   5. re-theme it with setTheming whenever the owner applies its theme.
// None of these throws for empty input; Qt failures in showAt reach the caller, who hides the
// panel.
//
// The panel never takes the focus or the activation: it is a frameless tool-tip window shown
// without activating, so the owner's widget keeps receiving keystrokes. Every text it places is
// HTML-escaped; it builds no links and follows none.
//
// Auto-hide: while shown, a 30 ms timer polls the cursor and the mouse buttons (never an
// application-wide event filter; filters go only on the panel, the anchor widget and the parent,
// and their top-level windows). It hides when the cursor moves out of the keep-open zone (the
// panel grown by 20 px, plus the source area grown by 20 px on the side facing the panel), on a
// press outside the panel, on Escape (consumed), when the application is deactivated, and when
// the focus moves to a widget outside the panel. A cursor at rest never hides it.
//
// GUI thread only. Python is entered (with the GIL taken here) to render text and to read
// signatures.

#include "core/block_docs_panel/node_info.hpp"

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QScreen;
class QTextBrowser;
class QTimer;

namespace nodegraph {
class NodeGraph;
}

namespace plexora::docs {

class BlockDocsPanel : public QFrame {
    Q_OBJECT

public:
    /// A hidden panel themed after `parent` (the host's theme, else the application palette;
    /// "dark" when that fails), in the "info" look, with its timer stopped.
    explicit BlockDocsPanel(QWidget* parent = nullptr);
    ~BlockDocsPanel() override;

    // --- theme ---------------------------------------------------------------------------------
    /// "light" exactly selects the light theme, anything else the dark one. Restyles the chrome
    /// in the current look; the page on display keeps its colours until the next content call.
    void setTheming(const QString& theme = QStringLiteral("dark"));
    QString theming() const { return m_theming; }
    /// "info" or "error": the look the panel wears.
    QString panelKind() const { return m_panelKind; }

    // --- content (never shows or places the panel) -------------------------------------------
    /// Empties the page, restores the "info" look and hides the panel.
    void clear();
    /// The documentation of a registered node type; null hides the panel.
    void setNodeClass(const nodegraph::NodeFactory::Entry* nodeClass);
    /// Resolves the type string in the graph's node factory, then as setNodeClass.
    void setNodeType(const QString& nodeType, nodegraph::NodeGraph* graph = nullptr);
    /// Renders the record in the "info" look and fits the height (160 to 560 px); no record
    /// empties the page and hides the panel, keeping the look.
    void setInfo(const std::optional<NodeInfo>& info);
    /// Renders an execution error in the "error" look and fits the height (160 to 640 px). An
    /// empty title reads "Error"; an empty subtitle is left out. An empty message only hides the
    /// panel and keeps the page and the look.
    void setError(const QString& title, const QString& message, const QString& subtitle = {});

    // --- placement ----------------------------------------------------------------------------
    /// Shows the panel to the right of the widget (left when the screen has no room), clamped to
    /// the screen. With `alignTopWith`, the panel's top lines up with that widget's top; without
    /// it, the panel is centred on the cursor. A null or unmappable widget hides the panel.
    void showFor(QWidget* anchorWidget, QWidget* alignTopWith = nullptr);
    /// The same beside a rectangle in global coordinates; `alignTopY` pins the panel's top.
    /// No rectangle hides the panel.
    void showForRect(const std::optional<QRect>& globalRect, std::optional<int> alignTopY = std::nullopt);
    /// Replaces the source rectangle of the keep-open zone; never moves, shows or hides.
    void updateAnchorRect(const std::optional<QRect>& globalRect);
    /// Places the panel beside a global point (the common step of the two above) and shows it.
    void showAt(QPoint globalPoint, std::optional<int> alignTopY = std::nullopt);
    /// For owners that track the pointer themselves: hides the panel when `pos` lies outside the
    /// keep-open zone. Nothing happens for no position.
    void checkPointer(std::optional<QPoint> pos);

    // --- state, for owners and tests ----------------------------------------------------------
    /// The source area now: the anchor rectangle, else the anchor widget's global geometry.
    std::optional<QRect> anchorGlobalRect() const;
    bool topAligned() const { return m_topAligned; }
    /// The objects that carry the panel's event filter while it is shown.
    QList<QObject*> filteredObjects() const;
    QTextBrowser* browser() const { return m_browser; }
    /// The page last loaded (the HTML text given to the browser).
    QString pageHtml() const { return m_pageHtml; }
    QTimer* hoverTimer() const { return m_hoverTimer; }

Q_SIGNALS:
    /// The panel has just been hidden, however that happened (not when it is destroyed). Owners
    /// that remember what it shows listen here rather than filter the panel's events: a filter
    /// also sees them while the panel's destructor runs, when it is no longer a BlockDocsPanel.
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setPanelTheme(const QString& kind);
    void loadPage(const QString& html);
    void fitContentHeight(int maxHeight);

    void pollCursor();
    void pollMouseButtons(std::optional<QPoint> pos);
    QList<QObject*> watchedObjects() const;
    void installScopedFilters();
    void removeScopedFilters();
    void connectAppSignals();
    void onApplicationState(Qt::ApplicationState state);
    void onFocusChanged(QWidget* now);
    void maybeHideForPosition(std::optional<QPoint> pos);
    void followCursorY(QPoint pos);
    bool pressIsOnPanel(QObject* watched, std::optional<QPoint> pos) const;

    QString m_theming = QStringLiteral("dark");
    QString m_panelKind = QStringLiteral("info");
    QString m_pageHtml;
    QTextBrowser* m_browser = nullptr;
    QList<QPointer<QObject>> m_filteredObjects;
    bool m_appSignalsConnected = false;
    bool m_buttonsDown = false;
    QPointer<QWidget> m_anchor;
    std::optional<QRect> m_anchorRectGlobal;
    bool m_topAligned = false;
    bool m_pressWasOnPanel = false;
    std::optional<QPoint> m_lastCursorPos;
    QTimer* m_hoverTimer = nullptr;
};

/// The screen that holds the point, else the primary screen.
QScreen* screenForPoint(QPoint point);

/// Where the pointer comes from. Neither the cursor nor the buttons can be driven offscreen, so
/// tests replace both; an empty answer means "cannot be read".
struct PointerSource {
    std::function<std::optional<QPoint>()> cursorPos;
    std::function<std::optional<Qt::MouseButtons>()> mouseButtons;
};

namespace testing {
/// Replaces the pointer source; an empty function of the pair keeps Qt's own reading.
void setPointerSource(PointerSource source);
/// Qt's own reading again.
void resetPointerSource();
} // namespace testing

} // namespace plexora::docs
