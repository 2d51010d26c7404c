// The information badge: the badge module's vector badge when it is there, this module's raster
// badge (file picture, else a painted disc) when it is not, and its placement.

#include <gtest/gtest.h>

#include "core/badge_icons/badge_icons.hpp"
#include "core/block_docs_panel/info_badge.hpp"

#include "nodegraph/view/node_item.hpp"

#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsSvgItem>
#include <QTemporaryDir>

namespace {

using namespace plexora::docs;

/// Runs a test as if the badge module were missing.
struct WithoutBadgeModule : ::testing::Test {
    // The switch belongs to the docs module alone; functions of the badge module can still be
    // called directly, as the placement test does.
    void SetUp() override { plexora::docs::testing::setBadgeModuleAvailable(false); }
    // Runs after a failed ASSERT as well, so neither the switch nor a changed path leaks into
    // later tests.
    void TearDown() override
    {
        plexora::docs::testing::setBadgeModuleAvailable(true);
        plexora::docs::testing::setInfoIconPath(QString());
    }

    // Every call writes the same file name, so a second picture replaces the first. The save is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    QString writePicture(QSize size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Created anew for each test and removed with the fixture.
    QTemporaryDir dir;
};

TEST(InfoBadge, TheBadgeModuleGivesTheVectorBadge)
{
    nodegraph::NodeItem view(QStringLiteral("Blur"));
    QGraphicsItem* badge = attachNodeInfoIcon(&view);
    ASSERT_NE(dynamic_cast<QGraphicsSvgItem*>(badge), nullptr);
    EXPECT_EQ(getNodeInfoIconItem(&view), badge);
    // Attaching is idempotent: the recorded badge comes back and no second one is made.
    EXPECT_EQ(attachNodeInfoIcon(&view), badge);
    EXPECT_DOUBLE_EQ(badge->x() + plexora::badges::scaledSize(badge).width(), view.boundingRect().width() - 4.0);
    // A view that is null gives null from attach and lookup, and placement does nothing with it.
    EXPECT_EQ(attachNodeInfoIcon(nullptr), nullptr);
    positionNodeInfoIcon(nullptr);
    EXPECT_EQ(getNodeInfoIconItem(nullptr), nullptr);
}

TEST(InfoBadge, TheFallbackPictureSitsBesideTheModule)
{
    EXPECT_EQ(QFileInfo(infoIconPath()).fileName(), QStringLiteral("info_icon.svg"));
    // The file has to exist on disk, not merely have the right name, or the raster badge would
    // drop to the painted disc.
    EXPECT_TRUE(QFileInfo(infoIconPath()).isFile());
}

TEST_F(WithoutBadgeModule, TheRasterBadgeShowsTheFilePictureScaledToFit)
{
    nodegraph::NodeItem view(QStringLiteral("Blur"));
    auto* badge = dynamic_cast<QGraphicsPixmapItem*>(attachNodeInfoIcon(&view));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->pixmap().size(), QSize(18, 18));
    EXPECT_EQ(badge->zValue(), 10);
    EXPECT_EQ(badge->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_EQ(badge->transformationMode(), Qt::SmoothTransformation);
    EXPECT_EQ(getNodeInfoIconItem(&view), badge);
    // The painted disc has exactly this colour at its centre, so another colour there proves that
    // the file was loaded.
    EXPECT_NE(badge->pixmap().toImage().pixelColor(9, 9), QColor(QStringLiteral("#1E88E5"))) << "the file, not the disc";

    const QGraphicsItem* title = view.textItem();
    EXPECT_DOUBLE_EQ(badge->x(), view.boundingRect().width() - 18.0 - 4.0);
    // The title's bounds are in its own coordinates, so its position is added. Taking off 9, half
    // of the badge's 18, puts both centres on one line.
    EXPECT_DOUBLE_EQ(badge->y(), title->pos().y() + title->boundingRect().center().y() - 9.0);

    EXPECT_EQ(attachNodeInfoIcon(&view), badge) << "attaching again keeps the one badge";
    EXPECT_EQ(view.detailsItem()->childItems().count(badge), 1);
    // The badge hangs under the details item, not under the view directly. Qt hides children
    // together with their parent, so this parent decides when the badge disappears.
    EXPECT_EQ(badge->parentItem(), view.detailsItem());
    view.set_proxy_mode(true);
    EXPECT_FALSE(badge->isVisible()) << "hidden with the ports far out";
    view.set_proxy_mode(false);
    EXPECT_TRUE(badge->isVisible());
}

TEST_F(WithoutBadgeModule, AMissingFileGivesABlueDisc)
{
    plexora::docs::testing::setInfoIconPath(QStringLiteral("/no/such/info_icon.svg"));
    const QImage disc = loadInfoIconPixmap().toImage();
    EXPECT_EQ(disc.size(), QSize(18, 18));
    // The disc is inset from the pixmap's edge, so the corner stays clear while the centre is
    // solid.
    EXPECT_EQ(disc.pixelColor(0, 0).alpha(), 0) << "transparent margin";
    EXPECT_EQ(disc.pixelColor(9, 9), QColor(QStringLiteral("#1E88E5")));
}

TEST_F(WithoutBadgeModule, LargePicturesShrinkAndSmallOnesStay)
{
    // The longer side decides: 64 shrinks to 18, and 32 * 18 / 64 = 9 keeps the proportions.
    plexora::docs::testing::setInfoIconPath(writePicture(QSize(64, 32)));
    EXPECT_EQ(loadInfoIconPixmap().size(), QSize(18, 9));
    // A picture that already fits is not enlarged. The path is the same as before with new
    // content, so the result also shows that the file is read again.
    plexora::docs::testing::setInfoIconPath(writePicture(QSize(12, 12)));
    EXPECT_EQ(loadInfoIconPixmap().size(), QSize(12, 12));
}

TEST_F(WithoutBadgeModule, PlacementUsesTheScaledSize)
{
    nodegraph::NodeItem view(QStringLiteral("Blur"));
    // 36 pixels at scale 0.5 show as 18. The expected x is therefore the view's width less 18 and
    // the margin of 4, which makes 22; unscaled bounds would give 40.
    auto* item = new QGraphicsPixmapItem(QPixmap(36, 36), &view);
    item->setScale(0.5);
    // The item is recorded through the badge module and then found by this module's placement, so
    // both work on one shared record.
    plexora::badges::setInfoIconItem(&view, item);
    positionNodeInfoIcon(&view);
    EXPECT_DOUBLE_EQ(item->x(), view.boundingRect().width() - 22.0);
    const QGraphicsItem* title = view.textItem();
    EXPECT_DOUBLE_EQ(item->y(), title->pos().y() + title->boundingRect().center().y() - 9.0);
    EXPECT_TRUE(item->isVisible());
}

TEST_F(WithoutBadgeModule, TheBadgeModuleLaterReplacesTheRasterBadge)
{
    nodegraph::NodeItem view(QStringLiteral("Blur"));
    ASSERT_NE(dynamic_cast<QGraphicsPixmapItem*>(attachNodeInfoIcon(&view)), nullptr);
    // Turned on in mid-test, between two attaches to the same view, so the second attach meets an
    // existing raster badge and has to replace it.
    plexora::docs::testing::setBadgeModuleAvailable(true);
    EXPECT_NE(dynamic_cast<QGraphicsSvgItem*>(attachNodeInfoIcon(&view)), nullptr);
}

} // namespace
