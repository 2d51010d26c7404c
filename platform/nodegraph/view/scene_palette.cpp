#include "nodegraph/view/scene_palette.hpp"

// Qt keeps the scene's own palette and each item's resolution of it in private data.
#include <QtWidgets/private/qgraphicsitem_p.h>
#include <QtWidgets/private/qgraphicsscene_p.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QPalette>

namespace nodegraph {

void resolveScenePalette(QGraphicsScene& scene)
{
    auto* d = static_cast<QGraphicsScenePrivate*>(QObjectPrivate::get(&scene));
    QPalette natural = QGuiApplication::palette();
    natural.setResolveMask(0);
    d->palette = d->palette.resolve(natural);
    const auto mask = static_cast<uint>(d->palette.resolveMask());
    // Qt's "no order" (-1, which it uses itself) hands out the index's list unsorted. Each
    // item without a parent passes the palette on to its children.
    for (QGraphicsItem* item : scene.items(Qt::SortOrder(-1))) {
        if (!item->parentItem())
            QGraphicsItemPrivate::get(item)->resolvePalette(mask);
    }
    QEvent changed(QEvent::PaletteChange);
    QCoreApplication::sendEvent(&scene, &changed);
}

} // namespace nodegraph
