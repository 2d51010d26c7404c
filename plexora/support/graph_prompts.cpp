/*
 * Adapts the node graph's dialog interface to the plexora::prompts functions. The adapter holds no
 * state: its overrides only reorder arguments where needed and pass answers straight back.
 */
#include "support/graph_prompts.hpp"

#include "support/prompts.hpp"

#include "nodegraph/dialogs.hpp"

namespace plexora::prompts {

namespace {

class GraphDialogsThroughPrompts : public nodegraph::DialogProvider {
public:
    bool question(QWidget* parent, const QString& text, const QString& title) override
    {
        // The interface passes text before title, the prompt functions take title first. Both are
        // QString, so a mix-up would still compile.
        return askYesNo(parent, title, text, Reply::No);
    }

    void message(QWidget* parent, const QString& text, const QString& title) override
    {
        information(parent, title, text);
    }

    QString openFile(QWidget* parent, const QString& title, const QString& start, const QString& filter) override
    {
        return openFileName(parent, title, start, filter);
    }

    QString saveFile(QWidget* parent, const QString& title, const QString& start, const QString& filter) override
    {
        return saveFileName(parent, title, start, filter);
    }

    QString openFolder(QWidget* parent, const QString& title, const QString& start) override
    {
        return existingFolder(parent, title, start);
    }
};

} // namespace

void routeGraphDialogs()
{
    // The cast yields null for a provider of another type, so a repeated call keeps the installed
    // adapter, while a different provider set in between is replaced.
    if (dynamic_cast<GraphDialogsThroughPrompts*>(&nodegraph::dialogs()))
        return;
    nodegraph::setDialogProvider(std::make_unique<GraphDialogsThroughPrompts>());
}

} // namespace plexora::prompts
