// Model defaults, the "info" property, tolerant property setting, the influence paint hook and
// the hardened viewer.

#include "canvas_fixture.hpp"

#include "core/canvas_patches/canvas_patches.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/node_model.hpp"

#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionGraphicsItem>

// Stands in for Qt's OpenGL widget, whose module the tests do not link: its meta-object carries
// the class name as Qt's own does, so the viewer sees it as that class.
class QOpenGLWidget : public QWidget {
    Q_OBJECT
};

namespace canvastest {
namespace {

using namespace nodegraph;

/// An OpenGL viewport, and a software one whose name merely mentions OpenGL.
class OpenGLViewport : public QOpenGLWidget {
    Q_OBJECT
};
class OpenGLNamedViewport : public QWidget {
    Q_OBJECT
};

class ModelPatches : public GraphTest {};

TEST_F(ModelPatches, NewModelsGetTheBrighterTextColour)
{
    // Built without a graph or a node, so the colour has to come from the model's own defaults.
    NodeModel model;
    EXPECT_EQ(model.text_color(), (Rgba{255, 255, 255, 250}));
}

TEST_F(ModelPatches, EveryNodeHasAnEmptyInfoOnItsOwnTab)
{
    BaseNode* node = make(BareNode::nodeType(), QStringLiteral("n"));
    EXPECT_TRUE(node->model().is_custom_property(QStringLiteral("info")));
    EXPECT_EQ(node->info(), QString());
    const PropertyMeta meta = node->model().meta(QStringLiteral("info"));
    EXPECT_EQ(meta.tab, QStringLiteral("Info"));
    EXPECT_EQ(meta.tooltip, QStringLiteral("Node information and description"));
    EXPECT_EQ(meta.widget_type, NodePropWidgetEnum::QTEXT_EDIT);

    node->set_info(QStringLiteral("first"));
    node->set_info(QStringLiteral("second"));
    EXPECT_EQ(node->info(), QStringLiteral("second"));
    // Called without an argument, it empties the text again.
    node->set_info();
    EXPECT_EQ(node->get_property(QStringLiteral("info")), "");
}

TEST_F(ModelPatches, UnknownPropertiesAreSkippedWithADebugEntry)
{
    BaseNode* node = make(BareNode::nodeType(), QStringLiteral("n"));
    LogCapture log;
    // Setting an unknown name neither throws nor creates the property. The log entry speaks of
    // loading a session even for a direct call like this one.
    EXPECT_NO_THROW(node->set_property(QStringLiteral("foo"), 1));
    EXPECT_FALSE(node->has_property(QStringLiteral("foo")));
    EXPECT_EQ(log.messages("DEBUG"),
              std::vector<std::string>{"Skipping unknown node property 'foo' while loading session"});
    // A name the node does know still goes through, so the tolerance does not swallow ordinary
    // changes.
    node->set_property(QStringLiteral("name"), "renamed");
    EXPECT_EQ(node->name(), QStringLiteral("renamed"));
}

TEST_F(ModelPatches, ASessionWithAPropertyTheClassNoLongerHasStillLoads)
{
    BaseNode* node = make(BareNode::nodeType(), QStringLiteral("n"));
    node->set_info(QStringLiteral("kept"));
    PropertyValue session = graph->serialize_session();
    const std::string id = node->id().toStdString();
    // Adds a custom value that the node class does not declare, as a session saved by a class that
    // once had it would contain.
    session["nodes"][id]["custom"]["gone"] = 5;
    // Emptied before loading, so that the one node counted below is the restored one and not the
    // original.
    graph->clear_session();
    // Starts after the session was edited and cleared, so the single expected entry stems from
    // loading.
    LogCapture log;
    graph->deserialize_session(session);
    // Has to stop the test on failure, since front() on an empty list is undefined.
    ASSERT_EQ(graph->all_nodes().size(), 1u);
    EXPECT_EQ(graph->all_nodes().front()->info(), QStringLiteral("kept"));
    EXPECT_EQ(log.messages("DEBUG"),
              std::vector<std::string>{"Skipping unknown node property 'gone' while loading session"});
}

TEST_F(ModelPatches, TheInfluenceOutlineIsPaintedOverHighlightedNodes)
{
    BaseNode* node = make(BareNode::nodeType(), QStringLiteral("n"));
    NodeItem* item = node->view();
    const QRectF rect = item->boundingRect();
    // Renders the item on its own into a black image with a little spare room. The translation
    // moves the top left of its bounding rectangle to the image's origin, so that nothing at
    // negative coordinates is cut off.
    auto paint = [&] {
        QImage image(rect.size().toSize() + QSize(4, 4), QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.translate(-rect.topLeft());
        QStyleOptionGraphicsItem option;
        item->paint(&painter, &option, nullptr);
        // Painting must be finished before the image is handed back and compared.
        painter.end();
        return image;
    };
    // Taken before the highlight is switched on. Nothing else changes between the two pictures, so
    // a difference can only come from the outline.
    const QImage plain = paint();
    item->setInfluenceHighlight(true);
    const QImage outlined = paint();
    EXPECT_NE(plain, outlined);
}

TEST_F(ModelPatches, HardenedViewerDrawsInSoftwareAndNeverZoomsOnResize)
{
    // A null viewer is accepted and ignored.
    plexora::canvas::hardenNodeViewer(nullptr);
    viewer->setViewport(new OpenGLViewport());
    // Differs from Qt's default of no caching, so the CacheNone check below proves that hardening
    // changed the mode.
    viewer->setCacheMode(QGraphicsView::CacheBackground);
    plexora::canvas::hardenNodeViewer(viewer);
    // The viewport is an instance of a subclass, so it has to be recognised by what it inherits
    // from, and replaced.
    EXPECT_EQ(qobject_cast<OpenGLViewport*>(viewer->viewport()), nullptr);
    // The viewer takes ownership, and setViewport deletes the viewport it replaces.
    auto* named = new OpenGLNamedViewport();
    viewer->setViewport(named);
    // Hardening a second time must leave a software viewport in place, so the same pointer is
    // expected back.
    plexora::canvas::hardenNodeViewer(viewer);
    EXPECT_EQ(viewer->viewport(), named);
    EXPECT_EQ(viewer->cacheMode(), QGraphicsView::CacheNone);
    EXPECT_EQ(viewer->viewportUpdateMode(), QGraphicsView::FullViewportUpdate);
    EXPECT_TRUE(viewer->optimizationFlags().testFlag(QGraphicsView::DontSavePainterState));

    LogCapture log;
    viewer->use_OpenGL();
    viewer->use_OpenGL();
    // The warning is logged on both calls, not just the first.
    EXPECT_EQ(log.messages("WARNING").size(), 2u);
    EXPECT_EQ(log.messages("WARNING")[0],
              "Plexora: ignoring NodeViewer.use_OpenGL(); VTK already owns the OpenGL context");

    viewer->set_zoom(0.5);
    const double zoom = viewer->get_zoom();
    const QSize before = viewer->lastSize();
    // Too narrow to be a usable size. Recording it would give the next resize a meaningless size
    // to compare with.
    viewer->resize(1, 300);
    QApplication::processEvents();
    EXPECT_EQ(viewer->lastSize(), before) << "a 1 pixel wide size is not recorded";
    viewer->resize(640, 480);
    QApplication::processEvents();
    EXPECT_EQ(viewer->lastSize(), QSize(640, 480));
    // Neither the rejected size nor the accepted one may have changed the zoom set above.
    EXPECT_DOUBLE_EQ(viewer->get_zoom(), zoom);
}

} // namespace
} // namespace canvastest

#include "test_model_patches.moc"
