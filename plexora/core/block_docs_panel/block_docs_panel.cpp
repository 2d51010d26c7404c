// The panel window: construction, its two looks, its content and its placement. The auto-hide
// machinery lives in panel_autohide.cpp.

#include <pybind11/pybind11.h> // before Qt: its `slots` keyword would break Python's headers

#include "core/block_docs_panel/block_docs_panel.hpp"

#include "core/block_docs_panel/doc_rendering.hpp"
#include "core/block_docs_panel/panel_geometry.hpp"
#include "core/block_docs_panel/panel_palettes.hpp"
#include "core/block_docs_panel/pointer_source.hpp"
#include "core/theming/theming.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace plexora::docs {
namespace {

constexpr int kInfoMaxHeight = 560;
constexpr int kErrorMaxHeight = 640;
// Only the height before any content is set; fitContentHeight replaces it with the first page.
constexpr int kInitialHeight = 300;
constexpr int kPollIntervalMs = 30;

const QString kInfoKind = QStringLiteral("info");
const QString kErrorKind = QStringLiteral("error");

// The two looks differ only in background and border. Text and scroll bar take the same palette
// entries in both, so a palette has to keep `panel_fg` readable on `panel_bg` and on `error_bg`.
QString chromeStyleSheet(const Palette& palette, bool errorLook)
{
    const QString bg = paletteColor(palette, errorLook ? "error_bg" : "panel_bg");
    const QString border = paletteColor(palette, errorLook ? "error_border" : "panel_border");
    return QStringLiteral("QTextBrowser {\n"
                          "    background-color: ") + bg + QStringLiteral(";\n"
                          "    border: 1px solid ") + border + QStringLiteral(";\n"
                          "    border-radius: 8px;\n"
                          "    padding: 10px;\n"
                          "    color: ") + paletteColor(palette, "panel_fg") + QStringLiteral(";\n"
                          "}\n"
                          "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }\n"
                          "QScrollBar::handle:vertical {\n"
                          "    background: ") + paletteColor(palette, "scroll") + QStringLiteral("; border-radius: 4px; min-height: 24px;\n"
                          "}\n"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }\n"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }\n");
}

} // namespace

QScreen* screenForPoint(QPoint point)
{
    // screenAt gives null for a point on no screen, such as a gap between monitors of different
    // heights, so the primary screen stands in.
    if (QScreen* screen = QGuiApplication::screenAt(point))
        return screen;
    return QGuiApplication::primaryScreen();
}

BlockDocsPanel::BlockDocsPanel(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Lets the corners outside the 8 px rounded border show what is behind the window instead of
    // an opaque square.
    setAttribute(Qt::WA_TranslucentBackground);
    try {
        // Must run before setPanelTheme below, which picks its palette from `m_theming`.
        m_theming = theming::resolveThemeId(parent);
    } catch (const std::exception&) {
        m_theming = QStringLiteral("dark");
    }
    setFixedWidth(kPanelWidth);
    // Not a limit for error pages: the setFixedHeight call in fitContentHeight replaces both the
    // minimum and the maximum, so an error can still grow to 640 px.
    setMaximumHeight(kInfoMaxHeight);
    resize(kPanelWidth, kInitialHeight);
    hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setFrameShape(QFrame::NoFrame);
    // Pages hold no links, and none is ever followed.
    m_browser->setOpenLinks(false);
    // Needs `m_browser` to exist already, because the style sheet is set on it.
    setPanelTheme(kInfoKind);
    layout->addWidget(m_browser);

    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setInterval(kPollIntervalMs);
    // The timer is only wired here, not started. As a child of the panel it is deleted with it.
    connect(m_hoverTimer, &QTimer::timeout, this, &BlockDocsPanel::pollCursor);
}

BlockDocsPanel::~BlockDocsPanel() = default;

void BlockDocsPanel::setTheming(const QString& theme)
{
    m_theming = theme == QLatin1String("light") ? QStringLiteral("light") : QStringLiteral("dark");
    // Passes the stored kind back in, so a panel that is showing an error keeps the error look
    // under the new theme.
    setPanelTheme(m_panelKind);
}

void BlockDocsPanel::setPanelTheme(const QString& kind)
{
    // Remembered so that setTheming can rebuild the style sheet later. Any kind other than "error"
    // gets the info colours.
    m_panelKind = kind;
    m_browser->setStyleSheet(chromeStyleSheet(paletteFor(m_theming), kind == kErrorKind));
}

// --- content ------------------------------------------------------------------------------------

void BlockDocsPanel::loadPage(const QString& html)
{
    // Keeps the source text because QTextBrowser::toHtml returns markup rewritten by Qt, not the
    // string it was given.
    m_pageHtml = html;
    m_browser->setHtml(html);
}

void BlockDocsPanel::clear()
{
    loadPage(QString());
    setPanelTheme(kInfoKind);
    hide();
}

// The content calls form a chain: setNodeType resolves an entry, this method turns it into a
// record, and setInfo renders it. An empty result at either step therefore ends in setInfo's
// hiding branch.
void BlockDocsPanel::setNodeClass(const nodegraph::NodeFactory::Entry* nodeClass)
{
    setInfo(nodeInfo(nodeClass));
}

void BlockDocsPanel::setNodeType(const QString& nodeType, nodegraph::NodeGraph* graph)
{
    setNodeClass(resolveNodeClass(graph, nodeType));
}

void BlockDocsPanel::setInfo(const std::optional<NodeInfo>& info)
{
    if (!info) {
        loadPage(QString());
        hide();
        return;
    }
    // The look is restored first because an error may have been shown before. The height comes
    // last, since fitContentHeight measures the page that loadPage has just put into the browser.
    setPanelTheme(kInfoKind);
    loadPage(infoPageHtml(*info, m_theming));
    fitContentHeight(kInfoMaxHeight);
}

void BlockDocsPanel::setError(const QString& title, const QString& message, const QString& subtitle)
{
    // Returns before anything is loaded, so pageHtml and panelKind still describe the previous
    // content.
    if (message.isEmpty()) {
        hide();
        return;
    }
    setPanelTheme(kErrorKind);
    loadPage(errorPageHtml(title.isEmpty() ? QStringLiteral("Error") : title, message, subtitle, m_theming));
    fitContentHeight(kErrorMaxHeight);
}

void BlockDocsPanel::fitContentHeight(int maxHeight)
{
    // Measured on a copy: the browser's own document is laid out to the browser's current
    // viewport, which is not the panel's width until the panel has been shown.
    const std::unique_ptr<QTextDocument> page(m_browser->document()->clone());
    // The style sheet's 10 px padding and 1 px border on both sides take 2 * (10 + 1) = 22 px from
    // the panel's width. If either changes there, this number must follow, or lines wrap
    // differently here than on screen and the height is off.
    page->setTextWidth(std::max(200, kPanelWidth - 22));
    // Placement reads size() and height(), so content has to be set before the panel is placed;
    // otherwise it is positioned for the previous page's height.
    setFixedHeight(fittedPanelHeight(page->size().height(), maxHeight));
}

// --- placement ----------------------------------------------------------------------------------

void BlockDocsPanel::showAt(QPoint globalPoint, std::optional<int> alignTopY)
{
    int startY = 0;
    if (alignTopY) {
        startY = *alignTopY;
    } else {
        const std::optional<QPoint> cursor = pointer::cursorPos();
        // Half the panel's height above the cursor: with the cursor at y 500 and a 300 px panel,
        // the top starts at 350. When the cursor cannot be read, the given point's y takes its
        // place.
        startY = (cursor ? cursor->y() : globalPoint.y()) - height() / 2;
    }
    const QRect available = screenForPoint(globalPoint)->availableGeometry();
    // Moved before show(), so the window does not appear at its old position first.
    move(placeBesidePoint(globalPoint, size(), available, startY));
    show();
    raise();
}

void BlockDocsPanel::showFor(QWidget* anchorWidget, QWidget* alignTopWith)
{
    if (!anchorWidget) {
        hide();
        return;
    }
    const QPoint topRight = anchorWidget->mapToGlobal(QPoint(anchorWidget->width(), 0));
    // The anchor widget and the anchor rectangle exclude each other. The old rectangle must be
    // dropped here because anchorGlobalRect prefers it and would keep reporting the previous
    // source. All of this is stored before showAt, since show() delivers the show event at once.
    m_anchor = anchorWidget;
    m_anchorRectGlobal.reset();
    m_topAligned = alignTopWith != nullptr;
    std::optional<int> topY;
    if (alignTopWith)
        topY = alignTopWith->mapToGlobal(QPoint(0, 0)).y();
    showAt(topRight, topY);
}

void BlockDocsPanel::showForRect(const std::optional<QRect>& globalRect, std::optional<int> alignTopY)
{
    if (!globalRect) {
        hide();
        return;
    }
    // The counterpart of showFor: the rectangle becomes the source and the widget is forgotten.
    m_anchor = nullptr;
    m_anchorRectGlobal = globalRect;
    m_topAligned = alignTopY.has_value();
    // QRect::right() is left + width - 1, so a rectangle at x 100 that is 200 wide gives 299.
    showAt(QPoint(globalRect->right(), globalRect->top()), alignTopY);
}

void BlockDocsPanel::updateAnchorRect(const std::optional<QRect>& globalRect)
{
    // No rectangle means no news: the last known source stays in force, and unlike showForRect the
    // panel is not hidden.
    if (!globalRect)
        return;
    m_anchor = nullptr;
    m_anchorRectGlobal = globalRect;
}

std::optional<QRect> BlockDocsPanel::anchorGlobalRect() const
{
    // The stored rectangle wins over the widget. `m_anchor` is a QPointer, so it turns null when
    // the widget is destroyed, and the answer is then empty rather than a dangling read.
    if (m_anchorRectGlobal)
        return m_anchorRectGlobal;
    if (m_anchor)
        return QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->geometry().size());
    return std::nullopt;
}

void BlockDocsPanel::followCursorY(QPoint pos)
{
    const std::optional<QRect> source = anchorGlobalRect();
    if (!source)
        return;
    // The screen is that of the source, not of the cursor, so the panel stays on the source's
    // screen when the cursor crosses to another one.
    const QRect available = screenForPoint(source->topLeft())->availableGeometry();
    const QPoint target = followPosition(*source, size(), available, pos.y());
    // Compares with the current frame position first, so a cursor report that worthMoving rejects
    // causes no window move.
    if (worthMoving(frameGeometry().topLeft(), target))
        move(target);
}

} // namespace plexora::docs
