#pragma once
// WorkspaceView: the workspace as a table of name, type and summary, refreshed whenever the
// workspace manager signals a change. Rows follow the workspace's own order.

#include <QWidget>

class QStackedWidget;
class QTreeWidget;

namespace orvane {

class WorkspaceManager;

class WorkspaceView : public QWidget {
    Q_OBJECT
public:
    WorkspaceView(WorkspaceManager* workspace, QWidget* parent = nullptr);

    /// Re-reads the workspace (takes the GIL).
    void refresh();
    /// The table, for tests and the host's own use.
    QTreeWidget* table() const { return m_table; }

private:
    WorkspaceManager* m_workspace;
    QStackedWidget* m_stack;
    QTreeWidget* m_table;
};

} // namespace orvane
