// The properties panel as the editor wants it: a tight grid per tab whose label cell may be left
// out, port groups with centred titles and a stretching connections column, and the tab order
// "own tabs (sorted), Node, Info, Ports" with the node's information text on "Info" and empty
// tabs hidden. The framework's own tab reader stays as the fallback.

#include "core/canvas_patches/info_property.hpp"
#include "core/canvas_patches/patch_list.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/constants.hpp"
#include "nodegraph/widgets/properties_bin/node_prop_editor_widget.hpp"
#include "nodegraph/widgets/properties_bin/node_property_widget_factory.hpp"
#include "nodegraph/widgets/properties_bin/port_connections_container.hpp"
#include "nodegraph/widgets/properties_bin/properties_container.hpp"
#include "nodegraph/widgets/properties_bin/property_widgets.hpp"

#include "support/log.hpp"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace plexora::canvas::patches {

namespace {

using nodegraph::BaseNode;
using nodegraph::NodePropEditorWidget;
using nodegraph::PortConnectionsContainer;
using nodegraph::PropertiesContainer;
using nodegraph::PropertyWidget;

using ReadNodeFn = std::function<PortConnectionsContainer*(NodePropEditorWidget&, BaseNode&)>;
// The reader that was in the slot before readNodeSafe. propertiesBinStyle fills it on
// installation, and readNodeSafe calls it when readNode throws.
ReadNodeFn s_previousReader;

const QString kInfoTab = QStringLiteral("Info");
const QString kNodeTab = QStringLiteral("Node");
const QString kPortsTab = QStringLiteral("Ports");

struct StandardProperty {
    const char* name;
    int widgetType;
    const char* tooltip;
};

// The "Node" tab, in order, with the editor kinds the framework gives these standard properties.
const StandardProperty kNodeProperties[] = {
    {"color", nodegraph::NodePropWidgetEnum::COLOR4_PICKER, "Node base color."},
    {"text_color", nodegraph::NodePropWidgetEnum::COLOR4_PICKER, "Node text color."},
    {"border_color", nodegraph::NodePropWidgetEnum::COLOR4_PICKER, "Node border color."},
    {"disabled", nodegraph::NodePropWidgetEnum::QCHECK_BOX, "Disable/Enable node state."},
    {"id", nodegraph::NodePropWidgetEnum::QLABEL, "Unique identifier string to the node."},
};

// Takes its argument by value because replace() edits in place; "text_color" becomes "text color"
// and the caller's name keeps its underscore.
QString labelFor(QString name)
{
    return name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Builds the two-column grid that containerAddWidget fills later. Column 1, the editing widgets,
// takes the spare width, and the top alignment keeps a few rows together instead of spreading them
// over the panel's height.
void containerInit(PropertiesContainer& container)
{
    auto* grid = new QGridLayout();
    grid->setColumnStretch(1, 1);
    grid->setSpacing(3);
    auto* box = new QVBoxLayout(&container);
    box->setAlignment(Qt::AlignTop);
    box->setContentsMargins(1, 1, 1, 1);
    box->addLayout(grid);
    container.setGrid(grid);
}

// The label has three cases: absent shows the property name, empty leaves column 0 free, and other
// text is shown as given. The widget goes to column 1 in all three. The tooltip begins with the
// property name, so the name can still be read when the label differs or is left out.
void containerAddWidget(PropertiesContainer& container, const QString& name, PropertyWidget* widget,
                        const QVariant& value, const std::optional<QString>& label,
                        const std::optional<QString>& tooltip)
{
    QString labelText = name;
    if (label && label->isEmpty())
        labelText.clear(); // an explicitly empty label: no label cell
    else if (label)
        labelText = *label;
    const QString tip = tooltip && !tooltip->isEmpty() ? name + QLatin1Char('\n') + *tooltip : name;
    widget->setToolTip(tip);
    widget->set_value(value);
    // With one property in row 0, rowCount() is 1 and the next goes to row 2; then rowCount() is 3
    // and the next goes to row 4. The test uses count() because a new grid already reports a row,
    // which would push the first property down to row 2.
    QGridLayout* grid = container.grid();
    // One empty row between consecutive properties: rows 0, 2, 4, ...
    const int row = grid->count() == 0 ? 0 : grid->rowCount() + 1;
    Qt::Alignment alignment = Qt::AlignCenter | Qt::AlignRight;
    if (qobject_cast<nodegraph::PropTextEdit*>(widget))
        alignment |= Qt::AlignTop;
    if (!labelText.isEmpty()) {
        auto* caption = new QLabel(labelText);
        caption->setToolTip(tip);
        grid->addWidget(caption, row, 0, alignment);
    }
    grid->addWidget(widget, row, 1);
    container.recordWidget(name, widget);
}

// The returned box has no parent yet, so the caller must place it. The tree belongs to the box,
// because the layout is already set on the box when the tree is added to it.
std::pair<QGroupBox*, QTreeWidget*> buildTreeGroup(const QString& title)
{
    auto* box = new QGroupBox();
    box->setMaximumHeight(200);
    box->setCheckable(true);
    box->setChecked(true);
    box->setTitle(title);
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    box->setLayout(layout);
    // The top margin makes the strip in which the centred title is drawn, above the group's
    // content.
    box->setStyleSheet(QStringLiteral("QGroupBox {\n    margin-top: 18px;\n}\n"
                                      "QGroupBox::title {\n    subcontrol-origin: margin;\n"
                                      "    subcontrol-position: top center;\n    padding: 0px 18px;\n}\n"));
    auto* tree = new QTreeWidget();
    tree->setColumnCount(4);
    tree->setHeaderLabels({QStringLiteral("Locked"), QStringLiteral("Name"), QStringLiteral("Connections"), QString()});
    tree->setHeaderHidden(false);
    // The fourth column has an empty header and would otherwise take the spare width as the last
    // section. With that turned off, the stretch goes to section 2, "Connections".
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(tree);
    return {box, tree};
}

// Both ends are QObjects, so the connection ends by itself when either the widget or the editor is
// destroyed.
void connectEdits(PropertyWidget* widget, NodePropEditorWidget& editor)
{
    QObject::connect(widget, &PropertyWidget::value_changed, &editor, &NodePropEditorWidget::onPropertyChanged);
}

/// One property row, made before anything is added to the editor.
struct Row {
    QString name;
    // Owned here until placeRows hands it to a container. If planning throws halfway, the widgets
    // made so far are deleted along with their rows.
    std::unique_ptr<PropertyWidget> widget;
    QVariant value;
    // No value means the property name serves as label; an empty string means no label cell at
    // all.
    std::optional<QString> label;
    std::optional<QString> tooltip;
};

/// Every widget of the editor, made up front: a property without a widget fails the read before
/// the editor is touched, so the fallback reader starts from an empty editor.
struct Plan {
    // A tab whose properties are all hidden is still listed, with no rows; readNode hides it at
    // the end.
    std::vector<std::pair<QString, std::vector<Row>>> ownTabs; // ascending by code point
    std::vector<Row> nodeRows;
    // Stays empty when the node has no custom info property, when that property is hidden, or when
    // the factory has no widget for its kind.
    std::optional<Row> infoRow;
};

// A null widget from the factory becomes an exception, which makes readNodeSafe turn to the
// previous reader.
std::unique_ptr<PropertyWidget> makeWidget(const nodegraph::NodePropertyWidgetFactory& factory, int type,
                                           const QString& name)
{
    std::unique_ptr<PropertyWidget> widget(factory.get_widget(type));
    if (!widget)
        throw std::runtime_error("no editing widget for property '" + name.toStdString() + "'");
    widget->set_name(name);
    return widget;
}

// These names belong to tabs that readNode adds itself, so a node's own properties cannot open a
// second tab under one of them.
bool isReservedTab(const QString& tab)
{
    return tab == kNodeTab || tab == kPortsTab || tab == kInfoTab;
}

// Reads the model and creates widgets but never touches the editor, so anything thrown here leaves
// the editor as it was.
Plan planEditor(const nodegraph::NodeModel& model, const nodegraph::NodePropertyWidgetFactory& factory)
{
    QMap<QString, std::vector<std::pair<QString, nodegraph::PropertyValue>>> byTab; // sorted by code point
    for (const auto& [key, value] : model.custom_properties().items()) {
        const QString name = QString::fromStdString(key);
        QString tab = model.get_tab_name(name);
        // Properties without a tab name are gathered under "Properties", which is then sorted
        // among the other own tabs.
        if (tab.isEmpty())
            tab = QStringLiteral("Properties");
        byTab[tab].emplace_back(name, value);
    }
    Plan plan;
    for (auto it = byTab.cbegin(); it != byTab.cend(); ++it) {
        // Custom properties filed under a reserved tab get no row from this loop. The info
        // property is the one picked up separately below.
        if (isReservedTab(it.key()))
            continue;
        std::vector<Row> rows;
        for (const auto& [name, value] : it.value()) {
            const int type = model.get_widget_type(name);
            // Skipped before makeWidget is called, since that throws if the factory offers no
            // widget for the kind.
            if (type == nodegraph::NodePropWidgetEnum::HIDDEN)
                continue;
            Row row{name, makeWidget(factory, type, name), nodegraph::toVariant(value), labelFor(name), std::nullopt};
            const nodegraph::PropertyMeta meta = model.meta(name);
            // Choices and limits are set while planning, and the value only later in
            // containerAddWidget. A widget that checks its value against them therefore has them
            // in time.
            if (!meta.items.isEmpty())
                row.widget->set_items(meta.items);
            // Only a range of exactly two entries counts, read as minimum and then maximum;
            // otherwise the widget keeps its own limits.
            if (meta.range.size() == 2) {
                row.widget->set_min(meta.range[0]);
                row.widget->set_max(meta.range[1]);
            }
            if (!meta.tooltip.isEmpty())
                row.tooltip = meta.tooltip;
            rows.push_back(std::move(row));
        }
        plan.ownTabs.emplace_back(it.key(), std::move(rows));
    }
    // These rows appear for every node, whatever its custom properties are. A missing widget for
    // one of them fails the whole plan.
    for (const StandardProperty& standard : kNodeProperties) {
        const QString name = QString::fromLatin1(standard.name);
        plan.nodeRows.push_back(Row{name, makeWidget(factory, standard.widgetType, name),
                                    nodegraph::toVariant(model.get_property(name)), labelFor(name),
                                    QString::fromLatin1(standard.tooltip)});
    }
    const int infoType = model.get_widget_type(kInfo);
    if (model.is_custom_property(kInfo) && infoType != nodegraph::NodePropWidgetEnum::HIDDEN) {
        // Calls the factory directly rather than through makeWidget: without a widget for this
        // kind only the info row is left out, and the rest of the plan stands.
        if (PropertyWidget* widget = factory.get_widget(infoType)) {
            widget->set_name(kInfo);
            // Recorded under the empty name, without a label: the text field has the row to itself.
            plan.infoRow = Row{QString(), std::unique_ptr<PropertyWidget>(widget),
                               nodegraph::toVariant(model.get_property(kInfo)), QString(), kInfoTooltip};
        }
    }
    return plan;
}

// Empties the rows' widget pointers as it goes, so a row can be placed only once.
void placeRows(NodePropEditorWidget& editor, PropertiesContainer* container, std::vector<Row>& rows)
{
    for (Row& row : rows) {
        // Ownership leaves the row here; the container's layout then makes the widget a child of
        // the container.
        PropertyWidget* widget = row.widget.release();
        // The initial value is set during this call and the edit signal is connected after it, so
        // filling the panel does not reach onPropertyChanged as if the user had edited something.
        container->add_widget(row.name, widget, row.value, row.label, row.tooltip);
        connectEdits(widget, editor);
    }
}

// Works in three steps: plan all property widgets, add and fill the tabs in their display order,
// then hide empty tabs and choose the current one. Returns the ports container, or null for a node
// without ports.
PortConnectionsContainer* readNode(NodePropEditorWidget& editor, BaseNode& node)
{
    const nodegraph::NodeModel& model = node.model();
    const nodegraph::NodePropertyWidgetFactory factory;
    // Must stay ahead of the first add_tab. A property without a widget throws here, while the
    // previous reader can still start on an untouched editor.
    Plan plan = planEditor(model, factory);

    // All own tabs are created first and filled in a second pass, which finds each container again
    // by its tab name.
    for (const auto& [tab, rows] : plan.ownTabs)
        editor.add_tab(tab);
    for (auto& [tab, rows] : plan.ownTabs)
        placeRows(editor, editor.tabWindow(tab), rows);
    placeRows(editor, editor.add_tab(kNodeTab), plan.nodeRows);
    editor.typeLabel()->setText(model.type_());
    // Added even without an info row; it then holds no widgets and is hidden by the loop below.
    PropertiesContainer* infoTab = editor.add_tab(kInfoTab);
    if (plan.infoRow) {
        std::vector<Row> info;
        // Row can only be moved because it owns its widget, so the vector is filled with
        // push_back; a braced list would need a copy.
        info.push_back(std::move(*plan.infoRow));
        placeRows(editor, infoTab, info);
    }

    PortConnectionsContainer* ports = nullptr;
    // One input or one output is enough for the "Ports" tab.
    if (!node.input_ports().empty() || !node.output_ports().empty()) {
        ports = new PortConnectionsContainer(&editor, node);
        editor.tabWidget()->addTab(ports, kPortsTab);
    }

    QTabWidget* tabs = editor.tabWidget();
    // Holds the first tab in tabWindows() order that has widgets. It stays unset when all are
    // empty, and the tab widget then keeps its own choice.
    std::optional<int> current;
    for (const auto& [name, container] : editor.tabWindows()) {
        // indexOf gives -1 for a container that is not a page of the tab widget; such a container
        // is neither hidden nor selected.
        const int index = tabs->indexOf(container);
        if (container->get_all_widgets().isEmpty()) {
            if (index >= 0)
                tabs->setTabVisible(index, false);
            continue;
        }
        if (!current && index >= 0)
            current = index;
    }
    if (current)
        tabs->setCurrentIndex(*current);
    return ports;
}

// The function installed in the hook. An exception derived from std::exception is logged at debug
// level and the previous reader's result is returned instead.
PortConnectionsContainer* readNodeSafe(NodePropEditorWidget& editor, BaseNode& node)
{
    try {
        return readNode(editor, node);
    } catch (const std::exception& error) {
        log::debug(std::string("Fork-style properties Info tab patch failed, using upstream: ") + error.what());
    }
    return s_previousReader(editor, node);
}

} // namespace

// Replaces the container, port group and reader hooks, each step under its own mark. A repeated
// call after a failure therefore skips the steps already done, and the mark on addWidget stands
// for the whole set.
void propertiesBinStyle()
{
    auto& container = PropertiesContainer::hooks();
    if (container.addWidget.hasMark("_plx_style_patched"))
        return;
    // Both hooks are replaced under one mark because they depend on each other: containerAddWidget
    // puts its cells into the grid that containerInit creates.
    if (!container.init.hasMark("_plx_grid_patched")) {
        container.init.replace(&containerInit);
        container.addWidget.replace(&containerAddWidget);
        container.init.setMark("_plx_grid_patched");
    }
    auto& ports = PortConnectionsContainer::hooks().buildTreeGroup;
    if (!ports.hasMark("_plx_tree_group_patched")) {
        ports.replace(&buildTreeGroup);
        ports.setMark("_plx_tree_group_patched");
    }
    auto& reader = NodePropEditorWidget::hooks().readNode;
    // The mark also protects the fallback. Replacing twice would store readNodeSafe as its own
    // previous reader, and a failing read would then call itself without end.
    if (!reader.hasMark("_plx_info_patched")) {
        s_previousReader = reader.replace(&readNodeSafe);
        reader.setMark("_plx_info_patched");
    }
    // Marked last: a failure above leaves the rest to the next attempt.
    container.addWidget.setMark("_plx_style_patched");
}

} // namespace plexora::canvas::patches
