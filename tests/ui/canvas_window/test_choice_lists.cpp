// A function node's choice field opens its list right under the field, at any zoom.

#include "node_fit_fixture.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"

#include "core/callableblock/enum_menu.hpp"

#include <QAbstractItemView>
#include <QCompleter>
#include <QTest>

namespace window_test {
namespace {

using nodegraph::BaseNode;

TEST_F(NodeFitTest, AChoiceListOpensUnderItsFieldAtAnyZoom)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    nodegraph::NodeViewer* viewer = graph->viewer();
    const QString threshold = kinds().filter(QStringLiteral("threshold")).value(0);
    ASSERT_FALSE(threshold.isEmpty());
    BaseNode* node = graph->create_node(threshold, {}, false, QPointF(0, 0));
    pump();
    nodegraph::NodeLineEdit* field = nullptr;
    for (const auto& [name, widget] : node->view()->widgets()) {
        auto* line = dynamic_cast<nodegraph::NodeLineEdit*>(widget);
        if (line && widget->isVisible() && plexora::callable::enumMenuCompleter(line->lineEdit()))
            field = line;
    }
    ASSERT_NE(field, nullptr) << "a shown choice field on " << threshold.toStdString();
    for (const double zoom : {1.0, 0.8, 2.0}) {
        SCOPED_TRACE(zoom);
        viewer->resetTransform();
        viewer->scale(zoom, zoom);
        // The field near the view's top left corner, so its list fits on the (small) test screen.
        const QPointF fieldAt = field->mapToScene(QPointF(0, 0));
        const QPointF fromCentre = QPointF(viewer->viewport()->rect().center() - QPoint(40, 120)) / zoom;
        viewer->centerOn(fieldAt + fromCentre);
        pump();
        QLineEdit* edit = field->lineEdit();
        const auto onScreen = [&](QPoint inEdit) {
            const QPointF inFrame = edit->mapTo(field->groupBox(), inEdit);
            return viewer->viewport()->mapToGlobal(viewer->mapFromScene(field->mapToScene(inFrame)));
        };
        const QPoint at = viewer->viewport()->mapFromGlobal(onScreen(edit->rect().center()));
        ASSERT_TRUE(viewer->viewport()->rect().contains(at));
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
        QWidget* list = plexora::callable::enumMenuCompleter(edit)->popup();
        ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
        const QPoint under = onScreen(edit->rect().bottomLeft() + QPoint(0, 1));
        EXPECT_LE((list->geometry().topLeft() - under).manhattanLength(), 3)
            << "list at " << list->geometry().x() << "," << list->geometry().y() << ", field's foot at " << under.x()
            << "," << under.y();
        list->hide();
        pump();
    }
}

} // namespace
} // namespace window_test
