#pragma once
// The one question asked before anything replaces, clears or closes a graph with unsaved changes
// (opening a session, clearing it, closing the editor window, quitting): Save, Discard or Cancel,
// asked through the prompt seam (prompts.hpp).
//
// Save writes the session to its current file, or asks for one when it has none; a cancelled file
// dialog or a failed write (reported in an error box) counts as Cancel, so nothing is lost.
// GUI thread only.

#include <QString>

class QWidget;

namespace nodegraph {
class NodeGraph;
}

namespace plexora::prompts {

/// True when the caller may go on: the graph had no unsaved changes, the user chose Discard, or
/// chose Save and the session was saved. `title` names what the user asked for ("Open Session");
/// `beforeWhat` ends the question ("opening another session").
bool settleUnsavedChanges(nodegraph::NodeGraph& graph, QWidget* parent, const QString& title,
                          const QString& beforeWhat);

} // namespace plexora::prompts
