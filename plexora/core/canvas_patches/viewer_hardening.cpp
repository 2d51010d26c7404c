// A canvas view that never touches OpenGL: the host's render widgets already own an OpenGL
// context in this process, and sharing or rebuilding it (above all during a live window resize)
// crashes. The viewer stays a plain software-drawn graphics view, and resizing it never re-zooms.

#include "core/canvas_patches/canvas_patches.hpp"
#include "core/canvas_patches/patch_list.hpp"

#include "nodegraph/view/node_viewer.hpp"

#include "support/log.hpp"

#include <QMetaObject>
#include <QResizeEvent>
#include <QWidget>

namespace plexora::canvas {

void hardenNodeViewer(nodegraph::NodeViewer* viewer)
{
    if (!viewer)
        return;
    try {
        QWidget* viewport = viewer->viewport();
        const QString className = viewport ? QString::fromLatin1(viewport->metaObject()->className()) : QString();
        if (viewport && className.contains(QLatin1String("OpenGL")))
            viewer->setViewport(new QWidget());
    } catch (...) {
    }
    try {
        viewer->setCacheMode(QGraphicsView::CacheNone);
    } catch (...) {
    }
    try {
        viewer->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    } catch (...) {
    }
    try {
        viewer->setOptimizationFlag(QGraphicsView::DontSavePainterState, true);
    } catch (...) {
    }
}

namespace patches {

namespace {

void resizeWithoutZoom(nodegraph::NodeViewer& viewer, QResizeEvent* event)
{
    try {
        const QSize size = event ? event->size() : viewer.size();
        if (size.width() >= 2 && size.height() >= 2)
            viewer.setLastSize(viewer.size());
    } catch (...) {
    }
    if (event) {
        viewer.qtResizeEvent(event);
        return;
    }
    QResizeEvent current(viewer.size(), viewer.size());
    viewer.qtResizeEvent(&current);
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
    hooks.resizeEvent.replace(&resizeWithoutZoom);
    hooks.useOpenGL.replace(&refuseOpenGl);
    hooks.useOpenGL.setMark("_plx_resize_gl_patched");
}

} // namespace patches

} // namespace plexora::canvas
