#include "core/callableblock/widget_alignment.hpp"

#include "core/callableblock/port_naming.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "nodegraph/widgets/node_text_edit.hpp"
#include "nodegraph/widgets/widget_sizes.hpp"

#include "support/log.hpp"

#include <QAbstractButton>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace plexora::callable {

namespace {

const char* const kWrappedMarker = "_plx_port_widget_align_wrapped";
const char* const kSkipMarker = "_plx_skip_port_widget_align";

/// Appends `fragment` to the widget's style sheet unless it is there already, so repeated
/// normalisation on every redraw does not grow the sheet.
void appendStyleOnce(QWidget* widget, const QString& fragment)
{
    const QString current = widget->styleSheet();
    if (!current.contains(fragment))
        widget->setStyleSheet(current + fragment);
}

/// Gives a made single-line widget its row: the input one editor height tall (without the
/// padding the style sheet would add), the frame one row, no title.
void fitToRow(nodegraph::NodeBaseWidget* nodeWidget, int row, int editor)
{
    QWidget* inner = nodeWidget->get_custom_widget();
    if (inner) {
        const QList<QLineEdit*> edits = inner->findChildren<QLineEdit*>();
        if (QLayout* layout = inner->layout()) {
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(4);
        }
        // A widget whose sheet already carries the height fragment takes its height from the
        // sheet (frame included) whenever it is restyled: it is not fixed again here.
        if (!edits.isEmpty()) {
            inner->setFixedHeight(editor);
            inner->setMaximumHeight(editor);
            const QString fragment = QStringLiteral("\nQLineEdit { padding-top: 0px; padding-bottom: 0px; "
                                                    "min-height: %1px; max-height: %1px; }").arg(editor);
            for (QLineEdit* edit : edits) {
                if (edit->styleSheet().contains(fragment))
                    continue;
                edit->setFixedHeight(editor);
                edit->setMaximumHeight(editor);
                appendStyleOnce(edit, fragment);
            }
            for (QLabel* label : inner->findChildren<QLabel*>()) {
                label->setFixedHeight(editor);
                label->setMaximumHeight(editor);
            }
        } else {
            const QString fragment = QStringLiteral("\nQLineEdit, QPushButton { padding-top: 0px; padding-bottom: 0px; "
                                                    "min-height: %1px; max-height: %1px; }").arg(editor);
            if (!inner->styleSheet().contains(fragment)) {
                inner->setFixedHeight(editor);
                inner->setMaximumHeight(editor);
                appendStyleOnce(inner, fragment);
            }
        }
    }
    if (nodegraph::NodeGroupBox* box = nodeWidget->groupBox()) {
        if (!box->title().isEmpty())
            box->setTitle(QString());
        box->setTitleAlign(QStringLiteral("center"));
        if (QLayout* layout = box->layout()) {
            layout->setContentsMargins(1, 0, 1, 0);
            layout->setSpacing(0);
        }
        box->setFixedHeight(row);
        box->setMaximumHeight(row);
    }
}

void normalizeNodeWidgets(nodegraph::NodeItem* view)
{
    for (const auto& [name, widget] : view->widgets()) {
        if (!unpairedNodeWidgets().contains(name))
            normalizeEmbeddedWidgetHeight(widget);
    }
}

} // namespace

const QSet<QString>& unpairedNodeWidgets()
{
    static const QSet<QString> names{QStringLiteral("control_panel"), QStringLiteral("toggle_params_btn"),
                                     QStringLiteral("button_row")};
    return names;
}

const QSet<QString>& skipAlignmentNodeTypes()
{
    static const QSet<QString> types{QStringLiteral("basic.print.Print"), QStringLiteral("basic.imagedisplay.ImageDisplay")};
    return types;
}

int portRowHeight()
{
    return nodegraph::PortEnum::SIZE;
}

bool shouldSkipPortWidgetAlignment(const nodegraph::NodeItem* view)
{
    if (!view)
        return true;
    if (view->property(kSkipMarker).toBool())
        return true;
    const QString type = view->type_();
    if (skipAlignmentNodeTypes().contains(type))
        return true;
    const QString lower = type.toLower();
    return lower.endsWith(QLatin1String(".print")) || lower.contains(QLatin1String("imagedisplay"))
        || lower.startsWith(QLatin1String("dialog."));
}

bool isMultilineOrMediaWidget(const QWidget* customWidget)
{
    if (!customWidget)
        return false;
    if (qobject_cast<const QTextEdit*>(customWidget) || qobject_cast<const QPlainTextEdit*>(customWidget))
        return true;
    const int tall = portRowHeight() + 8;
    if (const auto* label = qobject_cast<const QLabel*>(customWidget)) {
        if (label->minimumHeight() > tall || !label->pixmap().isNull())
            return true;
    }
    return customWidget->minimumHeight() > tall;
}

bool embeddedWidgetHasLabel(const nodegraph::NodeBaseWidget* nodeWidget)
{
    if (!nodeWidget)
        return false;
    if (!nodeWidget->get_label().trimmed().isEmpty())
        return true;
    // A frame not made yet has no title but its label.
    const nodegraph::NodeGroupBox* box = nodeWidget->groupBox();
    return box && !box->title().trimmed().isEmpty();
}

void normalizeEmbeddedWidgetHeight(nodegraph::NodeBaseWidget* nodeWidget, std::optional<double> rowHeight)
{
    if (!nodeWidget || embeddedWidgetHasLabel(nodeWidget))
        return;
    const int row = rowHeight ? static_cast<int>(*rowHeight) : portRowHeight();
    const int editor = std::max(12, row - 2);
    try {
        // Multi-line editors (text browsers included) and the framework's text box, made or left
        // for later, keep their size.
        if (qobject_cast<const nodegraph::NodeTextEdit*>(nodeWidget)
            || isMultilineOrMediaWidget(nodeWidget->get_custom_widget()))
            return;
        // A widget whose embedding is deferred is fitted without it when an identical one was
        // fitted before: its frame and input take the heights and margins (now, or when they are
        // made, and keep them when the frame is embedded) and the widget takes the size the
        // other settled at. The first of its kind is embedded and measured.
        const QString key = nodegraph::WidgetSizes::keyOf(*nodeWidget, QStringLiteral("row %1").arg(row));
        std::optional<QSizeF> fitted;
        if (!nodeWidget->isEmbedded()) {
            fitted = nodegraph::WidgetSizes::find(key);
            if (!fitted)
                nodeWidget->embed();
        }
        nodeWidget->whenBuilt(QStringLiteral("row fit"), [nodeWidget, row, editor] { fitToRow(nodeWidget, row, editor); });
        if (fitted) {
            nodeWidget->takeMeasuredSize(*fitted);
        } else if (nodeWidget->isEmbedded()) {
            // An input or a button is as wide as its frame asks for; the proxy's own size would
            // be its frame's layout's, which leaves out the frame's margins and would cut its text.
            QWidget* inner = nodeWidget->get_custom_widget();
            if (qobject_cast<QLineEdit*>(inner) || qobject_cast<QAbstractButton*>(inner)
                || (inner && inner->findChild<QLineEdit*>()))
                nodeWidget->fitToFrame(nodegraph::NodeBaseWidget::FrameFit::Hint);
            else
                nodeWidget->adjustSize();
            // An input whose text changed since its width was last fitted to it is refitted
            // next (NodeItem::refitWidget): its size now is no size for that text.
            const auto* line = qobject_cast<const nodegraph::NodeLineEdit*>(nodeWidget);
            if (!line || line->text() == line->fittedText())
                nodegraph::WidgetSizes::note(key, nodeWidget->size());
        }
    } catch (const std::exception& error) {
        plexora::log::debug(std::string("Could not normalize embedded widget height: ") + error.what());
    }
}

void syncInputPortsWithWidgets(nodegraph::NodeItem* view)
{
    if (!view)
        return;
    const QList<nodegraph::PortItem*> ports = view->inputs();
    for (nodegraph::PortItem* port : ports) {
        QGraphicsSimpleTextItem* label = view->labelOf(port);
        if (!port->isShown() || port->forceHidden()) {
            if (label)
                label->setVisible(false);
            continue;
        }
        const QString name = port->name();
        if (name.isEmpty())
            continue;
        nodegraph::NodeBaseWidget* widget = view->get_widget(widgetNameForInputPort(name));
        if (!widget || !widget->isVisible())
            continue;
        const double widgetHeight = widget->boundingRect().height();
        const double portHeight = port->boundingRect().height();
        const double widgetY = widget->pos().y();
        const double y = std::abs(widgetHeight - portHeight) < 0.75 ? widgetY
                                                                     : widgetY + (widgetHeight - portHeight) * 0.5;
        port->setPos(port->pos().x(), y);
        if (label)
            label->setPos(label->pos().x(), y - 1.5);
    }
}

void installPortWidgetAlignment(nodegraph::NodeItem* view)
{
    if (shouldSkipPortWidgetAlignment(view))
        return;
    if (view->property(kWrappedMarker).toBool()) {
        try {
            normalizeNodeWidgets(view);
            syncInputPortsWithWidgets(view);
        } catch (const std::exception&) {
        }
        return;
    }
    auto& slot = view->drawNodeHook();
    if (!slot.current())
        return;
    auto previous = slot.replace([previous = slot.current()](nodegraph::NodeItem& item) {
        try {
            normalizeNodeWidgets(&item);
        } catch (const std::exception&) {
        }
        previous(item);
        try {
            syncInputPortsWithWidgets(&item);
        } catch (const std::exception&) {
        }
    });
    (void)previous;
    view->setProperty(kWrappedMarker, true);
    try {
        view->draw_node();
    } catch (const std::exception&) {
    }
}

} // namespace plexora::callable
