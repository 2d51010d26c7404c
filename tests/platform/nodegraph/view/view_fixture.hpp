#pragma once
// A graph with views on a shown viewer, a few small node classes, and helpers that drive the
// viewer with real mouse events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <memory>

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/port_item.hpp"

namespace nodegraph::viewtest {

/// One output "out" and a text input "value".
class SourceNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.view"), QStringLiteral("Source"), QStringLiteral("SourceNode")}; }
    SourceNode()
        : BaseNode(nodeType())
    {
        add_output(QStringLiteral("out"));
        add_text_input(QStringLiteral("value"), QStringLiteral("Value"), QStringLiteral("1"));
    }
};

/// A single input "in", a multi input "many" and an output "result".
class SinkNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.view"), QStringLiteral("Sink"), QStringLiteral("SinkNode")}; }
    SinkNode()
        : BaseNode(nodeType())
    {
        add_input(QStringLiteral("in"));
        add_input(QStringLiteral("many"), true);
        add_output(QStringLiteral("result"));
    }
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        graph = std::make_unique<NodeGraph>();
        graph->register_node<SourceNode>();
        graph->register_node<SinkNode>();
        viewer = graph->viewer();
        ASSERT_NE(viewer, nullptr) << "the graphics views must be installed";
        viewer->resize(900, 600);
        viewer->show();
        QApplication::processEvents();
    }
    void TearDown() override { graph.reset(); }

    /// Paints the view until a frame queues no switch of a node's drawing (a paint queues the
    /// switch, the event loop makes it, the next paint draws its result); whether it came to rest.
    bool paintUntilSettled()
    {
        for (int frame = 0; frame < 10; ++frame) {
            viewer->viewport()->repaint();
            bool switching = false;
            for (AbstractNodeItem* item : viewer->all_nodes())
                if (auto* node = dynamic_cast<NodeItem*>(item); node && node->proxySwitchPending())
                    switching = true;
            QApplication::processEvents();
            if (!switching)
                return true;
        }
        return false;
    }

    BaseNode* make(const NodeType& type, const QString& name, QPointF pos)
    {
        return graph->create_node(type.type(), name, false, pos);
    }

    QPoint viewPos(const QPointF& scenePos) const { return viewer->mapFromScene(scenePos); }
    QPoint viewPos(const Port* port) const { return viewPos(port->view()->sceneCenter()); }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = viewer->viewport();
        QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons,
                          modifiers);
        QApplication::sendEvent(target, &event);
    }
    /// Press at `from`, move in a few steps to `to`, release there.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, from, button, button, modifiers);
        for (int step = 1; step <= 4; ++step) {
            mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, button, modifiers);
        }
        mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
    }

    std::unique_ptr<NodeGraph> graph;
    NodeViewer* viewer = nullptr;
};

} // namespace nodegraph::viewtest
