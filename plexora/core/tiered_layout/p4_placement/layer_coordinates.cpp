/*
 * Supplies the clearance between two neighbours of a layer, chosen by how many of them are
 * dummies, and sets x by walking the layers with a cursor that marks the left edge of the current
 * column.
 */
#include "core/tiered_layout/p4_placement/layer_coordinates.hpp"

#include "core/tiered_layout/layout_graph.hpp"

namespace plexora::layout {

double spacingBetween(bool aIsDummy, bool bIsDummy, const LayoutOptions& options)
{
    if (aIsDummy && bIsDummy)
        return options.spacing_edge_edge;
    if (aIsDummy || bIsDummy)
        return options.spacing_edge_node;
    return options.spacing_node_node;
}

double spacingBetween(const LNode& a, const LNode& b, const LayoutOptions& options)
{
    return spacingBetween(a.isDummy(), b.isDummy(), options);
}

void assignLayerX(LGraph& graph)
{
    double cursor = graph.options.padding_left;
    for (const auto& layer : graph.layers) {
        // First widest node wins, as a plain running maximum does.
        double width = 0.0;
        if (!layer.empty()) {
            width = layer.front()->width;
            for (const LNode* node : layer)
                if (node->width > width)
                    width = node->width;
        }
        for (LNode* node : layer) {
            // In a column 100 wide, a node of width 40 has a slack of 30 and starts 30 to the
            // right of the cursor.
            const double slack = (width - node->width) / 2.0;
            node->x = cursor + (slack > 0.0 ? slack : 0.0);
        }
        // A layer holding only zero-width dummies still advances the cursor by the spacing.
        if (width > 0.0 || !layer.empty())
            cursor += width + graph.options.spacing_node_node_between_layers;
    }
}

}  // namespace plexora::layout
