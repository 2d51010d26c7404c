#include "ui/canvas_window/screen_report.hpp"

#include "ui/canvas_window/canvas_window.hpp"

#include "support/gui_thread.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <optional>

namespace plexora::ui {
namespace {

constexpr unsigned long kBuildRetryMs = 50;

// The result of `look`, run on the window's thread. Another thread waits for the end of a load
// that the window's thread is busy with (a half-built graph is not looked at) without asking that
// thread meanwhile, then hands `look` over (GuiThreadBusy when the window's thread does not take
// it in time: busy, or waiting for the asking thread). On the window's thread itself, a load
// under way refuses (nodegraph::GraphBusy).
template <typename Look>
auto onWindowThread(const Plexora& window, Look look) -> decltype(look())
{
    if (QThread::currentThread() == window.thread()) {
        nodegraph::GraphWork::refuseWhileActive();
        return look();
    }
    for (;;) {
        while (nodegraph::GraphWork::active())
            QThread::msleep(kBuildRetryMs);
        std::optional<decltype(look())> result;
        plexora::runOnGuiThread([&] {
            if (!nodegraph::GraphWork::active())
                result = look();
        });
        if (result)
            return std::move(*result);
    }
}

bool shown(const nodegraph::NodeBaseWidget& widget)
{
    return widget.isVisible() && (!widget.isEmbedded() || widget.widget()->isVisible());
}

} // namespace

std::vector<ExplorerRowOnScreen> explorerRowsOnScreen(const Plexora& window)
{
    return onWindowThread(window, [&window] {
        std::vector<ExplorerRowOnScreen> rows;
        const QTreeWidget* tree = window.nodesTree();
        if (!tree || !tree->isVisible())
            return rows;
        const QWidget* viewport = tree->viewport();
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree), QTreeWidgetItemIterator::NotHidden); *it; ++it) {
            const QRect rect = tree->visualItemRect(*it);
            if (rect.isEmpty() || !viewport->rect().contains(rect.center()))
                continue;
            rows.push_back({(*it)->text(0), !(*it)->data(0, Qt::UserRole).toString().isEmpty(),
                            viewport->mapToGlobal(rect.center())});
        }
        return rows;
    });
}

QStringList widgetsNotShown(const Plexora& window)
{
    return onWindowThread(window, [&window] {
        QStringList missing;
        for (const nodegraph::BaseNode* node : window.graph()->all_nodes()) {
            const nodegraph::NodeItem* item = node->view();
            if (!item || !item->isVisible() || item->proxyMode())
                continue;
            for (const auto& [name, widget] : item->widgets())
                if (!widget->forceHidden() && !shown(*widget))
                    missing << node->id() + QStringLiteral(": ") + name;
        }
        return missing;
    });
}

} // namespace plexora::ui
