#pragma once
// Session file commands: open, import, save (to the current file, else as a new one), save as and
// clear after a question. Open and clear first settle unsaved changes (Save / Discard / Cancel,
// support/unsaved_changes.hpp); clearing a saved graph asks a plain confirmation instead. File
// choices go through the graph's own dialogs; a cancelled dialog or a declined question is
// reported and changes nothing. Errors of the framework reach the caller.

namespace nodegraph {
class NodeGraph;
}

namespace plexora::hotkeys {

void open_session(nodegraph::NodeGraph& graph);
void import_session(nodegraph::NodeGraph& graph);
void save_session(nodegraph::NodeGraph& graph);
void save_session_as(nodegraph::NodeGraph& graph);
void clear_session(nodegraph::NodeGraph& graph);

} // namespace plexora::hotkeys
