/*
 * Carries out the session commands by asking the user first, then calling the graph, and reporting
 * each stage through showStatus. The graph does the file work and remembers the current session
 * path, which the file dialogs receive as their argument. Each cancelled question returns before
 * the graph is loaded, saved or cleared. Exceptions leave these functions; open and import replace
 * their progress message first.
 */
#include "hotkeys/shortcut_actions/session_commands.hpp"

#include "hotkeys/shortcut_actions/shortcut_actions.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/placeholder_node.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "support/prompts.hpp"
#include "support/unsaved_changes.hpp"

#include <QUndoStack>

#include <algorithm>

namespace plexora::hotkeys {

using nodegraph::NodeGraph;

namespace {

// Gives the prompts a parent window, or null when the graph has no viewer.
QWidget* sessionWindow(NodeGraph& graph)
{
    nodegraph::NodeViewer* viewer = graph.viewer();
    return viewer ? viewer->window() : nullptr;
}

} // namespace

void open_session(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Opening session..."));
    // Unsaved changes are settled before a file is chosen, since loading replaces the graph. The
    // file dialog can still be cancelled afterwards, and then nothing is loaded.
    if (!prompts::settleUnsavedChanges(graph, sessionWindow(graph), QStringLiteral("Open Session"),
                                       QStringLiteral("opening another session"))) {
        showStatus(graph, QStringLiteral("Open session cancelled"));
        return;
    }
    const QString path = graph.load_dialog(graph.current_session());
    if (path.isEmpty()) {
        showStatus(graph, QStringLiteral("Open session cancelled"));
        return;
    }
    showStatus(graph, QStringLiteral("Loading session: ") + path);
    try {
        graph.load_session(path);
    } catch (...) {
        // The dispatcher shows the error; the status bar must not go on saying it loads.
        showStatus(graph, QStringLiteral("Failed to load session: ") + path);
        throw;
    }
    // Loading can succeed and still leave placeholder nodes; the description of their missing
    // types then takes the place of the plain success message.
    const QString missing = nodegraph::describeMissingTypes(graph.placeholder_nodes());
    showStatus(graph, missing.isEmpty() ? QStringLiteral("Session loaded successfully")
                                        : QStringLiteral("Session loaded: ") + missing);
}

void import_session(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Importing session..."));
    const QString path = graph.load_dialog(graph.current_session());
    if (path.isEmpty()) {
        showStatus(graph, QStringLiteral("Import session cancelled"));
        return;
    }
    showStatus(graph, QStringLiteral("Importing session: ") + path);
    // Remembered before the import so that placeholders already in the graph are not blamed on the
    // imported file.
    const std::vector<nodegraph::BaseNode*> before = graph.placeholder_nodes();
    try {
        graph.import_session(path);
    } catch (...) {
        showStatus(graph, QStringLiteral("Failed to import session: ") + path);
        throw;
    }
    std::vector<nodegraph::BaseNode*> added = graph.placeholder_nodes();
    // Keeps only the nodes that were not there before: with p1 before and p1, p2 after, just p2 is
    // described.
    std::erase_if(added, [&](nodegraph::BaseNode* node) { return std::ranges::find(before, node) != before.end(); });
    const QString missing = nodegraph::describeMissingTypes(added);
    showStatus(graph, missing.isEmpty() ? QStringLiteral("Session imported successfully")
                                        : QStringLiteral("Session imported: ") + missing);
}

void save_session(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Saving session..."));
    const QString current = graph.current_session();
    // Without a current file, save_session_as takes over with its own dialog and messages; the
    // return keeps the code below from saving to an empty path.
    if (current.isEmpty()) {
        save_session_as(graph);
        return;
    }
    // If saving throws, the confirmation and the success message are not reached.
    graph.save_session(current);
    graph.message_dialog(QStringLiteral("Session layout saved:\n") + current, QStringLiteral("Session Saved"));
    showStatus(graph, QStringLiteral("Session saved successfully"));
}

void save_session_as(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Saving session as..."));
    const QString path = graph.save_dialog(graph.current_session());
    // An empty path is how the dialog reports a cancel, so it must be caught before saving.
    if (path.isEmpty()) {
        showStatus(graph, QStringLiteral("Save session cancelled"));
        return;
    }
    showStatus(graph, QStringLiteral("Saving session to: ") + path);
    graph.save_session(path);
    showStatus(graph, QStringLiteral("Session saved successfully"));
}

// The undo stack's clean state selects which of the two questions is asked, so the user answers
// one, not both. Either answer ends in the same flag, and the graph is cleared only when it is
// true.
void clear_session(NodeGraph& graph)
{
    showStatus(graph, QStringLiteral("Clearing session..."));
    // Unsaved changes get the one question about them; a saved graph the plain confirmation.
    const bool goOn = graph.undo_stack()->isClean()
                          ? graph.question_dialog(QStringLiteral("Clear Current Session?"), QStringLiteral("Clear Session"))
                          : prompts::settleUnsavedChanges(graph, sessionWindow(graph), QStringLiteral("Clear Session"),
                                                          QStringLiteral("clearing the graph"));
    if (!goOn) {
        showStatus(graph, QStringLiteral("Clear session cancelled"));
        return;
    }
    graph.clear_session();
    showStatus(graph, QStringLiteral("Session cleared"));
}

} // namespace plexora::hotkeys
