/*
 * Carries changes both ways between a node's model and the graphics item that draws it. Model
 * values enter through propertyChanged, singly or in bulk from syncFromModel, and become setter
 * calls on the item or on an embedded widget. Edits in a widget travel back through the connection
 * made in connectWidget, while updateModel copies position, selection, size and unconfirmed text
 * into the model on request. The constructor opens a build phase on the item, and endBuildHold
 * closes it. Changes to ports and widgets end with draw_node, so that the item is laid out for its
 * new contents.
 */
#include "nodegraph/view/node_item_view.hpp"

#include <QSignalBlocker>
#include <limits>

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_model.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/backdrop_node_item.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "nodegraph/widgets/node_button.hpp"
#include "nodegraph/widgets/node_check_box.hpp"
#include "nodegraph/widgets/node_combo_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "nodegraph/widgets/node_spin_box.hpp"
#include "nodegraph/widgets/node_text_edit.hpp"
#include "common/guard.hpp"
#include "common/log.hpp"

namespace nodegraph {

namespace {

// Takes three or more numbers; every element is checked first, so the conversions below cannot
// meet a string or null. [255, 128, 0] gives alpha 255, [255, 128, 0, 64] gives alpha 64, and [10,
// 20] or ["a", 1, 2] gives nullopt. Elements past the fourth are ignored, but they too must be
// numbers.
std::optional<Rgba> toRgba(const PropertyValue& value)
{
    if (!value.is_array() || value.size() < 3) {
        return std::nullopt;
    }
    for (const auto& part : value) {
        if (!part.is_number()) {
            return std::nullopt;
        }
    }
    Rgba color{value[0].get<int>(), value[1].get<int>(), value[2].get<int>(), 255};
    if (value.size() > 3) {
        color.a = value[3].get<int>();
    }
    return color;
}

// Only the first two elements count: [10, 20.5, 7] gives (10, 20.5), while [10] or [10, "x"] gives
// nullopt and the caller leaves the item where it is.
std::optional<QPointF> toPoint(const PropertyValue& value)
{
    if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) {
        return std::nullopt;
    }
    return QPointF(value[0].get<double>(), value[1].get<double>());
}

} // namespace

NodeItemView::NodeItemView(BaseNode& node, NodeViewKind kind)
    : m_node(node)
    , m_isBackdrop(kind == NodeViewKind::Backdrop)
{
    const QString name = node.name();
    // The kind is fixed here for the life of the view: m_isBackdrop also decides later whether
    // width and height changes reach the item.
    m_item.reset(m_isBackdrop ? new BackdropNodeItem(name) : new NodeItem(name));
    m_item->setNode(&node);
    m_item->set_type_(node.type_());
    m_item->beginBuild();
}

// Ends the build phase that the constructor began and passes on the item's own result.
bool NodeItemView::endBuildHold()
{
    return m_item->endBuild();
}

// Defaulted here rather than in the header because unique_ptr needs the complete NodeItem type to
// delete it.
NodeItemView::~NodeItemView() = default;

// Built-in names are tested before widgets, so a widget named like one of them, "color" for
// instance, never receives its value here. A name that matches neither is ignored. Malformed
// colours and positions leave the item as it was, whereas a malformed flag falls back to a
// default.
void NodeItemView::propertyChanged(const QString& name, const PropertyValue& value)
{
    NodeItem& item = *m_item;
    if (name == QLatin1String("name")) {
        item.set_name(toQString(value));
    } else if (name == QLatin1String("id")) {
        item.set_id(toQString(value));
    } else if (name == QLatin1String("type_")) {
        item.set_type_(toQString(value));
    } else if (name == QLatin1String("color")) {
        if (auto color = toRgba(value)) item.set_color(*color);
    } else if (name == QLatin1String("border_color")) {
        if (auto color = toRgba(value)) item.set_border_color(*color);
    } else if (name == QLatin1String("text_color")) {
        if (auto color = toRgba(value)) item.set_text_color(*color);
    } else if (name == QLatin1String("disabled")) {
        // Anything but a boolean true counts as enabled.
        item.set_disabled(value.is_boolean() && value.get<bool>());
    } else if (name == QLatin1String("selected")) {
        const bool selected = value.is_boolean() && value.get<bool>();
        // With a viewer, the selection is changed silently: the viewer also updates its record of
        // the last selection, so the change is not announced as if the user had made it.
        if (NodeViewer* view = item.viewer()) {
            view->setSelectedSilently(&item, selected);
        } else if (item.isSelected() != selected) {
            item.setSelected(selected);
        }
    } else if (name == QLatin1String("visible")) {
        // The default is the reverse of the one for "disabled": a value that is not a boolean
        // shows the node.
        item.setVisible(!value.is_boolean() || value.get<bool>());
        item.redrawPipes();
    } else if (name == QLatin1String("pos")) {
        if (auto pos = toPoint(value); pos && item.pos() != *pos) item.setPos(*pos);
    } else if (name == QLatin1String("width") || name == QLatin1String("height")) {
        // Ordinary nodes size themselves; a backdrop keeps the size it is given.
        if (m_isBackdrop && value.is_number()) {
            name == QLatin1String("width") ? item.set_width(value.get<double>())
                                           : item.set_height(value.get<double>());
            item.update();
        }
    } else if (name == QLatin1String("icon")) {
        // A value that is not a string, null included, clears the icon.
        item.set_icon(value.is_string() ? toQString(value) : QString());
    } else if (name == QLatin1String("layout_direction")) {
        // Only integers are accepted: 1 is applied, 1.0 is ignored.
        if (value.is_number_integer() && item.layout_direction() != value.get<int>()) {
            item.set_layout_direction(value.get<int>());
        }
    } else if (NodeBaseWidget* widget = item.get_widget(name)) {
        // The value came from the model: show it without announcing it back.
        const QSignalBlocker blocker(widget);
        plexora::guarded("NodeItemView::propertyChanged", [widget, &value, &item] {
            widget->set_value(toVariant(value));
            // A single-line input is as wide as its text, after an edit too (typed, from the
            // Properties panel, a script or undo).
            if (auto* line = qobject_cast<NodeLineEdit*>(widget))
                item.refitWidget(*line);
        });
    }
}

// Built-in properties go first, custom ones after them, and one draw_node at the end lays out the
// item with all the values in place.
void NodeItemView::syncFromModel(const NodeModel& model)
{
    for (const auto& [key, value] : model.properties().items()) {
        propertyChanged(QString::fromStdString(key), value);
    }
    for (const auto& [key, value] : model.custom_properties().items()) {
        propertyChanged(QString::fromStdString(key), value);
    }
    m_item->draw_node();
}

// The new item is returned but not stored in the port here. removePort and portChanged find it
// through port.view(), so they do nothing until the port's view is set.
PortItem* NodeItemView::addPort(Port& port)
{
    PortItem* item = port.type_() == PortTypeEnum::IN
        ? m_item->add_input(port.name(), port.multi_connection(), port.display_name(), port.locked())
        : m_item->add_output(port.name(), port.multi_connection(), port.display_name(),
                             port.locked());
    item->set_port(&port);
    if (const PortPainter& painter = port.painter()) {
        // The painter is captured by value, so the item's callback keeps its own copy and does not
        // depend on the reference held here.
        item->setPainterFunc([painter](QPainter* p, const QRectF& rect, const PortItem::PaintInfo& info) {
            QVariantMap map;
            map.insert(QStringLiteral("hovered"), info.hovered);
            map.insert(QStringLiteral("connected"), info.connected);
            map.insert(QStringLiteral("color"), info.color);
            map.insert(QStringLiteral("border_color"), info.borderColor);
            map.insert(QStringLiteral("port_type"), info.portType);
            map.insert(QStringLiteral("multi_connection"), info.multiConnection);
            painter(p, rect, map);
        });
    }
    m_item->draw_node();
    return item;
}

void NodeItemView::removePort(Port& port)
{
    if (PortItem* item = port.view()) {
        item->port_type() == PortTypeEnum::IN ? m_item->delete_input(item)
                                              : m_item->delete_output(item);
        // Cleared once the item is deleted, so that a later removePort or portChanged on this port
        // does not use a dangling pointer.
        port.setView(nullptr);
        m_item->draw_node();
    }
}

void NodeItemView::holdLayout(bool hold)
{
    m_item->holdLayout(hold);
}

void NodeItemView::portChanged(Port& port)
{
    if (PortItem* item = port.view()) {
        item->set_locked(port.locked());
        item->setVisible(port.visible());
        m_item->draw_node();
    }
}

NodeBaseWidget* NodeItemView::addEmbeddedWidget(const EmbeddedWidgetSpec& spec)
{
    NodeItem* parent = m_item.get();
    // A value takes precedence over the text, which fills in only when the value is null. Buttons
    // and check boxes use the text as it is.
    const QString valueText = spec.value.is_null() ? spec.text : toQString(spec.value);
    NodeBaseWidget* widget = nullptr;
    switch (spec.kind) {
    case EmbeddedWidgetKind::LineEdit:
        widget = new NodeLineEdit(parent, spec.name, spec.label, valueText, spec.placeholder_text);
        break;
    case EmbeddedWidgetKind::TextEdit:
        widget = new NodeTextEdit(parent, spec.name, spec.label, valueText, spec.placeholder_text);
        break;
    case EmbeddedWidgetKind::Button:
        widget = new NodeButton(parent, spec.name, spec.label, spec.text);
        break;
    case EmbeddedWidgetKind::CheckBox:
        widget = new NodeCheckBox(parent, spec.name, spec.label, spec.text,
                                  spec.value.is_boolean() && spec.value.get<bool>());
        break;
    case EmbeddedWidgetKind::ComboBox:
        widget = new NodeComboBox(parent, spec.name, spec.label, spec.items, valueText);
        break;
    case EmbeddedWidgetKind::SpinBox: {
        // The JSON type of the value picks the mode: 5 gives an integer box limited to
        // ±2147483647, 5.0 a decimal one limited to ±1e12. A missing or non-numeric value gives an
        // integer box at 0.
        const bool isDouble = spec.value.is_number_float();
        const double value = spec.value.is_number() ? spec.value.get<double>() : 0.0;
        const double limit = isDouble ? 1e12 : std::numeric_limits<int>::max();
        widget = new NodeSpinBox(parent, spec.name, spec.label, value, -limit, limit, isDouble);
        break;
    }
    }
    widget->setToolTip(spec.tooltip);
    // Connected after construction, so signals sent while the constructor sets the initial value
    // do not write to the node.
    connectWidget(widget);
    m_item->add_widget(widget);
    m_item->draw_node();
    return widget;
}

void NodeItemView::connectWidget(NodeBaseWidget* widget)
{
    BaseNode* node = &m_node;
    // The widget is also the context object, so the connection ends with it. When the edit comes
    // back through propertyChanged, the signals are blocked there, which keeps the two from
    // calling each other in a loop.
    QObject::connect(widget, &NodeBaseWidget::value_changed, widget,
                     [node](const QString& name, const QVariant& value) {
                         plexora::guarded("NodeBaseWidget::value_changed", [node, &name, &value] {
                             // Buttons and other property-less widgets only announce.
                             if (node->has_property(name)) {
                                 node->set_property(name, fromVariant(value));
                             }
                         });
                     });
}

NodeBaseWidget* NodeItemView::embeddedWidget(const QString& name) const
{
    return m_item->get_widget(name);
}

QStringList NodeItemView::embeddedWidgetNames() const
{
    QStringList names;
    for (const auto& entry : m_item->widgets()) {
        names.append(entry.first);
    }
    return names;
}

bool NodeItemView::removeEmbeddedWidget(const QString& name)
{
    if (!m_item->remove_widget(name)) {
        return false;
    }
    m_item->draw_node();
    return true;
}

// Writes straight to the model rather than through the node's set_property. Width and height are
// stored for ordinary nodes too, although propertyChanged applies them only to backdrops.
void NodeItemView::updateModel(NodeModel& model)
{
    const QPointF pos = m_item->pos();
    model.setPropertyBuiltin(QStringLiteral("pos"), PropertyValue::array({pos.x(), pos.y()}));
    model.setPropertyBuiltin(QStringLiteral("selected"), m_item->isSelected());
    model.setPropertyBuiltin(QStringLiteral("width"), m_item->width());
    model.setPropertyBuiltin(QStringLiteral("height"), m_item->height());
    // Text typed but not yet confirmed (no Enter, focus still there) is part of the node too.
    for (const auto& [name, widget] : m_item->widgets()) {
        if (!model.is_custom_property(name)) {
            continue;
        }
        const PropertyValue stored = model.get_property(name);
        // Only text can be pending here, so a property stored as a number or boolean is skipped.
        // With "ab" stored and "abc" shown, "abc" is written; equal texts cause no write.
        if (!stored.is_string()) {
            continue;
        }
        // The init-captures copy the structured bindings, which a C++17 lambda cannot capture
        // directly.
        plexora::guarded("NodeItemView::updateModel", [&model, &stored, name = name, widget = widget] {
            const QVariant shown = widget->get_value();
            if (shown.typeId() == QMetaType::QString && toQString(stored) != shown.toString()) {
                model.setPropertyBuiltin(name, fromQString(shown.toString()));
            }
        });
    }
}

} // namespace nodegraph
