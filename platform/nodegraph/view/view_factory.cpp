// Installs the graphics views as the model's view factory when this library loads. Without a
// QApplication (command-line tools, headless tests) no view is made and the model runs alone.

#include <QApplication>

#include "nodegraph/view/graph_view_adapter.hpp"
#include "nodegraph/view/node_item_view.hpp"
#include "nodegraph/view_interface.hpp"

namespace nodegraph {

namespace {

bool haveWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

class GraphicsViewFactory : public ViewFactory {
public:
    std::unique_ptr<NodeView> createNodeView(BaseNode& node, NodeViewKind kind) override
    {
        if (!haveWidgets()) {
            return nullptr;
        }
        return std::make_unique<NodeItemView>(node, kind);
    }

    std::unique_ptr<GraphView> createGraphView(NodeGraph& graph, QWidget* parent) override
    {
        if (!haveWidgets()) {
            return nullptr;
        }
        return std::make_unique<GraphViewAdapter>(graph, parent);
    }
};

GraphicsViewFactory& factory()
{
    static GraphicsViewFactory instance;
    return instance;
}

const bool installed = [] {
    if (!viewFactory()) {
        setViewFactory(&factory());
    }
    return true;
}();

} // namespace

} // namespace nodegraph
