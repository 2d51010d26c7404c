// Optional parameters (those with a default): shown collapsed behind the toggle, except while
// their port is connected; the vertical order of the node's widgets; relayout after a change.

#include "core/callableblock/callable_block.hpp"

#include "core/callableblock/callable_block_private.hpp"
#include "core/callableblock/py_tools.hpp"
#include "core/callableblock/widget_alignment.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPushButton>

namespace plexora::callable {

namespace {
/// Marker key of `_plx_force_hidden` on port label items (plain graphics items).
constexpr int kLabelForceHiddenKey = 0x504c58;

/// Whether a part is shown as far as it is concerned itself: shown, or hidden only by what
/// holds it.
bool shownByItself(const QGraphicsItem* item)
{
    // isVisible() is false for a child of a hidden parent, so a child is asked relative to its
    // parent. A port inside a hidden node thus still counts as shown.
    return item->parentItem() ? item->isVisibleTo(item->parentItem()) : item->isVisible();
}

bool shownByItself(const QWidget* widget)
{
    // isVisible() would be false while an ancestor is not shown yet; isHidden() tells whether this
    // widget itself was hidden.
    return !widget->isHidden();
}
} // namespace

// An unknown name, a parameter without a port and a failing query all count as not connected, so
// such a parameter follows the toggle alone.
bool CallableBlock::optionalParamIsConnected(const QString& name) const
{
    const OptionalParam* param = optionalParam(name);
    if (!param || !param->port)
        return false;
    try {
        return !param->port->connected_ports().empty();
    } catch (const std::exception&) {
        return false;
    }
}

// Sets the shown state and the force-hidden mark of the port, its label and its field together.
// The result drives settleOptionalParams: false means that nothing moved and a relayout can be
// spared.
bool CallableBlock::setOptionalParamVisible(const QString& name, bool visible)
{
    const OptionalParam* param = optionalParam(name);
    if (!param)
        return false;
    bool changed = false;
    // Each part is shown or hidden and marked; whether any of that changed a thing is told.
    auto setShown = [&changed, visible](auto* part) {
        // Compared before and after the call rather than with the requested value, so a part that
        // stays as it was reports no change.
        const bool before = shownByItself(part);
        part->setVisible(visible);
        changed = changed || shownByItself(part) != before;
    };
    if (param->port && param->port->view()) {
        nodegraph::PortItem* portItem = param->port->view();
        // The mark is the opposite of visible, so equality means it is about to flip:
        // forceHidden() true with visible true is a change, true with false is none.
        changed = changed || portItem->forceHidden() == visible;
        portItem->setForceHidden(!visible);
        setShown(portItem);
        if (view()) {
            if (QGraphicsSimpleTextItem* label = view()->labelOf(portItem)) {
                // A label not marked before holds an invalid QVariant, which differs from both
                // true and false, so its first pass counts as a change.
                changed = changed || label->data(kLabelForceHiddenKey) != QVariant(!visible);
                label->setData(kLabelForceHiddenKey, !visible);
                setShown(label);
            }
        }
    }
    if (nodegraph::NodeBaseWidget* widget = param->widget) {
        changed = changed || widget->forceHidden() == visible;
        widget->setForceHidden(!visible);
        setShown(widget);
        if (QWidget* inner = widget->widget())
            setShown(inner);
    }
    return changed;
}

bool CallableBlock::applyOptionalParamVisibility()
{
    if (isInactive())
        return false;
    QStringList names;
    for (const OptionalParam& param : m_optionalParams)
        names << param.name;
    bool changed = false;
    // The call stands left of the || so that it runs for each name; the other way round, the first
    // change would skip the remaining parameters. With the toggle off, a connected "sigma" gets
    // true and an unconnected "mode" gets false.
    for (const QString& name : names)
        changed = setOptionalParamVisible(name, m_optionalParamsVisible || optionalParamIsConnected(name)) || changed;
    return changed;
}

void CallableBlock::settleOptionalParams()
{
    // A node whose optional parameters show as they did, with its widgets in order, is laid out
    // as the relayout would lay it out: a loaded graph's nodes mostly are.
    const bool changed = applyOptionalParamVisibility();
    nodegraph::NodeItem* item = view();
    QStringList order;
    if (item) {
        for (const auto& [name, widget] : item->widgets())
            order << name;
    }
    // embeddedWidgetOrder() keeps the present order within a group, so widgets already grouped
    // correctly compare equal and no redraw follows.
    if (changed || !item || order != embeddedWidgetOrder())
        relayoutAfterOptionalVisibility();
}

QString CallableBlock::optionalToggleText() const
{
    return m_optionalParamsVisible ? QStringLiteral("Hide Optional Parameters") : QStringLiteral("Show Optional Parameters");
}

void CallableBlock::toggleOptionalParameters()
{
    if (isInactive())
        return;
    try {
        // The flag flips first because both the button text and the visibility pass read it.
        // Connected parameters stay shown in either state.
        m_optionalParamsVisible = !m_optionalParamsVisible;
        // A button not made yet is made showing the text.
        if (auto* button = m_toggleParamsButton ? qobject_cast<QPushButton*>(m_toggleParamsButton->get_custom_widget()) : nullptr)
            button->setText(optionalToggleText());
        applyOptionalParamVisibility();
        // Runs even when no part changed, unlike in settleOptionalParams.
        relayoutAfterOptionalVisibility();
    } catch (const std::exception& error) {
        log::error("Error toggling optional parameters: " + errorText(error));
    }
}

// Sorts the widgets into six groups, top to bottom: switch, fields matching no other test,
// optional fields, toggle button, unpaired widgets, control panel. With "sigma" optional and
// "image" required, the list control_panel, sigma, toggle_params_btn, image becomes image, sigma,
// toggle_params_btn, control_panel. The tests run in sequence, so an optional parameter's widget
// that is also unpaired lands among the optional ones.
QStringList CallableBlock::embeddedWidgetOrder() const
{
    nodegraph::NodeItem* item = view();
    if (!item)
        return {};
    QStringList groups[6];
    for (const auto& [name, widget] : item->widgets()) {
        if (name == QLatin1String("input_switch"))
            groups[0] << name;
        else if (name == QLatin1String("toggle_params_btn"))
            groups[3] << name;
        else if (name == QLatin1String("control_panel"))
            groups[5] << name;
        else if (optionalParam(parameterOfProperty(name)))
            groups[2] << name;
        else if (unpairedNodeWidgets().contains(name))
            groups[4] << name;
        else
            groups[1] << name;
    }
    QStringList order;
    for (const QStringList& group : groups)
        order << group;
    return order;
}

void CallableBlock::reorderEmbeddedWidgets()
{
    nodegraph::NodeItem* item = view();
    if (!item || item->widgets().isEmpty())
        return;
    item->set_widget_order(embeddedWidgetOrder());
}

// Widgets are reordered before draw_node() so that the drawing uses the new order; alignment,
// labels and pipes follow because they build on the drawn node. Errors are logged at debug level
// and do not reach the caller.
void CallableBlock::relayoutAfterOptionalVisibility()
{
    try {
        reorderEmbeddedWidgets();
        nodegraph::NodeItem* item = view();
        if (!item)
            return;
        item->draw_node();
        installPortWidgetAlignment(item);
        syncOptionalPortLabelVisibility();
        for (const OptionalParam& param : m_optionalParams) {
            // Caught per port, so one failing redraw does not keep the other ports' pipes from
            // following.
            try {
                if (param.port && param.port->view())
                    param.port->view()->redraw_connected_pipes();
            } catch (const std::exception&) {
            }
        }
        if (QGraphicsScene* scene = item->scene()) {
            scene->update();
            scene->invalidate();
        }
    } catch (const std::exception& error) {
        // Building the Python string for the log arguments needs the GIL, which the Qt calls above
        // do not ensure.
        pybind11::gil_scoped_acquire gil;
        log::withArgs(log::Level::Debug, "Could not relayout after optional param visibility: %s",
                      {pybind11::str(errorText(error))});
    }
}

void CallableBlock::syncOptionalPortLabelVisibility()
{
    nodegraph::NodeItem* item = view();
    if (!item)
        return;
    for (const OptionalParam& param : m_optionalParams) {
        if (!param.port || !param.port->view())
            continue;
        nodegraph::PortItem* portItem = param.port->view();
        // setOptionalParamVisible shows a label without asking display_name(); this pass hides it
        // again for ports that do not display their name.
        const bool shown = portItem->isShown() && !portItem->forceHidden() && portItem->display_name();
        if (QGraphicsSimpleTextItem* label = item->labelOf(portItem))
            label->setVisible(shown);
    }
}

} // namespace plexora::callable
