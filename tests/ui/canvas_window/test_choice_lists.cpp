// A function node's choice field opens its menu at the field's top-right corner, at any zoom.

#include "node_fit_fixture.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"

#include "core/callableblock/enum_menu.hpp"
#include "tests/support/menu_watch.hpp"

#include <QScreen>
#include <QTest>

namespace window_test {
namespace {

using nodegraph::BaseNode;

// For each zoom the test scrolls the scene until the field's corner lies at a chosen viewport
// point, clicks the field through the viewport and compares the recorded menu position with that
// corner mapped to the screen. Both go through the same mapping, so a menu placed without the zoom
// shows up as a distance.
TEST_F(NodeFitTest, AChoiceMenuOpensAtItsFieldsTopRightCornerAtAnyZoom)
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
        if (line && widget->isVisible() && plexora::callable::enumMenuChoices(line->lineEdit()))
            field = line;
    }
    ASSERT_NE(field, nullptr) << "a shown choice field on " << threshold.toStdString();
    for (const double zoom : {1.0, 0.8, 2.0}) {
        SCOPED_TRACE(zoom);
        viewer->resetTransform();
        // scale() multiplies the current transform, hence the reset before it: without it 0.8
        // followed by 2.0 would give 1.6.
        viewer->scale(zoom, zoom);
        // The field's top-right corner near the view's top, 300 pixels left of the screen's right
        // edge, so that the menu opening there fits on the (small) test screen.
        const QPointF cornerAt = field->mapToScene(QPointF(field->size().width(), 0));
        const int cornerX = viewer->viewport()->mapFromGlobal(QPoint(viewer->screen()->geometry().right() - 300, 0)).x();
        // Pixels become scene units here. With the viewport's centre at (400, 300), the corner
        // wanted at (500, 120) and zoom 2, the offset is (-100, 180) / 2 = (-50, 90). Centring on
        // corner + (-50, 90) draws the corner 100 pixels right of and 180 above the centre.
        const QPointF fromCentre = QPointF(viewer->viewport()->rect().center() - QPoint(cornerX, 120)) / zoom;
        viewer->centerOn(cornerAt + fromCentre);
        pump();
        QLineEdit* edit = field->lineEdit();
        const auto onScreen = [&](QPoint inEdit) {
            const QPointF inFrame = edit->mapTo(field->groupBox(), inEdit);
            return viewer->viewport()->mapToGlobal(viewer->mapFromScene(field->mapToScene(inFrame)));
        };
        const QPoint at = viewer->viewport()->mapFromGlobal(onScreen(QPoint(edit->width() - 10, edit->height() / 2)));
        ASSERT_TRUE(viewer->viewport()->rect().contains(at));
        // The watch has to exist before the click, or the opening could pass unseen.
        const plexora::testing::MenuWatch menu;
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(waitFor([&] { return menu.opened; }));
        const QPoint corner = onScreen(QPoint(edit->width(), 0));
        // Mapping between scene and whole pixels rounds at zooms other than 1, so x and y together
        // may be off by 3 pixels.
        EXPECT_LE((menu.position - corner).manhattanLength(), 3)
            << "menu at " << menu.position.x() << "," << menu.position.y() << ", field's corner at " << corner.x()
            << "," << corner.y();
        pump();
    }
}

} // namespace
} // namespace window_test
