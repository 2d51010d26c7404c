// The framework's own layout of node items: size, port, label and widget positions for the
// horizontal layout (inputs left, outputs right, widgets in the middle column) and the vertical
// one (inputs on top, outputs below, widgets stacked in the middle). Only visible ports, labels
// and widgets count.

#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <algorithm>

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

namespace nodegraph {

namespace {

constexpr double kPortSize = PortEnum::SIZE;
constexpr double kLabelGap = 2.0;     // port dot to its label
constexpr double kWidgetMargin = 8.0; // widget column to the labels or node edge
constexpr double kWidgetSpacing = 2.0;
constexpr double kTitlePadding = 16.0;
// Reserved in the title width while the icon shows; half of it also shifts the title right, so
// icon and title stay roughly centred as a pair.
constexpr double kIconSpace = 22.0;
// Floor applied by both layouts after measuring, so a replaced calcSizeHorizontal cannot make a
// node narrower than this.
constexpr double kMinWidth = 110.0;
constexpr double kBottomPadding = 6.0;

// Visibility is asked relative to the node, here and throughout the layout: a part hidden by
// itself or by a holder inside the node does not count, while hiding the node itself changes no
// measurement.
double titleWidth(const NodeItem& item)
{
    const bool icon = item.iconItem()->isVisibleTo(&item);
    return item.textItem()->boundingRect().width() + kTitlePadding + (icon ? kIconSpace : 0.0);
}

// Widest visible label of the visible ports on one side.
double labelColumnWidth(const NodeItem& item, const QList<NodeItem::PortLabel>& labels)
{
    // Stays 0 when no label shows, which callers rely on to leave out the gap beside the label.
    double width = 0.0;
    for (const auto& [port, label] : labels) {
        if (port->isVisibleTo(&item) && label->isVisibleTo(&item)) {
            width = std::max(width, label->boundingRect().width());
        }
    }
    return width;
}

bool anyVisible(const NodeItem& item, const QList<PortItem*>& ports)
{
    return std::any_of(ports.begin(), ports.end(),
                       [&item](PortItem* port) { return port->isVisibleTo(&item); });
}

// Reads the node's width, so it must run after set_width. With a width of 110, a text 60 wide and
// an 18 wide icon, the text goes to 25 + 11 = 36 and the icon to 36 - 18 - 4 = 14; a wide icon
// stops at 4 rather than crossing the left edge.
void placeTitle(NodeItem& item, double top)
{
    const QRectF text = item.textItem()->boundingRect();
    const bool icon = item.iconItem()->isVisibleTo(&item);
    const double shift = icon ? kIconSpace / 2.0 : 0.0;
    item.textItem()->setPos((item.width() - text.width()) / 2.0 + shift, top);
    if (icon) {
        const QRectF pix = item.iconItem()->boundingRect();
        item.iconItem()->setPos(std::max(4.0, item.textItem()->x() - pix.width() - 4.0),
                                top + (text.height() - pix.height()) / 2.0);
    }
}

// Shows labels for visible ports that display their name; hides the others.
void syncLabels(const NodeItem& item, const QList<NodeItem::PortLabel>& labels, bool show)
{
    for (const auto& [port, label] : labels) {
        label->setVisible(show && port->isVisibleTo(&item) && port->display_name());
    }
}

} // namespace

void NodeItem::defaultDrawNode(NodeItem& item)
{
    // Proxy mode hides labels and widgets; lay out again when the full drawing returns.
    if (item.proxyMode()) {
        // defaultSetProxyMode looks at this flag once the full drawing is back and calls draw_node
        // then. Measuring now would find the labels and widgets hidden and shrink the node.
        item.setLayoutPending(true);
        return;
    }
    item.setLayoutPending(false);
    if (item.layout_direction() == LayoutDirectionEnum::VERTICAL) {
        drawNodeVertical(item);
    } else {
        hooks().drawNodeHorizontal(item);
    }
    // Pipes end at the ports, which the layout may just have moved.
    item.redrawPipes();
    item.update();
}

// Width is the title or the three columns side by side, whichever is larger; height is the tallest
// column. Labels 30 and 40 wide with a widget 100 wide give 74 for labels and gaps and 116 for the
// middle, so 190 plus one port size.
QSizeF NodeItem::defaultCalcSizeHorizontal(NodeItem& item)
{
    double portWidth = 0.0;
    double inputHeight = 0.0;
    double outputHeight = 0.0;
    for (PortItem* port : item.inputs()) {
        if (port->isVisibleTo(&item)) {
            // Assigned, not summed: ports straddle the node's edges, so half a port on each side
            // lies inside, one whole port size together.
            portWidth = kPortSize;
            inputHeight += port->boundingRect().height();
        }
    }
    for (PortItem* port : item.outputs()) {
        if (port->isVisibleTo(&item)) {
            portWidth = kPortSize;
            outputHeight += port->boundingRect().height();
        }
    }
    const double inputLabels = labelColumnWidth(item, item.inputItems());
    const double outputLabels = labelColumnWidth(item, item.outputItems());
    const double labels = inputLabels + outputLabels + (inputLabels > 0 ? kLabelGap : 0.0)
        + (outputLabels > 0 ? kLabelGap : 0.0);

    double widgetWidth = 0.0;
    double widgetHeight = 0.0;
    int shown = 0;
    for (const auto& [name, widget] : item.widgets()) {
        if (widget->isVisibleTo(&item)) {
            widgetWidth = std::max(widgetWidth, widget->boundingRect().width());
            widgetHeight += widget->boundingRect().height();
            ++shown;
        }
    }
    if (shown > 1) {
        widgetHeight += kWidgetSpacing * (shown - 1);
    }
    const double middle = widgetWidth > 0.0 ? widgetWidth + 2.0 * kWidgetMargin : 0.0;
    const double width = std::max(titleWidth(item), portWidth + labels + middle);
    const double height = std::max({inputHeight, outputHeight, widgetHeight});
    return QSizeF(width, height);
}

void NodeItem::defaultDrawNodeHorizontal(NodeItem& item)
{
    // Must come before the size is worked out, since the label columns count visible labels only.
    syncLabels(item, item.inputItems(), !item.proxyMode());
    syncLabels(item, item.outputItems(), !item.proxyMode());

    const double titleHeight = item.titleHeight();
    const QSizeF body = hooks().calcSizeHorizontal(item);
    item.set_width(std::max(body.width(), kMinWidth));
    // The columns start 2 below the title band, so 4 of the bottom padding remain under the
    // tallest one.
    item.set_height(titleHeight + body.height() + kBottomPadding);
    placeTitle(item, 4.0);

    const double half = kPortSize / 2.0;
    double y = titleHeight + 2.0;
    for (const auto& [port, label] : item.inputItems()) {
        // A hidden port does not advance y, so the ports below it close up.
        if (!port->isVisibleTo(&item)) {
            continue;
        }
        port->setPos(-half, y);
        // Centres the label on the port's dot by height; the label may be taller than the dot,
        // which makes the offset negative.
        label->setPos(half + kLabelGap, y + (kPortSize - label->boundingRect().height()) / 2.0);
        y += port->boundingRect().height();
    }
    y = titleHeight + 2.0;
    for (const auto& [port, label] : item.outputItems()) {
        if (!port->isVisibleTo(&item)) {
            continue;
        }
        port->setPos(item.width() - half, y);
        // Right-aligned: each label ends at the same gap from its port, whatever its width.
        label->setPos(item.width() - half - kLabelGap - label->boundingRect().width(),
                      y + (kPortSize - label->boundingRect().height()) / 2.0);
        y += port->boundingRect().height();
    }
    // Comes last because the widget column is placed from the final node width and the labels now
    // shown.
    hooks().alignWidgetsHorizontal(item, titleHeight + 2.0);
}

// Here vOffset is measured down from the top of the node. Widgets sit between the two label
// columns when both sides have visible ports, otherwise against the side without ports.
void NodeItem::defaultAlignWidgetsHorizontal(NodeItem& item, double vOffset)
{
    if (item.widgets().isEmpty()) {
        return;
    }
    const bool inputs = anyVisible(item, item.inputs());
    const bool outputs = anyVisible(item, item.outputs());
    const double half = kPortSize / 2.0;
    const double left = half + labelColumnWidth(item, item.inputItems()) + kWidgetMargin;
    const double right =
        item.width() - half - labelColumnWidth(item, item.outputItems()) - kWidgetMargin;
    double y = item.boundingRect().y() + vOffset;
    for (const auto& [name, widget] : item.widgets()) {
        if (!widget->isVisibleTo(&item)) {
            continue;
        }
        const QRectF rect = widget->boundingRect();
        // With labels 30 and 40, a widget 100 wide and no wider title, the space between left and
        // right is 104, so the widget lies 2 past left: exactly the margin of 8 after the input
        // label's end.
        double x = (left + right - rect.width()) / 2.0;
        QString align = QStringLiteral("center");
        // Tested first, so a node with no visible ports on either side gets left-aligned widgets.
        if (!inputs) {
            x = kWidgetMargin;
            align = QStringLiteral("left");
        } else if (!outputs) {
            x = item.width() - rect.width() - kWidgetMargin;
            align = QStringLiteral("right");
        }
        widget->setTitleAlign(align);
        widget->setPos(x, y);
        y += rect.height() + kWidgetSpacing;
    }
}

// Size and positions are worked out together here, with no size hook as in the horizontal layout;
// only the widget alignment goes through a slot.
void NodeItem::drawNodeVertical(NodeItem& item)
{
    syncLabels(item, item.inputItems(), false);
    syncLabels(item, item.outputItems(), false);

    const double titleHeight = item.titleHeight();
    double widgetWidth = 0.0;
    double widgetHeight = 0.0;
    int shown = 0;
    for (const auto& [name, widget] : item.widgets()) {
        if (widget->isVisibleTo(&item)) {
            widgetWidth = std::max(widgetWidth, widget->boundingRect().width());
            widgetHeight += widget->boundingRect().height();
            ++shown;
        }
    }
    if (shown > 1) {
        widgetHeight += kWidgetSpacing * (shown - 1);
    }
    // Hidden ports are dropped first, so the even spacing below depends on the number shown and
    // leaves no holes.
    QList<PortItem*> inputs;
    QList<PortItem*> outputs;
    std::copy_if(item.inputs().begin(), item.inputs().end(), std::back_inserter(inputs),
                 [&item](PortItem* port) { return port->isVisibleTo(&item); });
    std::copy_if(item.outputs().begin(), item.outputs().end(), std::back_inserter(outputs),
                 [&item](PortItem* port) { return port->isVisibleTo(&item); });
    // Each port is given 1.4 times its size, which keeps neighbours apart on a node whose width is
    // set by its ports.
    const double portRow = kPortSize * 1.4;
    const double width = std::max({kMinWidth, titleWidth(item), widgetWidth + 2.0 * kWidgetMargin,
                                   portRow * inputs.size() + kWidgetMargin,
                                   portRow * outputs.size() + kWidgetMargin});
    const double half = kPortSize / 2.0;
    item.set_width(width);
    // The two halves are the parts of the top and bottom ports that reach into the node.
    item.set_height(half + titleHeight + widgetHeight + half + kBottomPadding);
    placeTitle(item, half + 4.0);

    for (qsizetype i = 0; i < inputs.size(); ++i) {
        // Divides the width into one more part than there are ports and centres a port on each
        // division: two ports on a width of 120 have their centres at 40 and 80.
        inputs[i]->setPos(width * (i + 1) / (inputs.size() + 1) - half, -half);
    }
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        outputs[i]->setPos(width * (i + 1) / (outputs.size() + 1) - half, item.height() - half);
    }
    // Moving the stack down by half the title height centres it in the space below the title. From
    // the top of the node it starts at half a port + title height + 3, leaving 3 + half a port
    // below it.
    hooks().alignWidgetsVertical(item, titleHeight / 2.0);
}

// Unlike in the horizontal step, vOffset is measured from the node's centre, so the whole stack's
// height must be known before the first widget is placed. Hidden widgets take neither height nor
// spacing.
void NodeItem::defaultAlignWidgetsVertical(NodeItem& item, double vOffset)
{
    if (item.widgets().isEmpty()) {
        return;
    }
    const QRectF rect = item.boundingRect();
    double stack = 0.0;
    int shown = 0;
    for (const auto& [name, widget] : item.widgets()) {
        if (widget->isVisibleTo(&item)) {
            stack += widget->boundingRect().height();
            ++shown;
        }
    }
    if (shown > 1) {
        stack += kWidgetSpacing * (shown - 1);
    }
    double y = rect.center().y() + vOffset - stack / 2.0;
    for (const auto& [name, widget] : item.widgets()) {
        if (!widget->isVisibleTo(&item)) {
            continue;
        }
        const QRectF box = widget->boundingRect();
        widget->setTitleAlign(QStringLiteral("center"));
        widget->setPos(rect.center().x() - box.width() / 2.0, y);
        y += box.height() + kWidgetSpacing;
    }
}

} // namespace nodegraph
