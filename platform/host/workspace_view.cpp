/*
 * Displays the workspace dict as a table with a row per entry, or a hint when it is empty. The
 * table is rebuilt in full at construction and whenever the manager signals a change; no row is
 * updated in place.
 */
#include "host/workspace_view.hpp"

#include "host/value_summary.hpp"
#include "host/workspace_manager.hpp"
#include "common/guard.hpp"

#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace py = pybind11;

namespace orvane {

WorkspaceView::WorkspaceView(WorkspaceManager* workspace, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_stack(new QStackedWidget(this)), m_table(new QTreeWidget)
{
    m_table->setColumnCount(3);
    m_table->setHeaderLabels({tr("Name"), tr("Type"), tr("Summary")});
    m_table->setRootIsDecorated(false);
    // Lets the tree measure a single row instead of all of them.
    m_table->setUniformRowHeights(true);
    m_table->setAlternatingRowColors(false);
    m_table->header()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 180);
    m_table->setColumnWidth(1, 120);

    auto* empty = new QLabel(tr("The workspace is empty.\nValues saved from Plexora, or stored with "
                                "workspace[\"name\"] = value in the console, appear here."));
    empty->setObjectName(QStringLiteral("muted"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);

    // The order of the pages matters: refresh() selects the hint as index 0 and the table as index
    // 1.
    m_stack->addWidget(empty);
    m_stack->addWidget(m_table);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // refresh() can throw, for instance when a key's str() raises, and Qt does not support
    // exceptions leaving a slot.
    connect(m_workspace, &WorkspaceManager::changed, this,
            [this] { plexora::guarded("WorkspaceView.refresh", [this] { refresh(); }); });
    // Shows entries that were stored before this view was connected.
    refresh();
}

void WorkspaceView::refresh()
{
    QList<QTreeWidgetItem*> rows;
    {
        // The GIL is held only while Python values are read; the rows keep plain Qt strings, so
        // filling the table needs no Python.
        py::gil_scoped_acquire gil;
        for (const auto& item : m_workspace->data()) {
            const QString name = QString::fromStdString(py::str(item.first).cast<std::string>());
            auto* row = new QTreeWidgetItem({name, valueTypeName(item.second), valueSummary(item.second)});
            // The column may be too narrow for the summary; the tooltip repeats it in full.
            row->setToolTip(2, row->text(2));
            rows.append(row);
        }
    }
    // Cleared only after all rows are built, so a failure while reading leaves the previous table
    // in place.
    m_table->clear();
    m_table->addTopLevelItems(rows);
    m_stack->setCurrentIndex(rows.isEmpty() ? 0 : 1);
}

} // namespace orvane
