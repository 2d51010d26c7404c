/*
 * Builds the editing panel of a single node and carries values both ways between it and the
 * outside. The constructor makes the header widgets and an empty tab widget, then hands over to
 * the readNode hook, whose default turns the model's properties into widgets from the factory and
 * places them in one container per tab. An edit travels from a widget's value_changed through
 * onPropertyChanged, which adds the node id, to property_changed; a changed model value comes back
 * through update_property. The list m_tabWindows is what the lookups search, so a property tab has
 * to be made with add_tab to be found later.
 */
#include "nodegraph/widgets/properties_bin/node_prop_editor_widget.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "nodegraph/base_node.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/node_model.hpp"
#include "nodegraph/widgets/properties_bin/node_property_widget_factory.hpp"
#include "nodegraph/widgets/properties_bin/port_connections_container.hpp"
#include "nodegraph/widgets/properties_bin/properties_container.hpp"
#include "common/guard.hpp"

namespace nodegraph {

namespace {

const QString kDefaultTab = QStringLiteral("Properties");
const QString kNodeTab = QStringLiteral("Node");
const QString kPortsTab = QStringLiteral("Ports");

// One row of the table below: `name` is the property key in the model, and labelFor turns it into
// the caption.
struct StandardProperty {
    const char* name;
    // A NodePropWidgetEnum kind, passed to the factory. It must be one the factory knows, because
    // the result is used without a null check.
    int widgetType;
    const char* tooltip;
};

// The standard properties the "Node" tab edits, in order.
const StandardProperty kStandardProperties[] = {
    {"color", NodePropWidgetEnum::COLOR4_PICKER, "Node base color."},
    {"text_color", NodePropWidgetEnum::COLOR4_PICKER, "Node text color."},
    {"border_color", NodePropWidgetEnum::COLOR4_PICKER, "Node border color."},
    {"disabled", NodePropWidgetEnum::QCHECK_BOX, "Disable/Enable node state."},
    {"id", NodePropWidgetEnum::QLABEL, "Unique identifier string to the node."},
};

/// The node type beside the name: shortened in the middle when the panel is narrow, whole in
/// its tooltip.
class TypeLabel : public QLabel {
public:
    /// Asks for no more than about 24 characters, so the name field keeps its room.
    QSize sizeHint() const override
    {
        // With an average character of 7 pixels the cap is 168: a type 300 pixels wide asks for
        // 168, one of 90 pixels still asks for 90.
        const QSize whole = QLabel::sizeHint();
        return {std::min(whole.width(), fontMetrics().averageCharWidth() * 24), whole.height()};
    }

    QSize minimumSizeHint() const override
    {
        // Reporting only the width of a fully shortened text lets the layout squeeze the label
        // below its text width, where paintEvent shortens what it draws.
        return {fontMetrics().horizontalAdvance(QStringLiteral("x...x")), QLabel::minimumSizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        // The theme's text colour, muted, so it reads on light and dark panels alike.
        QColor muted = palette().color(foregroundRole());
        muted.setAlphaF(0.6f);
        painter.setPen(muted);
        // Shortening happens at paint time from the current width, so text() keeps the whole type
        // for the tooltip and for later, wider paints.
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }

    bool event(QEvent* event) override
    {
        // QLabel::setText is not virtual, so the tooltip is brought up to date here, just before
        // the base class shows it.
        if (event->type() == QEvent::ToolTip && toolTip() != text())
            setToolTip(text());
        return QLabel::event(event);
    }
};

// "border_color" becomes "border color". The copy is needed because replace() works in place.
QString labelFor(const QString& name)
{
    QString label = name;
    return label.replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

NodePropEditorWidget::Hooks& NodePropEditorWidget::hooks()
{
    // Created on the first call and shared by all editors; a replaced slot affects only editors
    // constructed afterwards.
    static Hooks instance{decltype(Hooks::readNode)(&NodePropEditorWidget::defaultReadNode)};
    return instance;
}

NodePropEditorWidget::NodePropEditorWidget(BaseNode& node, QWidget* parent)
    : QWidget(parent)
    , m_nodeId(node.id())
    , m_nameEdit(new QLineEdit(node.name()))
    , m_typeLabel(new TypeLabel())
    , m_tab(new QTabWidget())
{
    m_nameEdit->setToolTip(tr("Node name"));
    m_nameEdit->setCursorPosition(0); // a name longer than the field shows its start
    connect(m_nameEdit, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Return and again on focus loss. The modified flag is set by
        // typing and cleared here before announcing, so one edit is sent once and merely leaving
        // the field sends nothing.
        if (m_nameEdit->isModified()) {
            m_nameEdit->setModified(false);
            onPropertyChanged(QStringLiteral("name"), m_nameEdit->text());
        }
    });
    auto* header = new QHBoxLayout();
    header->addWidget(m_nameEdit, 1);
    header->addWidget(m_typeLabel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(header);
    layout->addWidget(m_tab);
    // Has to come last: the reader uses the tab widget and the type label through the editor's
    // accessors.
    hooks().readNode(*this, node);
}

PropertiesContainer* NodePropEditorWidget::add_tab(const QString& name)
{
    // The tab widget takes ownership in addTab; m_tabWindows keeps a plain pointer beside it.
    auto* container = new PropertiesContainer();
    m_tab->addTab(container, name);
    m_tabWindows.append({name, container});
    return container;
}

PropertiesContainer* NodePropEditorWidget::tabWindow(const QString& name) const
{
    for (const auto& [key, container] : m_tabWindows) {
        if (key == name) {
            return container;
        }
    }
    return nullptr;
}

PropertyWidget* NodePropEditorWidget::get_widget(const QString& name) const
{
    for (const auto& entry : m_tabWindows) {
        if (PropertyWidget* widget = entry.second->get_widget(name)) {
            return widget;
        }
    }
    return nullptr;
}

void NodePropEditorWidget::update_property(const QString& name, const QVariant& value)
{
    // The header field is in no container, so it needs its own branch. setText clears the modified
    // flag and does not emit editingFinished, so the update is not sent back as an edit.
    if (name == QLatin1String("name")) {
        m_nameEdit->setText(value.toString());
        m_nameEdit->setCursorPosition(0);
    }
    for (const auto& entry : m_tabWindows) {
        for (const auto& [key, widget] : entry.second->get_all_widgets()) {
            // Compares the widget's own name, not the container key, and goes on after a match, so
            // a property shown on several tabs is updated on each.
            if (widget->get_name() == name) {
                widget->set_value(value);
            }
        }
    }
}

void NodePropEditorWidget::onPropertyChanged(const QString& name, const QVariant& value)
{
    Q_EMIT property_changed(m_nodeId, name, value);
}

PortConnectionsContainer* NodePropEditorWidget::defaultReadNode(NodePropEditorWidget& editor,
                                                                BaseNode& node)
{
    const NodeModel& model = node.model();
    const NodePropertyWidgetFactory factory;
    // Places one widget and wires it up. The name is set first, since update_property matches on
    // it, and the signal is connected last, so filling in the initial value is not reported as an
    // edit.
    auto place = [&editor](PropertiesContainer* container, const QString& name,
                           PropertyWidget* widget, const QVariant& value, const QString& tooltip) {
        widget->set_name(name);
        container->add_widget(name, widget, value, labelFor(name),
                              tooltip.isEmpty() ? std::nullopt : std::optional<QString>(tooltip));
        QObject::connect(widget, &PropertyWidget::value_changed, &editor,
                         &NodePropEditorWidget::onPropertyChanged);
    };

    for (const auto& [key, value] : model.custom_properties().items()) {
        const QString name = QString::fromStdString(key);
        const int type = model.get_widget_type(name);
        // Hidden and unknown kinds are skipped before the tab lookup, so such a property does not
        // cause an empty tab.
        PropertyWidget* widget = type == NodePropWidgetEnum::HIDDEN ? nullptr : factory.get_widget(type);
        if (!widget) {
            continue;
        }
        const PropertyMeta meta = model.meta(name);
        // Items and range go in before the value: a combo box selects only a text already in its
        // list, and a spin box fits the value to its range. A range counts only with exactly two
        // entries, minimum then maximum.
        if (!meta.items.isEmpty()) {
            widget->set_items(meta.items);
        }
        if (meta.range.size() == 2) {
            widget->set_min(meta.range[0]);
            widget->set_max(meta.range[1]);
        }
        const QString tab = meta.tab.isEmpty() ? kDefaultTab : meta.tab;
        PropertiesContainer* container = editor.tabWindow(tab);
        if (!container) {
            container = editor.add_tab(tab);
        }
        place(container, name, widget, toVariant(value), meta.tooltip);
    }

    // A custom property may already have asked for a tab of this name; reusing it avoids two tabs
    // with the same title.
    PropertiesContainer* nodeTab = editor.tabWindow(kNodeTab);
    if (!nodeTab) {
        nodeTab = editor.add_tab(kNodeTab);
    }
    for (const StandardProperty& standard : kStandardProperties) {
        const QString name = QString::fromLatin1(standard.name);
        place(nodeTab, name, factory.get_widget(standard.widgetType),
              toVariant(model.get_property(name)), QString::fromLatin1(standard.tooltip));
    }
    editor.typeLabel()->setText(model.type_());

    PortConnectionsContainer* ports = nullptr;
    if (!node.input_ports().empty() || !node.output_ports().empty()) {
        // Added straight to the tab widget because it is not a PropertiesContainer. It is
        // therefore absent from tabWindows(), and the loop below neither hides nor selects it.
        ports = new PortConnectionsContainer(&editor, node);
        editor.tabWidget()->addTab(ports, kPortsTab);
    }

    QTabWidget* tabs = editor.tabWidget();
    // Selects the first container that has widgets; -1 means none so far. With an empty tab at
    // index 0 and a filled one at 1, the first is hidden and 1 becomes current. Hiding a tab keeps
    // the indexes of the others.
    int current = -1;
    for (const auto& [name, container] : editor.tabWindows()) {
        const int index = tabs->indexOf(container);
        if (container->get_all_widgets().isEmpty()) {
            tabs->setTabVisible(index, false);
        } else if (current < 0) {
            current = index;
        }
    }
    if (current >= 0) {
        tabs->setCurrentIndex(current);
    }
    return ports;
}

} // namespace nodegraph
