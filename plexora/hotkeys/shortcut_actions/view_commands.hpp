#pragma once
// View commands: zoom in by 0.1, out by 0.2, back to the default, and the layout direction the
// automatic layout follows (horizontal 0, vertical 1). Each reports in the status bar.

namespace nodegraph {
class NodeGraph;
}

namespace plexora::hotkeys {

void zoom_in(nodegraph::NodeGraph& graph);
void zoom_out(nodegraph::NodeGraph& graph);
void reset_zoom(nodegraph::NodeGraph& graph);
void layout_h_mode(nodegraph::NodeGraph& graph);
void layout_v_mode(nodegraph::NodeGraph& graph);

} // namespace plexora::hotkeys
