#pragma once
// The frame node: a titled rectangle drawn behind other nodes to group them. It has no ports;
// traversal, layout and code generation skip it. Its size lives in the standard "width" and
// "height" properties, its text in the custom property "backdrop_text".

#include "nodegraph/base_node.hpp"

#include <QSizeF>

#include <vector>

namespace nodegraph {

class BackdropNode : public BaseNode {
public:
    static NodeType nodeType();

    BackdropNode();
    /// For subclasses with their own identity.
    explicit BackdropNode(NodeType type);

    /// Nodes of the graph whose rectangle lies inside the frame, in graph order.
    std::vector<BaseNode*> nodes() const;
    /// Moves and resizes the frame around `nodes` (undoable, one step).
    void wrap_nodes(const std::vector<BaseNode*>& nodes);
    void set_size(double width, double height);
    QSizeF size() const;
};

} // namespace nodegraph
