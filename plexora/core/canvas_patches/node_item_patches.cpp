// Adjustments of the node item: its horizontal size and widget placement, the label re-hiding
// after a draw, proxy-mode switching that keeps force-hidden parts and the raster icon hidden (a
// raster icon under a status badge is not even loaded), and the measured, deferred choice of the
// drawing mode.

#include "core/badge_icons/badge_icons.hpp"
#include "core/canvas_patches/canvas_patches.hpp"
#include "core/canvas_patches/node_item_layout.hpp"
#include "core/canvas_patches/patch_list.hpp"

#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include "support/log.hpp"

#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>

#include <algorithm>
#include <vector>

namespace plexora::canvas {

namespace {

void measurePorts(const QList<nodegraph::NodeItem::PortLabel>& pairs, std::vector<PortMeasure>& out)
{
    for (const auto& [port, label] : pairs) {
        const QRectF portRect = port->boundingRect();
        PortMeasure measure;
        measure.portVisible = port->isShown();
        measure.portWidth = portRect.width();
        measure.portHeight = portRect.height();
        measure.labelVisible = label && label->isVisible();
        measure.labelWidth = label ? label->boundingRect().width() : 0.0;
        out.push_back(measure);
    }
}

/// Adds one side's ports: returns (widest visible label, summed height) and sets portWidth once.
std::pair<double, double> sidePorts(const std::vector<PortMeasure>& ports, double& portWidth)
{
    double labelWidth = 0.0;
    double height = 0.0;
    for (const PortMeasure& port : ports) {
        if (!port.portVisible)
            continue;
        if (portWidth == 0.0)
            portWidth = port.portWidth;
        if (port.labelVisible && port.labelWidth > labelWidth)
            labelWidth = port.labelWidth;
        height += port.portHeight;
    }
    return {labelWidth, height};
}

/// Size of the item at its last layout; absent before its first.
const char* const kLaidOutSize = "_plx_laid_out_size";

/// A node that grows over its neighbours (a row added, parameters shown) comes above them, so
/// what it gained is not drawn underneath. Relative order among the neighbours is kept; a
/// node's first layout changes nothing, and neither does a layout while a graph is being built
/// (a load or a paste: nobody saw the node at its earlier size, and a graph opened once more
/// stacks as it did the first time).
void raiseWhenGrown(nodegraph::NodeItem& item)
{
    const QVariant before = item.property(kLaidOutSize);
    const QSizeF size = item.boundingRect().size();
    item.setProperty(kLaidOutSize, size);
    // Restacked through the view, which keeps its record of the order (far-out frames draw in it).
    nodegraph::NodeViewer* viewer = item.viewer();
    if (!before.isValid() || !viewer || nodegraph::GraphWork::active())
        return;
    const QSizeF old = before.toSizeF();
    if (size.width() <= old.width() && size.height() <= old.height())
        return;
    // The neighbours are looked for among the view's nodes, not through the scene, whose item
    // index may be a plain list of every port, label and widget, each one measured.
    const QRectF area = item.sceneBoundingRect();
    std::vector<nodegraph::NodeItem*> neighbours;
    for (nodegraph::AbstractNodeItem* other : viewer->all_nodes()) {
        if (other != &item && other->type() == nodegraph::NodeItem::Type && !other->parentItem()
            && other->zValue() == item.zValue() && other->isVisible() && other->sceneBoundingRect().intersects(area))
            neighbours.push_back(static_cast<nodegraph::NodeItem*>(other));
    }
    // Lowest first, so each one stacked right under the item keeps its place among the others.
    std::sort(neighbours.begin(), neighbours.end(),
              [](const auto* a, const auto* b) { return a->stackOrder() < b->stackOrder(); });
    for (nodegraph::NodeItem* other : neighbours)
        viewer->stackNodeBefore(other, &item);
}

void hideRasterIconUnderBadge(nodegraph::NodeItem& item)
{
    if (plexora::badges::getStatusVectorIcon(&item) && item.iconItem())
        item.iconItem()->setVisible(false);
}

} // namespace

namespace {

/// Width a node needs so that its widest widget, placed as horizontalWidgetPlacement places it,
/// keeps clear of the port labels and of the node's edges.
double widgetClearanceWidth(const HorizontalMeasures& m, double portWidth, double inputText, double outputText,
                            double widgetWidth)
{
    auto anyVisible = [](const std::vector<PortMeasure>& ports) {
        return std::any_of(ports.begin(), ports.end(), [](const PortMeasure& port) { return port.portVisible; });
    };
    // How far each side's port labels reach into the node.
    auto reach = [&](double text) { return portWidth / 2.0 + (text > 0.0 ? kPortLabelGap + text : 0.0); };
    const bool inputs = anyVisible(m.inputs);
    const bool outputs = anyVisible(m.outputs);
    const double left = reach(inputText) + kWidgetLabelClearance;
    const double right = reach(outputText) + kWidgetLabelClearance;
    if (!inputs)
        return kWidgetEdgeInset + widgetWidth + (outputs ? right : kWidgetEdgeInset);
    if (!outputs)
        return left + widgetWidth + kWidgetEdgeInset;
    return widgetWidth + 2.0 * std::max(left, right);
}

} // namespace

QSizeF horizontalNodeSize(const HorizontalMeasures& m)
{
    double portWidth = 0.0;
    const auto [inputText, inputHeight] = sidePorts(m.inputs, portWidth);
    const auto [outputText, outputHeight] = sidePorts(m.outputs, portWidth);
    double portTextWidth = inputText + outputText;
    double widgetWidth = 0.0;
    double widgetHeight = 0.0;
    for (const QSizeF& widget : m.widgets) {
        widgetWidth = std::max(widgetWidth, widget.width());
        widgetHeight += widget.height();
    }
    double sidePadding = 0.0;
    if (widgetWidth != 0.0 && inputText != 0.0 && outputText != 0.0)
        portTextWidth = std::max(inputText, outputText) * 1.7;
    else if (widgetWidth != 0.0)
        sidePadding = 1.0;
    double width = portWidth + std::max(m.textWidth, portTextWidth) + sidePadding;
    double height = std::max({m.textHeight, inputHeight, outputHeight, widgetHeight});
    if (widgetWidth != 0.0)
        width = std::max({m.textWidth, widgetWidth + portWidth + portTextWidth + sidePadding,
                          widgetClearanceWidth(m, portWidth, inputText, outputText, widgetWidth)});
    if (widgetHeight != 0.0)
        height += 4.0;
    return {width, height * 1.05};
}

HorizontalMeasures measureHorizontal(const nodegraph::NodeItem& item)
{
    HorizontalMeasures m;
    const QRectF title = item.textItem()->boundingRect();
    m.textWidth = title.width() + 2.0 * kTitleBadgeRoom;
    m.textHeight = title.height();
    measurePorts(item.inputItems(), m.inputs);
    measurePorts(item.outputItems(), m.outputs);
    for (const auto& [name, widget] : item.widgets()) {
        if (widget->isVisible())
            m.widgets.push_back(widget->boundingRect().size());
    }
    return m;
}

std::vector<double> verticalWidgetTops(double centreY, double vOffset, const std::vector<double>& heights)
{
    double stack = 0.0;
    for (double height : heights)
        stack += height;
    if (heights.size() > 1)
        stack += kWidgetSpacing * static_cast<double>(heights.size() - 1);
    double y = centreY + vOffset - stack / 2.0;
    std::vector<double> tops;
    for (double height : heights) {
        tops.push_back(y);
        y += height + kWidgetSpacing;
    }
    return tops;
}

HorizontalPlacement horizontalWidgetPlacement(double rectLeft, double rectRight, double centreX,
                                              double widgetWidth, bool anyInput, bool anyOutput)
{
    if (!anyInput)
        return {rectLeft + kWidgetEdgeInset, QStringLiteral("left")};
    if (!anyOutput)
        return {rectRight - widgetWidth - kWidgetEdgeInset, QStringLiteral("right")};
    return {centreX - widgetWidth / 2.0, QStringLiteral("center")};
}

void syncHiddenInputPortLabels(nodegraph::NodeItem* nodeItem)
{
    if (!nodeItem)
        return;
    for (const auto& [port, label] : nodeItem->inputItems()) {
        const bool force = port->forceHidden();
        if (force && port->isShown())
            port->setVisible(false);
        const bool show = !force && port->isShown() && port->display_name();
        if (label)
            label->setVisible(show);
    }
}

namespace patches {

namespace {

bool anyVisible(const QList<nodegraph::PortItem*>& ports)
{
    return std::any_of(ports.begin(), ports.end(), [](nodegraph::PortItem* port) { return port->isShown(); });
}

void alignWidgetsHorizontal(nodegraph::NodeItem& item, double vOffset)
{
    if (item.widgets().isEmpty())
        return;
    const QRectF rect = item.boundingRect();
    double y = rect.y() + vOffset;
    const bool inputs = anyVisible(item.inputs());
    const bool outputs = anyVisible(item.outputs());
    for (const auto& [name, widget] : item.widgets()) {
        if (!widget->isVisible())
            continue;
        const QRectF box = widget->boundingRect();
        const HorizontalPlacement place =
            horizontalWidgetPlacement(rect.left(), rect.right(), rect.center().x(), box.width(), inputs, outputs);
        widget->setTitleAlign(place.align);
        widget->setPos(place.x, y);
        y += box.height() + kWidgetSpacing;
    }
}

void alignWidgetsVertical(nodegraph::NodeItem& item, double vOffset)
{
    if (item.widgets().isEmpty())
        return;
    const QRectF rect = item.boundingRect();
    std::vector<nodegraph::NodeBaseWidget*> shown;
    std::vector<double> heights;
    for (const auto& [name, widget] : item.widgets()) {
        if (widget->isVisible()) {
            shown.push_back(widget);
            heights.push_back(widget->boundingRect().height());
        }
    }
    const std::vector<double> tops = verticalWidgetTops(rect.center().y(), vOffset, heights);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i]->setTitleAlign(QStringLiteral("center"));
        shown[i]->setPos(rect.center().x() - shown[i]->boundingRect().width() / 2.0, tops[i]);
    }
}

void autoSwitch(nodegraph::NodeItem& item)
{
    const nodegraph::NodeViewer* viewer = item.viewer();
    if (!viewer)
        return;
    const double onScreen = viewer->transform().m11() * item.boundingRect().width();
    if (onScreen <= 0.0)
        return;
    const double threshold = item.proxyModeThreshold() != 0.0 ? item.proxyModeThreshold() : 70.0;
    const bool current = item.proxyMode();
    const double limit = threshold * (current ? 1.15 : 0.85);
    const bool wanted = onScreen < limit;
    if (wanted == current || item.proxySwitchPending())
        return;
    item.switchModeSoon(wanted);
}

} // namespace

void nodeItemLayout()
{
    auto& hooks = nodegraph::NodeItem::hooks();
    if (hooks.drawNodeHorizontal.hasMark("_plx_layout_patched"))
        return;
    installHook(hooks.drawNodeHorizontal, [](const auto& previous, nodegraph::NodeItem& item) {
        previous(item);
        syncHiddenInputPortLabels(&item);
    });
    installHook(hooks.calcSizeHorizontal, [](const auto& previous, nodegraph::NodeItem& item) {
        try {
            return horizontalNodeSize(measureHorizontal(item));
        } catch (...) {
            return previous(item);
        }
    });
    hooks.alignWidgetsHorizontal.replace(&alignWidgetsHorizontal);
    hooks.alignWidgetsVertical.replace(&alignWidgetsVertical);
    installHook(hooks.drawNode, [](const auto& previous, nodegraph::NodeItem& item) {
        previous(item);
        raiseWhenGrown(item);
    });
    hooks.drawNodeHorizontal.setMark("_plx_layout_patched");
}

void statusPixmapAndProxy()
{
    auto& hooks = nodegraph::NodeItem::hooks();
    if (hooks.setProxyMode.hasMark("_plx_status_proxy_patched"))
        return;
    installHook(hooks.setProxyMode, [](const auto& previous, nodegraph::NodeItem& item, bool proxy) {
        try {
            previous(item, proxy);
        } catch (const std::exception& error) {
            log::debug(std::string("set_proxy_mode(") + (proxy ? "True" : "False") + ") skipped: " + error.what());
            return;
        }
        hideRasterIconUnderBadge(item);
        if (proxy)
            return;
        // Leaving proxy mode shows every widget again; collapsed parameters stay hidden.
        for (const auto& [name, widget] : item.widgets()) {
            if (!widget->forceHidden())
                continue;
            widget->setVisible(false);
            if (QWidget* inner = widget->widget())
                inner->setVisible(false);
        }
        syncHiddenInputPortLabels(&item);
    });
    installHook(hooks.setIcon, [](const auto& previous, nodegraph::NodeItem& item, const QString& path) {
        // Under a status badge the raster icon is never shown: its path is kept (the session
        // saves it) and its file is not read, which every loaded function node would pay for.
        if (plexora::badges::getStatusVectorIcon(&item) && item.iconItem()) {
            item.setIconPath(path);
            item.iconItem()->setVisible(false);
            item.draw_node();
            return;
        }
        previous(item, path);
    });
    hooks.setProxyMode.setMark("_plx_status_proxy_patched");
}

void autoSwitchMode()
{
    auto& slot = nodegraph::NodeItem::hooks().autoSwitchMode;
    if (slot.hasMark("_plx_auto_switch_patched"))
        return;
    slot.replace(&autoSwitch);
    slot.setMark("_plx_auto_switch_patched");
}

} // namespace patches

} // namespace plexora::canvas
