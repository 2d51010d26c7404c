// The canvas draws a small graph legibly on its dark background. With PLEXORA_SNAPSHOT_DIR set,
// the picture is also written there as canvas.png for a look by eye.

#include <QDir>
#include <QImage>
#include <QPixmap>

#include "nodegraph/view/pipe_item.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

// Checks a painted canvas by sampling its pixels, with no stored reference picture to compare
// against. The test wires two sources into one sink, frames the view, lets queued events run, then
// grabs the viewer into an image and counts pixels near the expected colours. Those counts are
// compared with lower bounds, so small shifts in layout do not matter.
int countColour(const QImage& image, const QColor& colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The bound is inclusive and applies to each channel alone: with tolerance 30 a red of
            // 200 accepts 170 to 230, but one channel 31 off rejects the pixel.
            if (std::abs(pixel.red() - colour.red()) <= tolerance
                && std::abs(pixel.green() - colour.green()) <= tolerance
                && std::abs(pixel.blue() - colour.blue()) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

TEST_F(ViewTest, ASmallGraphRendersOnTheDarkCanvas)
{
    BaseNode* a = make(SourceNode::nodeType(), QStringLiteral("Load Image"), {-330, -120});
    BaseNode* b = make(SourceNode::nodeType(), QStringLiteral("Threshold"), {-330, 60});
    BaseNode* c = make(SinkNode::nodeType(), QStringLiteral("Blend"), {40, -40});
    a->get_output(QStringLiteral("out"))->connect_to(c->get_input(QStringLiteral("in")));
    b->get_output(QStringLiteral("out"))->connect_to(c->get_input(QStringLiteral("many")));
    c->set_selected(true);
    viewer->fit_to_selection();
    viewer->clear_selection();
    c->set_selected(true);
    viewer->set_zoom(0.0);
    // Centring comes after the fit and the zoom, so this point, between the sources at x -330 and
    // the sink at x 40, decides the final scroll position.
    viewer->centerOn(QPointF(-60, 20));
    QApplication::processEvents();

    const QImage image = viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // An unset variable and an empty one both give an empty array, so neither writes a file.
    if (const QByteArray dir = qgetenv("PLEXORA_SNAPSHOT_DIR"); !dir.isEmpty()) {
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("canvas.png")));
    }
    const QColor background = ViewerEnum::BACKGROUND_COLOR.toColor();
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), background.rgb()) << "corner shows the canvas";
    EXPECT_GT(countColour(image, NodeEnum::SELECTED_BORDER_COLOR.toColor(), 30), 100)
        << "the selected node has its highlight border";
    // A flat fill needs only a tolerance of 2, while the thin border above gets 30 for its blended
    // edges. More than 2000 pixels is an area of over 50 by 40, too much for stray matches.
    EXPECT_GT(countColour(image, NodeEnum::COLOR.toColor(), 2), 2000) << "node bodies are drawn";
    EXPECT_EQ(c->get_input(QStringLiteral("in"))->view()->connected_pipes().size(), 1);
    EXPECT_FALSE(c->view()->proxyMode());
}

} // namespace
} // namespace nodegraph::viewtest
