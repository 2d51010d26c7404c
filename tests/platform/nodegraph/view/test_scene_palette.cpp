// A change of the application's palette reaches the canvas scene and the widgets in it as it
// reaches those of Qt's own scene: the canvas resolves it without sorting its items.

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QLineEdit>
#include <QPalette>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nodegraph/view/node_scene.hpp"

namespace nodegraph {
namespace {

/// What the scene holds: a widget embedded in a plain item (as a node holds its fields), one of
/// its own palette entry (a field coloured apart), and a widget at the top.
struct Held {
    explicit Held(QGraphicsScene& scene)
    {
        auto* holder = new QGraphicsRectItem(0, 0, 100, 50);
        scene.addItem(holder);
        embedded = new QGraphicsProxyWidget(holder);
        embedded->setWidget(new QLineEdit);
        coloured = new QGraphicsProxyWidget(holder);
        coloured->setWidget(new QLineEdit);
        QPalette own;
        own.setColor(QPalette::Base, QColor(1, 2, 3));
        coloured->setPalette(own);
        top = new QGraphicsWidget;
        scene.addItem(top);
    }
    std::vector<const QGraphicsWidget*> widgets() const { return {embedded, coloured, top}; }
    QGraphicsProxyWidget* embedded;
    QGraphicsProxyWidget* coloured;
    QGraphicsWidget* top;
};

TEST(ScenePalette, AnApplicationPaletteChangeResolvesAsInQtsOwnScene)
{
    const QPalette before = QApplication::palette();
    NodeScene canvas;
    QGraphicsScene plain;
    const Held inCanvas(canvas);
    const Held inPlain(plain);

    QPalette changed = before;
    changed.setColor(QPalette::Window, QColor(200, 10, 10));
    changed.setColor(QPalette::Base, QColor(10, 200, 10));
    changed.setColor(QPalette::Text, QColor(10, 10, 200));
    QApplication::setPalette(changed);
    QApplication::processEvents();

    EXPECT_EQ(canvas.palette(), plain.palette());
    EXPECT_EQ(canvas.palette().color(QPalette::Window), QColor(200, 10, 10));
    for (std::size_t i = 0; i < inCanvas.widgets().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inCanvas.widgets()[i]->palette(), inPlain.widgets()[i]->palette());
    }
    EXPECT_EQ(inCanvas.embedded->palette().color(QPalette::Base), QColor(10, 200, 10));
    EXPECT_EQ(inCanvas.coloured->palette().color(QPalette::Base), QColor(1, 2, 3)) << "its own entry stays";
    EXPECT_EQ(inCanvas.coloured->palette().color(QPalette::Text), QColor(10, 10, 200));
    EXPECT_EQ(inCanvas.embedded->widget()->palette(), inPlain.embedded->widget()->palette());

    QApplication::setPalette(before);
    QApplication::processEvents();
    EXPECT_EQ(canvas.palette(), plain.palette());
    EXPECT_EQ(inCanvas.embedded->palette(), inPlain.embedded->palette());
}

} // namespace
} // namespace nodegraph
