// The raster title icon of a node under a status badge.

#include "canvas_fixture.hpp"

#include "core/badge_icons/badge_icons.hpp"

#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QTemporaryDir>

namespace canvastest {
namespace {

class RasterIcon : public GraphTest {};

TEST_F(RasterIcon, UnderABadgeOnlyItsPathIsKeptWithoutABadgeItShows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("icon.png"));
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));

    struct Case {
        const char* what;
        bool badge;
        bool shown;
    };
    for (const Case& c : {Case{"under a status badge", true, false}, Case{"without a badge", false, true}}) {
        nodegraph::NodeItem* item = make(BareNode::nodeType(), QString::fromLatin1(c.what))->view();
        if (c.badge) {
            ASSERT_NE(plexora::badges::setStatusVectorIcon(item, plexora::badges::iconStale()), nullptr);
        }
        item->set_icon(path);
        EXPECT_EQ(item->icon(), path) << c.what;
        EXPECT_EQ(item->iconItem()->isVisible(), c.shown) << c.what;
        // Under the badge the picture is never shown, so its file is not read at all.
        EXPECT_EQ(item->iconItem()->pixmap().isNull(), !c.shown) << c.what;
    }
}

} // namespace
} // namespace canvastest
