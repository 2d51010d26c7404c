/*
 * Shows a node's ports in up to two groups, inputs above outputs, and lets the user lock them. For
 * each non-empty group the constructor gets an empty box and tree from the buildTreeGroup hook,
 * and fill adds a row per port. Names and connections are read once, at construction, while a
 * toggled lock goes straight to the port.
 */
#include "nodegraph/widgets/properties_bin/port_connections_container.hpp"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "nodegraph/base_node.hpp"
#include "nodegraph/port.hpp"
#include "common/guard.hpp"

namespace nodegraph {

PortConnectionsContainer::Hooks& PortConnectionsContainer::hooks()
{
    static Hooks instance{
        decltype(Hooks::buildTreeGroup)(&PortConnectionsContainer::defaultBuildTreeGroup)};
    return instance;
}

PortConnectionsContainer::PortConnectionsContainer(QWidget* parent, BaseNode& node)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignTop);
    layout->setContentsMargins(2, 2, 2, 2);
    const std::pair<QString, std::vector<Port*>> groups[] = {
        {tr("Input Ports"), node.input_ports()},
        {tr("Output Ports"), node.output_ports()},
    };
    for (const auto& [title, ports] : groups) {
        if (ports.empty()) {
            continue;
        }
        // Only the box is added to the layout, so a replacement hook must return a tree that
        // already sits inside its box.
        auto [box, tree] = hooks().buildTreeGroup(title);
        fill(tree, ports);
        layout->addWidget(box);
    }
}

void PortConnectionsContainer::fill(QTreeWidget* tree, const std::vector<Port*>& ports)
{
    for (Port* port : ports) {
        QStringList connections;
        for (Port* other : port->connected_ports()) {
            // A port "out" on a node "Blur" is listed as "Blur : out".
            connections.append(QStringLiteral("%1 : %2").arg(other->node()->name(), other->name()));
        }
        // Passing the tree as parent inserts the row at once, which setItemWidget below requires.
        // Column 0 has no text because the check box covers it.
        auto* row = new QTreeWidgetItem(tree, {QString(), port->name(), connections.join(", ")});
        row->setToolTip(2, connections.join('\n'));
        auto* lock = new QCheckBox();
        // Set before the signal is connected, so showing the present state does not call
        // set_locked.
        lock->setChecked(port->locked());
        lock->setToolTip(tr("Locked ports take no new connections"));
        // The check box is the connection's context, so the connection ends with it; the captured
        // port must live as long as the row.
        QObject::connect(lock, &QCheckBox::toggled, lock, [port](bool locked) {
            plexora::guarded("PortConnectionsContainer::lock", [port, locked] { port->set_locked(locked); });
        });
        tree->setItemWidget(row, 0, lock);
    }
}

std::pair<QGroupBox*, QTreeWidget*> PortConnectionsContainer::defaultBuildTreeGroup(const QString& title)
{
    auto* box = new QGroupBox(title);
    // The check mark acts as the group's expand switch and starts checked to match the visible
    // tree.
    box->setCheckable(true);
    box->setChecked(true);
    box->setMaximumHeight(220);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* tree = new QTreeWidget();
    tree->setColumnCount(3);
    tree->setHeaderLabels({tr("Locked"), tr("Name"), tr("Connections")});
    tree->setRootIsDecorated(false);
    tree->header()->setStretchLastSection(true);
    layout->addWidget(tree);
    // Collapsing the group hides its list.
    QObject::connect(box, &QGroupBox::toggled, tree, &QWidget::setVisible);
    return {box, tree};
}

} // namespace nodegraph
