// Kept pictures of a look: drawn away from 1:1 they look like the look painted in place (within
// a step or two of colour at antialiased edges), each look is painted once for a scale and place
// within a pixel, and where a picture would not look the same the look is painted in place.

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <vector>

#include "nodegraph/view/look_pictures.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

const QColor kCanvas(38, 38, 44);
// The most a channel of a pixel drawn from a picture differs from the same look painted in place
// (a few steps of colour, where antialiased edges overlap; a look a pixel off differs by a hundred).
constexpr int kEdgeSteps = 6;

/// Overlapping antialiased shapes as a node's look has them: a soft shadow, an opaque body, a
/// translucent band and a stroked border.
void paintLook(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    painter.drawRoundedRect(QRectF(1.5, 2.5, 180, 120), 5, 5);
    painter.setBrush(QColor(20, 24, 30));
    painter.drawRoundedRect(QRectF(0, 0, 180, 120), 5, 5);
    painter.setBrush(QColor(255, 255, 255, 30));
    painter.drawRoundedRect(QRectF(0, 0, 180, 26), 5, 5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(254, 207, 42), 1.1));
    painter.drawRoundedRect(QRectF(0, 0, 180, 120), 5, 5);
}

const QRectF kLookArea(-1.0, -1.0, 183.5, 124.5);

/// `size` in pixels of the device.
QImage canvas(QSize size = {220, 160}, double ratio = 1.0)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kCanvas);
    return image;
}

int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

/// The pixels differing from the canvas colour: where a look left its mark.
int pixelsDrawn(const QImage& image)
{
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixel(x, y) != kCanvas.rgb() ? 1 : 0;
    return drawn;
}

QByteArray lookNamed(int number)
{
    return look_pictures::bytesOf(number);
}

TEST(LookPictures, AwayFromOneToOneAPictureLooksLikeTheLookPaintedInPlace)
{
    struct Case {
        double scale;
        QPointF at;
    };
    // Whole and part pixels, on and between the steps pictures are told apart by.
    const std::vector<Case> cases{{0.5, {10, 10}}, {0.5, {10.25, 7.5}}, {0.5, {10.37, 7.9}}, {0.35, {3.1, 4.6}},
                                  {0.75, {12.0, 0.5}}, {0.6, {-20.3, -10.7}}, {1.5, {5.5, 5.25}}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " at " << c.at.x() << ", " << c.at.y());
        const QTransform place = QTransform::fromTranslate(c.at.x(), c.at.y()).scale(c.scale, c.scale);
        QImage inPlace = canvas();
        {
            QPainter painter(&inPlace);
            painter.setWorldTransform(place);
            paintLook(painter);
        }
        QImage fromPicture = canvas();
        {
            QPainter painter(&fromPicture);
            painter.setWorldTransform(place);
            ASSERT_TRUE(look_pictures::draw(&painter, kLookArea, lookNamed(1000 + int(i)), paintLook));
            EXPECT_EQ(painter.worldTransform(), place) << "the painter is left as found";
        }
        EXPECT_LE(largestDifference(inPlace, fromPicture), kEdgeSteps);
        EXPECT_EQ(pixelsDrawn(fromPicture), pixelsDrawn(inPlace)) << "the look covers the same pixels";
    }
}

TEST(LookPictures, ALookIsPaintedOnceForAScaleAndAPlaceWithinAPixel)
{
    int painted = 0;
    const auto counting = [&painted](QPainter& painter) {
        ++painted;
        paintLook(painter);
    };
    const QByteArray look = lookNamed(1);
    QImage image = canvas({600, 400});
    QPainter painter(&image);
    const auto drawAt = [&](QPointF at, double scale, const QByteArray& named) {
        painter.setWorldTransform(QTransform::fromTranslate(at.x(), at.y()).scale(scale, scale));
        EXPECT_TRUE(look_pictures::draw(&painter, kLookArea, named, counting));
    };
    drawAt({10.25, 20}, 0.5, look);
    EXPECT_EQ(painted, 1);
    // Moved by whole pixels: the same picture.
    drawAt({110.25, 20}, 0.5, look);
    drawAt({210.25, 220}, 0.5, look);
    EXPECT_EQ(painted, 1);
    // Half a pixel on, another scale, another look: painted again.
    drawAt({10.75, 20}, 0.5, look);
    EXPECT_EQ(painted, 2);
    drawAt({10.25, 20}, 0.6, look);
    EXPECT_EQ(painted, 3);
    drawAt({10.25, 20}, 0.5, lookNamed(2));
    EXPECT_EQ(painted, 4);
}

TEST(LookPictures, WhereAPictureWouldNotLookTheSameTheLookIsPaintedInPlace)
{
    struct Case {
        const char* what;
        std::function<void(QPainter&)> setUp;
        double ratio = 1.0;
    };
    const std::vector<Case> cases{
        {"1:1", [](QPainter& p) { p.setWorldTransform(QTransform::fromTranslate(10.5, 3)); }},
        {"turned", [](QPainter& p) { p.setWorldTransform(QTransform().rotate(10).scale(0.5, 0.5)); }},
        {"mirrored", [](QPainter& p) { p.setWorldTransform(QTransform::fromScale(-0.5, 0.5)); }},
        {"translucent",
         [](QPainter& p) {
             p.setWorldTransform(QTransform::fromScale(0.5, 0.5));
             p.setOpacity(0.5);
         }},
        {"combined otherwise",
         [](QPainter& p) {
             p.setWorldTransform(QTransform::fromScale(0.5, 0.5));
             p.setCompositionMode(QPainter::CompositionMode_Multiply);
         }},
        {"on a device of twice the pixels", [](QPainter& p) { p.setWorldTransform(QTransform::fromScale(0.5, 0.5)); },
         2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image = canvas({220, 160}, c.ratio);
        QPainter painter(&image);
        c.setUp(painter);
        bool painted = false;
        EXPECT_FALSE(look_pictures::draw(&painter, kLookArea, lookNamed(7), [&painted](QPainter&) { painted = true; }));
        EXPECT_FALSE(painted);
        painter.end();
        EXPECT_EQ(pixelsDrawn(image), 0);
    }
    // A recording keeps shapes, not pixels.
    QPicture recording;
    QPainter painter(&recording);
    painter.setWorldTransform(QTransform::fromScale(0.5, 0.5));
    EXPECT_FALSE(look_pictures::draw(&painter, kLookArea, lookNamed(7), paintLook));
}

TEST_F(ViewTest, ANodeAtThreeQuartersLooksAsPaintedInPlaceInEachOfItsStates)
{
    BaseNode* node = make(SinkNode::nodeType(), QStringLiteral("sink"), {0, 0});
    NodeItem* item = node->view();
    const QRectF box = item->boundingRect();
    QStyleOptionGraphicsItem option;
    option.rect = box.toRect();
    option.exposedRect = box;
    // Painted in place: at 3/8 on a device of twice the pixels, which pictures pass over, the
    // node lands on the same pixels as at 3/4 on an ordinary one.
    const auto paintAt = [&](double ratio) {
        QImage image = canvas(QSizeF(box.size() * 0.75 + QSizeF(20, 20)).toSize(), ratio);
        QPainter painter(&image);
        const double scale = 0.75 / ratio;
        painter.setWorldTransform(QTransform::fromTranslate(10.37 / ratio, 10.6 / ratio)
                                      .scale(scale, scale)
                                      .translate(-box.left(), -box.top()));
        item->paint(&painter, &option, nullptr);
        painter.end();
        image.setDevicePixelRatio(1.0);
        return image;
    };
    struct State {
        const char* what;
        bool selected;
        bool disabled;
    };
    for (const State& state : {State{"plain", false, false}, State{"selected", true, false},
                               State{"disabled", false, true}}) {
        SCOPED_TRACE(state.what);
        node->set_selected(state.selected);
        node->set_disabled(state.disabled);
        const QImage fromPicture = paintAt(1.0);
        const QImage inPlace = paintAt(2.0);
        EXPECT_LE(largestDifference(inPlace, fromPicture), kEdgeSteps);
        EXPECT_EQ(pixelsDrawn(fromPicture), pixelsDrawn(inPlace));
    }
}

} // namespace
} // namespace nodegraph::viewtest
