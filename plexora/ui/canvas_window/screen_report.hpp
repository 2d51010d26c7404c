#pragma once
// What the editor window shows, in a user's terms, for scripts that drive the editor from outside
// (the console, the random run of real events): the explorer rows on screen and the nodes'
// embedded widgets that are missing. Both look on the window's GUI thread, whichever thread asks:
// a script's helper thread may ask while the GUI thread runs a drag, a box or the event loop, and
// waits while it loads a graph (on the GUI thread itself, a load under way refuses with
// nodegraph::GraphBusy). A helper thread asking while the GUI thread neither processes events
// nor loads (busy, or waiting for that thread) gets plexora::GuiThreadBusy instead of waiting for
// ever.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <vector>

namespace plexora::ui {

class Plexora;

/// An explorer row a user can see: its text, whether it is a node row (not a category or package
/// row), and its centre in screen coordinates.
struct ExplorerRowOnScreen {
    QString text;
    bool nodeRow = false;
    QPoint centre;
};

/// The explorer rows inside the visible part of the tree (none while the explorer is hidden).
std::vector<ExplorerRowOnScreen> explorerRowsOnScreen(const Plexora& window);

/// "<node id>: <widget name>" of every embedded widget that its node means to show but that is not
/// shown. A node drawn far out (its low-detail look) means to show none, and an optional
/// parameter collapsed away is meant hidden.
QStringList widgetsNotShown(const Plexora& window);

} // namespace plexora::ui
