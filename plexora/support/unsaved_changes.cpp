/*
 * Lets a caller go on only once the graph's changes are settled, trying the cheapest answer first:
 * a clean undo stack, then the user's choice, then a save whose failure becomes a refusal.
 */
#include "support/unsaved_changes.hpp"

#include "support/prompts.hpp"

#include "nodegraph/node_graph.hpp"

#include <QUndoStack>

#include <exception>

namespace plexora::prompts {

bool settleUnsavedChanges(nodegraph::NodeGraph& graph, QWidget* parent, const QString& title,
                          const QString& beforeWhat)
{
    if (graph.undo_stack()->isClean())
        return true;
    const QString question =
        QStringLiteral("The graph has changes that are not saved. Save them before %1?").arg(beforeWhat);
    switch (askSaveChanges(parent, title, question)) {
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        return false;
    // Only this choice goes on to the write below; the other two return from inside the switch.
    case SaveChoice::Save:
        break;
    }
    QString path = graph.current_session();
    if (path.isEmpty())
        path = graph.save_dialog();
    if (path.isEmpty())
        return false;
    // An exception not derived from std::exception is not caught here and passes on to the caller.
    try {
        graph.save_session(path);
    } catch (const std::exception& error) {
        critical(parent, QStringLiteral("Save Failed"),
                 QStringLiteral("The session could not be saved, so nothing else was done.\n\n%1")
                     .arg(QString::fromUtf8(error.what())));
        return false;
    }
    return true;
}

} // namespace plexora::prompts
