/*
 * Turns a theme name into everything that colours the application. hostPalette() is the single
 * source of the colours: hostStyleSheet() puts them into a text template, and hostQtPalette()
 * assigns them to Qt's palette roles. HostStyle draws what neither can reach, and takes its
 * colours from the palette in force at the time of drawing, so it needs no notice of a theme
 * change. The style has to be installed before the palette is set.
 */
#include "host/host_styles.hpp"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOptionButton>

#include <utility>
#include <vector>

namespace orvane {
namespace {

// One sheet for both themes; @tokens are replaced by palette colours.
const char* const kStyleTemplate = R"QSS(
/* Text colours come from the application palette (hostQtPalette), which also gives placeholders
   and disabled text their own readable colour; a colour set here would override those. */
QMainWindow, QDialog { background: @window; }
QMainWindow::separator { background: @border; width: 1px; height: 1px; }
QMenuBar { background: @window; border-bottom: 1px solid @border; padding: 2px 4px; }
QMenuBar::item { background: transparent; padding: 4px 10px; border-radius: 4px; }
QMenuBar::item:selected { background: @hover; }
QMenu { background: @panel; border: 1px solid @border; padding: 4px; }
QMenu::item { padding: 5px 24px 5px 22px; border-radius: 4px; }
QMenu::item:selected { background: @hover; }
QMenu::separator { height: 1px; background: @border; margin: 4px 6px; }
QMenu::indicator { width: 12px; height: 12px; left: 6px; }
QStatusBar { background: @window; border-top: 1px solid @border; color: @muted; }
QStatusBar::item { border: none; }
QDockWidget { color: @muted; }
QDockWidget::title { background: @window; padding: 5px 8px; border-top: 1px solid @border; }
QTabWidget::pane { border: none; border-top: 1px solid @border; background: @panel; }
QTabBar { background: @window; }
QTabBar::tab { background: transparent; color: @muted; padding: 6px 14px; border: none;
               border-bottom: 2px solid transparent; margin-right: 2px; }
QTabBar::tab:hover { color: @text; background: @hover; }
QTabBar::tab:selected { color: @text; border-bottom: 2px solid @accent; }
QPlainTextEdit, QTextEdit, QListWidget, QTreeWidget, QTreeView, QListView {
    background: @base; color: @text; border: none;
    selection-background-color: @selection; selection-color: @text; }
QHeaderView { background: @panel; }
QHeaderView::section { background: @panel; color: @muted; border: none;
    border-bottom: 1px solid @border; border-right: 1px solid @border; padding: 4px 8px; }
QTreeWidget::item, QListWidget::item { padding: 3px 2px; }
QTreeWidget::item:selected, QListWidget::item:selected { background: @selection; color: @text; }
QLineEdit { background: @base; border: 1px solid @border; border-radius: 4px; padding: 4px 6px; }
QLineEdit:focus { border-color: @accent; }
QPushButton { background: @panel; border: 1px solid @border; border-radius: 5px; padding: 5px 14px; }
QPushButton:hover { background: @hover; }
QPushButton:disabled { color: @muted; }
QPushButton#primary { background: @accent; border-color: @accent; color: #ffffff; }
QPushButton#primary:disabled { background: @hover; border-color: @border; color: @muted; }
QToolButton { background: transparent; border: 1px solid transparent; border-radius: 4px; padding: 3px 8px; }
QToolButton:hover { background: @hover; border-color: @border; }
QToolButton:disabled { color: @muted; }
/* Qt's file dialog fixes its navigation buttons at 22 px square: keep the room for their icons. */
QFileDialog QToolButton { padding: 2px; }
QToolBar { background: @panel; border: none; border-bottom: 1px solid @border; spacing: 2px; padding: 2px 4px; }
QProgressBar { background: @base; border: 1px solid @border; border-radius: 4px; height: 8px;
    text-align: center; color: transparent; }
QProgressBar::chunk { background: @accent; border-radius: 3px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: @border; border-radius: 4px; min-height: 24px; min-width: 24px; }
QScrollBar::handle:hover { background: @muted; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QLabel#heading { font-size: 20px; font-weight: 600; }
QLabel#muted { color: @muted; }
QLabel#prompt { color: @accent; font-weight: 600; }
QFrame#card { background: @panel; border: 1px solid @border; border-radius: 8px; }
QFrame#separator { background: @border; border: none; }
QToolTip { background: @panel; color: @text; border: 1px solid @border; padding: 4px; }
)QSS";

// Gives the form "#rrggbb", which style sheets accept. Any transparency of the colour is dropped.
QString hex(const QColor& color) { return color.name(QColor::HexRgb); }

/// The clear button of a search field: a disc in the secondary text colour with a cross cut out
/// in the field's background colour.
QIcon clearIcon(const QPalette& palette)
{
    QIcon icon;
    // Two sizes are drawn so that the icon stays sharp on displays with a scale factor of 2, where
    // the 32 pixel version is picked.
    for (const int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(QPalette::PlaceholderText));
        // The shapes are laid out on a 16 unit grid. At 16 pixels a unit is 1 and the disc runs
        // from 1.5 to 14.5; at 32 pixels a unit is 2 and it runs from 3 to 29.
        const qreal unit = side / 16.0;
        painter.drawEllipse(QRectF(1.5 * unit, 1.5 * unit, 13 * unit, 13 * unit));
        // The cross is painted over the disc in the field's background colour, so it looks cut out
        // although those pixels are opaque.
        painter.setPen(QPen(palette.color(QPalette::Base), 1.6 * unit, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(5.5 * unit, 5.5 * unit), QPointF(10.5 * unit, 10.5 * unit));
        painter.drawLine(QPointF(10.5 * unit, 5.5 * unit), QPointF(5.5 * unit, 10.5 * unit));
        // Painting must be finished before the pixmap is handed to the icon, because a pixmap
        // should not be copied while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

class HostStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The cast gives null for a missing option or one of another type. Such calls fall through
        // to the base style unchanged.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton)) {
            // The base style outlines check boxes in a shade of the window colour, which vanishes
            // on a dark window: outline them in a shade of the secondary text colour instead.
            QStyleOptionButton outlined(*button);
            // Only the copy's palette changes, as the caller's option is const and may be used for
            // further drawing. The base style derives the outline from the Window role, so
            // replacing that role recolours the outline.
            outlined.palette.setColor(QPalette::Window, button->palette.color(QPalette::PlaceholderText));
            QProxyStyle::drawPrimitive(element, &outlined, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const override
    {
        // The icon is built anew at each request, from the palette of the widget that asks, or the
        // application's when there is no widget. Other icons come from the base style.
        if (pixmap == SP_LineEditClearButton)
            return clearIcon(widget ? widget->palette() : QApplication::palette());
        return QProxyStyle::standardIcon(pixmap, option, widget);
    }
};

} // namespace

void installHostStyle()
{
    static bool installed = false;
    // Without a QApplication, for example under a plain QCoreApplication, nothing is installed and
    // the flag stays false, so a later call can still succeed.
    if (installed || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    installed = true;
    // QApplication takes ownership of the style. HostStyle names no base style, so QProxyStyle
    // wraps the platform's default one.
    QApplication::setStyle(new HostStyle);
}

HostPalette hostPalette(const QString& theme)
{
    // The comparison is exact and case-sensitive: "Light" gives the dark palette. The values are
    // positional and must follow the field order of HostPalette; since all of them are QColor, the
    // compiler would accept two swapped ones.
    if (theme == QLatin1String("light"))
        return {QColor("#f3f4f6"), QColor("#ffffff"), QColor("#ffffff"), QColor("#d8dce2"),
                QColor("#1f2328"), QColor("#667080"), QColor("#2f7cf6"), QColor("#e9ecf0"),
                QColor("#cfe0fc"), QColor("#c62828"), QColor("#2e7d32"), QColor("#8430ce"),
                QColor("#b35900"), QColor("#6f7a86"), QColor("#0b7f83"), QColor("#1f5fbf"),
                QColor("#9c6d00")};
    return {QColor("#1b1d21"), QColor("#23262b"), QColor("#17191c"), QColor("#33373e"),
            QColor("#d9dde3"), QColor("#8b929d"), QColor("#3d8bfd"), QColor("#2b2f36"),
            QColor("#2c4a74"), QColor("#ff6b6b"), QColor("#7bd88f"), QColor("#c792ea"),
            QColor("#e6b673"), QColor("#6f7782"), QColor("#79c7e3"), QColor("#82aaff"),
            QColor("#ffcb6b")};
}

QPalette hostQtPalette(const QString& theme)
{
    const HostPalette colors = hostPalette(theme);
    // The same test as in hostPalette(), so the shades chosen below always belong to the colours
    // fetched above.
    const bool light = theme == QLatin1String("light");
    // This constructor derives a full set of roles from a button and a window colour, so roles not
    // assigned below still get a fitting value.
    QPalette palette(colors.panel, colors.window);
    // Writes a role for the active, inactive and disabled groups together, so a window keeps its
    // colours when it loses the focus.
    const auto setAll = [&palette](QPalette::ColorRole role, const QColor& color) {
        palette.setColor(QPalette::All, role, color);
    };
    setAll(QPalette::Window, colors.window);
    setAll(QPalette::WindowText, colors.text);
    setAll(QPalette::Base, colors.base);
    setAll(QPalette::AlternateBase, colors.panel);
    setAll(QPalette::Text, colors.text);
    setAll(QPalette::Button, colors.panel);
    setAll(QPalette::ButtonText, colors.text);
    setAll(QPalette::BrightText, colors.error);
    setAll(QPalette::Highlight, colors.selection);
    // Selected text keeps the normal text colour, as the selection colours are chosen as a
    // background for it. The sheet does the same with selection-color.
    setAll(QPalette::HighlightedText, colors.text);
    setAll(QPalette::ToolTipBase, colors.panel);
    setAll(QPalette::ToolTipText, colors.text);
    setAll(QPalette::PlaceholderText, colors.mutedText);
    setAll(QPalette::Link, colors.accent);
    setAll(QPalette::LinkVisited, colors.accent);
    // Bevel shades around the surfaces: lighter above, darker below, in either theme.
    setAll(QPalette::Light, light ? QColor(Qt::white) : colors.hover.lighter(130));
    // In the dark theme the order from bright to dark is the hover colour lightened by 30 percent,
    // hover, border, base, black. The light theme starts at white and ends with the border colour
    // darkened twice, by factors of 1.3 and 1.6.
    setAll(QPalette::Midlight, light ? colors.panel : colors.hover);
    setAll(QPalette::Mid, colors.border);
    setAll(QPalette::Dark, light ? colors.border.darker(130) : colors.base);
    setAll(QPalette::Shadow, light ? colors.border.darker(160) : QColor(Qt::black));
    // This must come after the assignments above, because setAll() writes the disabled group too
    // and would overwrite it. In the dark theme text is #d9dde3, and #8b929d when disabled.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, colors.mutedText);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, colors.mutedText);
    return palette;
}

QString hostStyleSheet(const QString& theme)
{
    const HostPalette palette = hostPalette(theme);
    // No token is the beginning of another, so the order of replacement does not matter. A new
    // name has to keep to this: with "@text" in the list, "@textSoft" would turn into a colour
    // followed by "Soft". A token used in the template but absent here would stay in the sheet as
    // it is.
    const std::vector<std::pair<const char*, QColor>> tokens = {
        {"@window", palette.window}, {"@panel", palette.panel},       {"@base", palette.base},
        {"@border", palette.border}, {"@text", palette.text},        {"@muted", palette.mutedText},
        {"@accent", palette.accent}, {"@hover", palette.hover},      {"@selection", palette.selection}};
    QString sheet = QString::fromUtf8(kStyleTemplate);
    // Each pass replaces every occurrence of one token; in the dark theme "@accent" becomes
    // "#3d8bfd" throughout.
    for (const auto& [token, color] : tokens)
        sheet.replace(QLatin1String(token), hex(color));
    // Removes the line breaks that the raw string has at its start and end.
    return sheet.trimmed();
}

} // namespace orvane
