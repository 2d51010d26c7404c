// Python before Qt: Qt's "slots" keyword clashes with Python's headers (through theming.hpp).
#include <pybind11/pybind11.h>

#include "hotkeys/shortcut_actions/node_search_dialog.hpp"

#include "core/block_docs_panel/block_docs_panel.hpp"
#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"
#include "hotkeys/shortcut_actions/modal_run.hpp"
#include "hotkeys/shortcut_actions/shortcut_actions.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "support/guard.hpp"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace plexora::hotkeys {

using nodegraph::NodeGraph;

namespace {

// Pixels added to the list's font height to get the height of one row.
constexpr int kRowHeightAddition = 9;
// The popup's centre, not its top edge, sits at this fraction of the parent's height.
constexpr double kVerticalPlacement = 0.3;

// No modifier pressed around the popup stays latched in the viewer, no hint stays on the canvas.
void resetViewerModifiers(nodegraph::NodeViewer* viewer)
{
    if (!viewer)
        return;
    viewer->clear_key_state();
    if (QGraphicsTextItem* hint = viewer->cursorText()) {
        hint->setPlainText(QString());
        hint->hide();
    }
}

// Shared by paint and sizeHint so that a row is measured with the same text and font it is drawn
// with.
void initDocument(QTextDocument& document, const QStyleOptionViewItem& option)
{
    document.setHtml(option.text);
    document.setDefaultFont(option.font);
}

} // namespace

// Draws in two layers: the style paints the row without text, then the document paints the rich
// text on top. The document has to take the text before it is cleared, and without the clearing
// the style would print the raw markup as well.
void HtmlDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    painter->save();
    QTextDocument document;
    initDocument(document, item);
    item.text.clear();
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    // The document draws from its own origin, so the painter is moved to the row's corner; save
    // and restore keep that shift from reaching the next row.
    painter->translate(item.rect.left(), item.rect.top());
    document.drawContents(painter, QRectF(0, 0, item.rect.width(), item.rect.height()));
    painter->restore();
}

QSize HtmlDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    QTextDocument document;
    initDocument(document, item);
    // The height depends on the width the text is laid out in, so the ideal width is set before
    // the size is read.
    document.setTextWidth(document.idealWidth());
    return {static_cast<int>(document.idealWidth()), static_cast<int>(document.size().height())};
}

// The catalogue is taken from the factory's names at construction, so types registered while the
// popup is open do not appear in it. The theme has to be settled before the list is first filled,
// because each row's colours are written into its markup.
NodeSearchDialog::NodeSearchDialog(NodeGraph& graph, QWidget* parent, bool withInfoPanel)
    : QDialog(parent), m_graph(graph), m_outerLayout(new QVBoxLayout(this)), m_line(new QLineEdit(this)),
      m_list(new QListWidget(this)), m_catalogue(graph.node_factory().names())
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::Popup);
    setAttribute(Qt::WA_TranslucentBackground);
    m_outerLayout->setContentsMargins(0, 0, 0, 0);
    m_outerLayout->setSpacing(1);

    m_line->setPlaceholderText(QStringLiteral("Search nodes..."));
    QFont font = m_line->font();
    font.setPointSize(14);
    font.setBold(true);
    m_line->setFont(font);
    m_line->setClearButtonEnabled(true);
    m_line->setFixedWidth(kWidth);

    // The list takes no focus, so typing stays in the search line; the arrow keys reach the rows
    // through the event filter instead.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->hide();
    // A view does not own its delegate; the list as parent is what deletes it.
    m_list->setItemDelegate(new HtmlDelegate(m_list));

    if (withInfoPanel) {
        m_infoPanel = new plexora::docs::BlockDocsPanel(this);
        // Without mouse tracking, itemEntered comes only while a mouse button is held, and
        // hovering would not update the panel.
        m_list->setMouseTracking(true);
        connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current, QListWidgetItem*) {
            guarded("NodeSearchDialog.currentItemChanged", [&] { updateInfoPanel(current); });
        });
        connect(m_list, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
            guarded("NodeSearchDialog.itemEntered", [&] { updateInfoPanel(item); });
        });
        setMouseTracking(true);
        m_line->setMouseTracking(true);
    }

    m_outerLayout->addWidget(m_line);
    m_outerLayout->addWidget(m_list);
    m_outerLayout->addStretch();

    m_theming = QStringLiteral("dark");
    QString sheet;
    // A failure in either call falls back to dark for both values. If the theme resolves to light
    // but its sheet throws, the name is set back too, so that row colours and style sheet still
    // agree.
    try {
        m_theming = plexora::theming::resolveThemeId(this);
        sheet = plexora::theming::searchDialogQss(m_theming);
    } catch (...) {
        m_theming = QStringLiteral("dark");
        sheet = plexora::theming::searchDialogQss(m_theming);
    }
    setStyleSheet(sheet);
    setFixedWidth(kWidth);

    connect(m_line, &QLineEdit::textChanged, this,
            [this](const QString& text) { guarded("NodeSearchDialog.textChanged", [&] { onTextChanged(text); }); });
    connect(m_line, &QLineEdit::returnPressed, this, [this] { guarded("NodeSearchDialog.return", [&] { onReturn(); }); });
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { guarded("NodeSearchDialog.activated", [&] { onListActivated(item); }); });
    m_line->installEventFilter(this);
    // Comes last because it needs the theme, the catalogue and the layout; it shows the first rows
    // of the whole catalogue before anything is typed.
    populateList(m_catalogue.displays());
}

QString NodeSearchDialog::formatHtml(const QString& display) const
{
    return node_search::formatHtml(display, m_theming == QLatin1String("light"));
}

// Rebuilds the rows and fits the popup to them. The list's signals are blocked meanwhile, since
// clearing and choosing a row would each report a changed current item; the panel is updated once
// at the end instead.
void NodeSearchDialog::populateList(const QStringList& displays)
{
    {
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        const qsizetype shown = std::min<qsizetype>(displays.size(), kRowsShown);
        for (qsizetype i = 0; i < shown; ++i) {
            auto* item = new QListWidgetItem(formatHtml(displays[i]));
            // The row's text is markup, so the plain display text is kept beside it; findNodeType
            // needs that text exactly.
            item->setData(Qt::UserRole, displays[i]);
            m_list->addItem(item);
        }
        const int rowHeight = m_list->fontMetrics().height() + kRowHeightAddition;
        // With a font height of 16, five rows take 5 * (16 + 9) = 125 pixels. The height never
        // drops below one row, though with no rows the list is hidden.
        m_list->setFixedHeight(rowHeight * std::max<int>(1, static_cast<int>(shown)));
        m_list->setVisible(shown > 0);
        if (shown > 0)
            m_list->setCurrentRow(0);
        m_line->setFocus();
        // The popup is see-through: room left below fewer rows would show as an empty block.
        // (adjustSize keeps a window at least 100 pixels tall, so the height is set here.)
        if (QLayout* own = layout())
            own->activate();
        // The layout is activated first so that this hint already counts the list's new height and
        // visibility.
        resize(width(), sizeHint().height());
    }
    updateInfoPanel();
}

void NodeSearchDialog::onTextChanged(const QString& text) { populateList(m_catalogue.filter(text)); }

// Up and Down are swallowed even when there are no rows, so the line never handles them. Other
// keys pass on, Return among them, which comes back as returnPressed.
bool NodeSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_line && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            if (m_list->isVisible() && m_list->count() > 0)
                moveCurrentRow(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Steps with wrap-around; the caller makes sure there is at least one row, as the count is a
// divisor. With 5 rows, down from row 4 gives 5 % 5 = 0, and up from row 0 gives (-1 + 5) % 5 = 4.
// With no current row, counting starts from 0. The list's change signal then updates the panel.
void NodeSearchDialog::moveCurrentRow(int step)
{
    const int count = m_list->count();
    const int row = std::max(0, m_list->currentRow());
    m_list->setCurrentRow(((row + step) % count + count) % count);
    m_list->scrollToItem(m_list->currentItem(), QAbstractItemView::PositionAtCenter);
    m_line->setFocus();
}

void NodeSearchDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A zero timer runs after the show event has been handled. Naming the popup as context drops
    // the call if the popup is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_line->setFocus();
        activateWindow();
    });
    // The update made during construction left the panel hidden because the popup was not visible
    // yet; this one can show it.
    QTimer::singleShot(0, this, [this] { guarded("NodeSearchDialog.show", [&] { updateInfoPanel(); }); });
}

void NodeSearchDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (m_infoPanel)
        m_infoPanel->hide();
}

// Shows the documentation of the given row, or of the current row when none is given, as after
// refilling the list. No row or no known type hides the panel. An exception ends here and also
// hides it, so a failing panel does not stop the search.
void NodeSearchDialog::updateInfoPanel(QListWidgetItem* item)
{
    if (!m_infoPanel)
        return;
    try {
        if (!item)
            item = m_list->currentItem();
        const std::optional<QString> type =
            item ? m_catalogue.findNodeType(item->data(Qt::UserRole).toString()) : std::nullopt;
        if (!type) {
            m_infoPanel->hide();
            return;
        }
        m_infoPanel->setNodeType(*type, &m_graph);
        if (isVisible()) {
            // The panel hides when the focus moves elsewhere: the search line takes it first.
            m_line->setFocus();
            m_infoPanel->showFor(m_list, this);
        }
        else
            m_infoPanel->hide();
    } catch (...) {
        m_infoPanel->hide();
    }
}

// Reads a flag from the graph's window; without a widget, or when the property was never set, the
// answer is false.
bool NodeSearchDialog::backgroundLoading() const
{
    QWidget* widget = m_graph.widget();
    QWidget* window = widget ? widget->window() : nullptr;
    return window && window->property("_is_async_loading").toBool();
}

void NodeSearchDialog::onReturn()
{
    // A hidden list means no rows matched. The typed text is then tried as it stands, and
    // createNode does nothing unless it equals a display text.
    QListWidgetItem* current = m_list->isVisible() ? m_list->currentItem() : nullptr;
    createNode(current ? current->data(Qt::UserRole).toString() : m_line->text());
}

void NodeSearchDialog::onListActivated(QListWidgetItem* item) { createNode(item->data(Qt::UserRole).toString()); }

// Both Return and an activated row end up here. The early returns leave the popup open for another
// try; only a created node reaches accept, which closes it.
void NodeSearchDialog::createNode(const QString& display)
{
    if (backgroundLoading()) {
        showStatus(m_graph, QStringLiteral("⚠ Please wait for node loading to complete before adding nodes"));
        return;
    }
    const std::optional<QString> type = m_catalogue.findNodeType(display);
    if (!type || type->isEmpty())
        return;
    nodegraph::NodeViewer* viewer = m_graph.viewer();
    // The middle of the view is converted to scene coordinates, so the node appears there whatever
    // the scroll position or zoom.
    const QPointF centre = viewer->mapToScene(viewer->rect().center());
    m_graph.create_node(*type, {}, true, centre);
    showStatus(m_graph, QStringLiteral("Added node: ") + display);
    accept();
}

// Resets the viewer's key state before the popup opens and again after it closes, because keys
// pressed or released in between go to the popup. The popup lives on this stack frame and is gone
// when the command returns.
void add_node(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Opening node search..."));
    nodegraph::NodeViewer* viewer = graph.viewer();
    resetViewerModifiers(viewer);
    QWidget* parent = viewer ? viewer->window() : nullptr;
    if (!parent)
        parent = viewer;
    NodeSearchDialog dialog(graph, parent);
    if (parent) {
        const QRect area = parent->geometry();
        // The size must be final before it is read for centring. Beside a parent 1600 wide at x
        // 100, a popup 500 wide lands at 100 + 550 = 650.
        dialog.adjustSize();
        const QRect own = dialog.geometry();
        dialog.move(area.x() + static_cast<int>((area.width() - own.width()) / 2.0),
                    area.y() + static_cast<int>(area.height() * kVerticalPlacement - own.height() / 2.0));
    }
    dialog.line()->setFocus();
    int result = QDialog::Rejected;
    try {
        result = runModal(dialog);
    } catch (...) {
        resetViewerModifiers(viewer);
        if (viewer)
            viewer->setFocus(Qt::PopupFocusReason);
        throw;
    }
    resetViewerModifiers(viewer);
    if (viewer)
        viewer->setFocus(Qt::PopupFocusReason);
    // A created node ends in accept, so its "Added node" message is not overwritten here.
    if (result == QDialog::Rejected)
        showStatus(graph, QStringLiteral("Node search cancelled"));
}

} // namespace plexora::hotkeys
