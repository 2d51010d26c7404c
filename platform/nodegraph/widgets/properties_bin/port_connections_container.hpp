#pragma once
// PortConnectionsContainer: the "Ports" tab of the node property editor. It lists the node's
// input and output ports, each with its lock and the ports it is connected to. Each group (a
// titled box with a tree) is built by a class-wide hook slot.

#include <QWidget>
#include <utility>

#include "nodegraph/hook_slot.hpp"

class QGroupBox;
class QTreeWidget;

namespace nodegraph {

class BaseNode;
class Port;

class PortConnectionsContainer : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        /// Makes one group: the box titled `title` holding the tree of ports.
        HookSlot<std::pair<QGroupBox*, QTreeWidget*>(const QString& title)> buildTreeGroup;
    };
    static Hooks& hooks();

    PortConnectionsContainer(QWidget* parent, BaseNode& node);

    static std::pair<QGroupBox*, QTreeWidget*> defaultBuildTreeGroup(const QString& title);

private:
    void fill(QTreeWidget* tree, const std::vector<Port*>& ports);
};

} // namespace nodegraph
