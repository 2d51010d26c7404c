// A canvas view that never touches OpenGL: the host's render widgets already own an OpenGL
// context in this process, and sharing or rebuilding it (above all during a live window resize)
// crashes. The viewer stays a plain software-drawn graphics view, and resizing it never re-zooms.

#include "core/canvas_patches/canvas_patches.hpp"
#include "core/canvas_patches/patch_list.hpp"

#include "nodegraph/view/node_viewer.hpp"

#include "support/log.hpp"

#include <QResizeEvent>
#include <QWidget>

#include <functional>

namespace plexora::canvas {

void hardenNodeViewer(nodegraph::NodeViewer* viewer)
{
    if (!viewer)
        return;
    // QObject::inherits walks the meta-object chain, as qobject_cast does, without linking the
    // OpenGL widget module; a viewport of any QOpenGLWidget subclass is replaced.
    if (viewer->viewport() && viewer->viewport()->inherits("QOpenGLWidget"))
        viewer->setViewport(new QWidget());
    viewer->setCacheMode(QGraphicsView::CacheNone);
    viewer->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    viewer->setOptimizationFlag(QGraphicsView::DontSavePainterState, true);
}

namespace patches {

namespace {

std::function<void(nodegraph::NodeViewer&, QResizeEvent*)> s_origResize;

// The size a resize leaves is the size to keep; the replaced handler then resizes as before.
void resizeWithoutZoom(nodegraph::NodeViewer& viewer, QResizeEvent* event)
{
    if (!event) {
        QResizeEvent current(viewer.size(), viewer.size());
        resizeWithoutZoom(viewer, &current);
        return;
    }
    if (event->size().width() >= 2 && event->size().height() >= 2)
        viewer.setLastSize(viewer.size());
    s_origResize(viewer, event);
}

void refuseOpenGl(nodegraph::NodeViewer& viewer)
{
    log::warning("Plexora: ignoring NodeViewer.use_OpenGL(); VTK already owns the OpenGL context");
    hardenNodeViewer(&viewer);
}

} // namespace

void viewerResizeAndGl()
{
    auto& hooks = nodegraph::NodeViewer::hooks();
    if (hooks.useOpenGL.hasMark("_plx_resize_gl_patched"))
        return;
    s_origResize = hooks.resizeEvent.replace(&resizeWithoutZoom);
    // Refusing is this adjustment's whole job: the handler it replaces is not called, as that
    // could put an OpenGL viewport in after all.
    hooks.useOpenGL.replace(&refuseOpenGl);
    hooks.useOpenGL.setMark("_plx_resize_gl_patched");
}

} // namespace patches

} // namespace plexora::canvas
