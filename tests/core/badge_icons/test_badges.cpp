// Badge pixmaps per device pixel ratio, badge items and their placement, and the status and
// information badges of node views.

#include <gtest/gtest.h>

#include "core/badge_icons/badge_icons.hpp"

#include "nodegraph/view/node_item.hpp"

#include <QApplication>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSvgItem>
#include <QPen>
#include <QPointer>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace {

using namespace plexora::badges;

// Reads device pixels, not logical ones. For a side of 18 this is pixel (9, 9).
QColor centre(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(BadgePixmap, SizeFollowsTheDevicePixelRatio)
{
    // One row gives the requested ratio, the side expected in device pixels and the ratio the
    // pixmap must report.
    struct Case {
        double ratio;
        int side;
        double pixmapRatio;
    };
    // The side is 18 times the ratio, rounded. 18 * 1.25 = 22.5 gives 22 and 18 * 1.75 = 31.5
    // gives 32, so halves go to the even neighbour. A ratio below 1 is treated as 1, hence 18 for
    // 0.5.
    for (const Case& c : {Case{1.0, 18, 1.0}, Case{1.25, 22, 1.25}, Case{1.5, 27, 1.5}, Case{1.75, 32, 1.75},
                          Case{2.0, 36, 2.0}, Case{0.5, 18, 1.0}}) {
        const QPixmap pixmap = renderSvgPixmapAt(iconValid(), kIconLogicalSize, c.ratio);
        EXPECT_EQ(pixmap.width(), c.side) << c.ratio;
        EXPECT_EQ(pixmap.height(), c.side) << c.ratio;
        // Qt divides the pixel size by this ratio when it paints, so the badge keeps its logical
        // size on a dense screen.
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), c.pixmapRatio) << c.ratio;
    }
    // A logical size of zero still yields one pixel instead of a null pixmap.
    EXPECT_EQ(renderSvgPixmapAt(iconValid(), 0.0, 1.0).size(), QSize(1, 1));
    EXPECT_EQ(renderSvgPixmap(iconInfo()).width(), 18) << "the offscreen screen has ratio 1";
}

TEST(BadgePixmap, UndrawableFilesGiveAGreyDisc)
{
    // Three ways to fail: no path, a path that exists but is a directory, and a path that does not
    // exist.
    for (const QString& path : {QString(), QDir::tempPath(), QStringLiteral("/no/such/badge.svg")}) {
        const QPixmap pixmap = renderSvgPixmapAt(path, kIconLogicalSize, 1.0);
        const QImage image = pixmap.toImage();
        // A transparent corner with a grey centre tells a disc from a filled square.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << path.toStdString();
        EXPECT_EQ(centre(pixmap), QColor(QStringLiteral("#888888"))) << path.toStdString();
    }
    // A drawable file must not end in the grey fallback. The alpha check is needed too, since an
    // empty, transparent centre would also differ from the grey.
    const QColor drawn = centre(renderSvgPixmapAt(iconError(), kIconLogicalSize, 1.0));
    EXPECT_NE(drawn, QColor(QStringLiteral("#888888")));
    EXPECT_GT(drawn.alpha(), 0);
}

TEST(BadgeItems, CreatedScaledAndPlaced)
{
    QGraphicsRectItem view(0, 0, 100, 40);
    // A rectangle item's bounds include half the pen width on each side. Without a pen the width
    // is exactly 100, which the placement numbers below rely on.
    view.setPen(QPen(Qt::NoPen));
    // A failed creation must leave no half-made child behind on the view.
    EXPECT_EQ(createSvgIconItem(&view, QStringLiteral("/no/such/badge.svg")), nullptr);
    EXPECT_TRUE(view.childItems().isEmpty());

    QGraphicsSvgItem* item = createSvgIconItem(&view, iconValid());
    ASSERT_NE(item, nullptr);
    // The drawing is 36 units wide and is scaled by 18 / 36 = 0.5. Code that places a badge must
    // therefore use scaledSize and not boundingRect, or it would be 18 off.
    EXPECT_DOUBLE_EQ(item->boundingRect().width(), 36.0);
    EXPECT_DOUBLE_EQ(item->scale(), 0.5);
    EXPECT_DOUBLE_EQ(scaledSize(item).width(), 18.0);
    EXPECT_EQ(item->zValue(), 10);
    // An item that accepts no buttons lets clicks through to the node below it.
    EXPECT_EQ(item->acceptedMouseButtons(), Qt::NoButton);

    positionTopLeftIcon(&view, item);
    EXPECT_EQ(item->pos(), QPointF(2.0, 3.0)) << "without a title the badge sits 2 below the offset";
    positionTopRightIcon(&view, item);
    // The right edge of the view less the shown width of 18 and a margin of 4 gives x = 78.
    EXPECT_EQ(item->pos(), QPointF(100.0 - 18.0 - 4.0, 2.0));
    // A null view or a null item is tolerated by both placement functions; returning at all is the
    // whole check.
    positionTopLeftIcon(nullptr, item);
    positionTopRightIcon(&view, nullptr);
}

TEST(StatusBadge, OneBadgeTakesThePlaceOfTheRasterIcon)
{
    nodegraph::NodeItem view(QStringLiteral("Threshold"));
    // The raster icon has a picture and is visible beforehand, so finding it hidden later is due
    // to the badge.
    view.iconItem()->setPixmap(QPixmap(8, 8));
    view.iconItem()->setVisible(true);

    QGraphicsSvgItem* badge = setStatusVectorIcon(&view, iconError());
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(view.iconItem()->isVisible());
    EXPECT_EQ(getStatusVectorIcon(&view), badge);
    EXPECT_TRUE(statusIconVisible(&view));
    EXPECT_TRUE(badge->isVisible());
    // Status badges belong on the left half of the node, leaving the right corner to the
    // information badge.
    EXPECT_LT(badge->pos().x(), view.boundingRect().width() / 2);

    // Changing the state swaps the drawing inside the same item, so pointers to the badge stay
    // usable and no second badge piles up.
    for (const QString& path : {iconValid(), iconStale(), iconError()})
        EXPECT_EQ(setStatusVectorIcon(&view, path), badge);
    // The loop ended on the error file, so this is the error drawing. A path that cannot be loaded
    // must change neither the item nor its drawing.
    QSvgRenderer* errorDrawing = badge->renderer();
    EXPECT_EQ(setStatusVectorIcon(&view, QStringLiteral("/no/such.svg")), badge);
    EXPECT_EQ(badge->renderer(), errorDrawing) << "drawing kept";
}

TEST(StatusBadge, BadgesShowingOneFileShareOneDrawing)
{
    nodegraph::NodeItem first(QStringLiteral("a"));
    nodegraph::NodeItem second(QStringLiteral("b"));
    QGraphicsSvgItem* a = setStatusVectorIcon(&first, iconValid());
    QGraphicsSvgItem* b = setStatusVectorIcon(&second, iconStale());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Different files have different renderers. This comparison gives the equality after the
    // switch its meaning.
    EXPECT_NE(a->renderer(), b->renderer());
    setStatusVectorIcon(&second, iconValid());
    EXPECT_EQ(a->renderer(), b->renderer());
    EXPECT_TRUE(b->renderer()->isValid());
    // Taking over a shared renderer must not disturb the scale; the badge still measures 18.
    EXPECT_DOUBLE_EQ(scaledSize(b).width(), kIconLogicalSize);

    // Leaves the shared drawing and returns to it while the second badge goes on using it.
    setStatusVectorIcon(&first, iconError());
    setStatusVectorIcon(&first, iconValid());
    EXPECT_EQ(a->renderer(), b->renderer()) << "switching back reuses the same drawing";
}

TEST(StatusBadge, ForgottenWithItsView)
{
    // Held by pointer so that the view can be destroyed in the middle of the test.
    auto view = std::make_unique<nodegraph::NodeItem>(QStringLiteral("n"));
    // An SVG item is a QObject, so QPointer turns null by itself when the item is deleted.
    QPointer<QGraphicsSvgItem> badge = setStatusVectorIcon(view.get(), iconValid());
    ASSERT_FALSE(badge.isNull());
    view.reset();
    EXPECT_TRUE(badge.isNull()) << "the badge dies with its view";
}

TEST(StatusBadge, MissingFileOnAFreshViewKeepsTheRasterIcon)
{
    nodegraph::NodeItem view(QStringLiteral("n"));
    view.iconItem()->setVisible(true);
    // The raster icon may be hidden only once a vector badge exists; otherwise the node would show
    // no status at all.
    EXPECT_EQ(setStatusVectorIcon(&view, QStringLiteral("/no/such.svg")), nullptr);
    EXPECT_TRUE(view.iconItem()->isVisible());
    EXPECT_NE(ensureStatusVectorIcon(&view), nullptr) << "no path: the stale badge";
    EXPECT_EQ(ensureStatusVectorIcon(nullptr), nullptr);
}

TEST(InfoBadge, AttachedOnceAndKeptInPlaceByEveryLayout)
{
    nodegraph::NodeItem view(QStringLiteral("n"));
    QGraphicsItem* info = attachInfoVectorIcon(&view);
    ASSERT_NE(dynamic_cast<QGraphicsSvgItem*>(info), nullptr);
    // The type of the callable stored in the hook after the first attach, kept to compare with the
    // one after the second.
    const auto hook = view.drawNodeHook().current().target_type().hash_code();
    EXPECT_EQ(attachInfoVectorIcon(&view), info);
    EXPECT_EQ(view.drawNodeHook().current().target_type().hash_code(), hook) << "one hook";

    QGraphicsSvgItem* status = setStatusVectorIcon(&view, iconValid());
    hideStatusVectorIcon(&view);
    // A longer title makes the node lay itself out again, which runs the hook. The hidden status
    // badge must stay hidden and the information badge must move to the new right edge.
    view.set_name(QStringLiteral("A considerably longer title for this node"));
    EXPECT_FALSE(status->isVisible()) << "hidden through the relayout";
    // Left edge plus shown width ends 4 before the right edge of the relaid node, whatever its new
    // width is.
    EXPECT_DOUBLE_EQ(info->x() + scaledSize(info).width(), view.boundingRect().width() - 4.0);
    // Setting a status also ends the hidden state.
    setStatusVectorIcon(&view, iconValid());
    EXPECT_TRUE(status->isVisible());
}

TEST(InfoBadge, WithoutSvgARasterDiscThenAVectorBadge)
{
    nodegraph::NodeItem view(QStringLiteral("n"));
    // The switch takes no view, so it holds for every view until it is turned on again further
    // down. Tests that run later depend on that.
    plexora::badges::testing::setSvgSupported(false);
    EXPECT_EQ(setStatusVectorIcon(&view, iconValid()), nullptr);
    // Unlike the status badge, which gives null without SVG, the information badge falls back to a
    // picture of the same size and stacking order.
    QGraphicsItem* raster = attachInfoVectorIcon(&view);
    auto* pixmapItem = dynamic_cast<QGraphicsPixmapItem*>(raster);
    ASSERT_NE(pixmapItem, nullptr);
    EXPECT_EQ(pixmapItem->pixmap().width(), 18);
    EXPECT_EQ(pixmapItem->zValue(), 10);
    plexora::badges::testing::setSvgSupported(true);
    // Attaching again is not a plain no-op: a raster badge is exchanged for a vector one as soon
    // as SVG works, and the record follows.
    QGraphicsItem* vector = attachInfoVectorIcon(&view);
    EXPECT_NE(dynamic_cast<QGraphicsSvgItem*>(vector), nullptr);
    EXPECT_EQ(getInfoVectorIcon(&view), vector);
}

TEST(InfoBadge, ARecordedItemIsForgottenOnceDeleted)
{
    nodegraph::NodeItem view(QStringLiteral("n"));
    // The view is the parent and would delete the item. Deleting it by hand first is allowed,
    // because an item takes itself out of its parent when it is destroyed.
    auto* own = new QGraphicsPixmapItem(QPixmap(4, 4), &view);
    setInfoIconItem(&view, own);
    EXPECT_EQ(getInfoVectorIcon(&view), own);
    delete own;
    // A pixmap item is no QObject, so QPointer cannot watch it. The lookup must still notice the
    // deletion and not hand out a dangling pointer.
    EXPECT_EQ(getInfoVectorIcon(&view), nullptr);
    EXPECT_NE(attachInfoVectorIcon(&view), nullptr) << "a new badge takes its place";
}

} // namespace
