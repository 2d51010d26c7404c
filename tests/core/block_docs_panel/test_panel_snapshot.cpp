// The panel as a user sees it, in the light and the dark theme, with a function node's
// documentation and with an execution error. With PLEXORA_SNAPSHOT_DIR set, the pictures are
// written there (docs_panel_<theme>.png, docs_panel_error.png) for a look by eye.

#include <gtest/gtest.h>

#include "core/block_docs_panel/block_docs_panel.hpp"

#include <QDir>
#include <QImage>
#include <QTextBrowser>

namespace {

using namespace plexora::docs;

// The text holds `<same size & type>` on purpose: shown without escaping, it would be read as a
// tag and vanish from the page.
NodeInfo gaussianBlur()
{
    return {QStringLiteral("Gaussian Blur"), QStringLiteral("cv2.functions.GaussianBlur.cv2_GaussianBlurNode"),
            QStringLiteral("Gaussian Blur(src, ksize, sigmaX, dst=None, sigmaY=0, borderType=4)"),
            QStringLiteral("Blurs an image using a Gaussian filter.\n"
                           "\n"
                           "Args:\n"
                           "    src (ndarray): Input image; any number of channels.\n"
                           "    ksize (tuple): Kernel size, `(w, h)`, both odd.\n"
                           "    sigmaX: Kernel standard deviation in X.\n"
                           "\n"
                           "Returns:\n"
                           "    The blurred image <same size & type>.\n"
                           "\n"
                           ">>> out = GaussianBlur(img, (5, 5), 0)")};
}

// Shows the panel before grabbing it, so that it is laid out at its final size, and hides it again
// before returning. The image is returned whether or not it is written. The target directory must
// exist, because QImage::save creates none.
QImage snapshot(BlockDocsPanel& panel, const QString& name)
{
    panel.move(0, 0);
    panel.show();
    const QImage image = panel.grab().toImage();
    panel.hide();
    // An unset variable and an empty one both give an empty array, and nothing is written.
    if (const QByteArray dir = qgetenv("PLEXORA_SNAPSHOT_DIR"); !dir.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
    return image;
}

TEST(PanelSnapshot, BothThemesWearTheirPaletteInsideRoundedCorners)
{
    struct Case {
        const char* theme;
        QColor background;
    };
    // The two backgrounds lie far apart against the tolerance of 12: a red of 30 accepts 18 to 42,
    // while the light theme needs at least 238. One theme can't pass for the other.
    for (const Case& c : {Case{"dark", QColor(30, 30, 36)}, Case{"light", QColor(250, 250, 252)}}) {
        BlockDocsPanel panel;
        panel.setTheming(QString::fromLatin1(c.theme));
        panel.setInfo(gaussianBlur());
        const QImage image = snapshot(panel, QStringLiteral("docs_panel_%1.png").arg(QLatin1String(c.theme)));
        // Asserted rather than expected, as the pixel positions below are worked out from the
        // image size.
        ASSERT_EQ(image.width(), 400);
        EXPECT_GT(image.height(), 160) << c.theme;
        EXPECT_LT(image.height(), 560) << c.theme << ": the panel fits its page";
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << c.theme << ": the corner outside the rounding";
        // 14 px in from the lower right corner, x 386 at width 400, to stay clear of the rounding
        // and the edge.
        const QColor inside = image.pixelColor(image.width() - 14, image.height() - 14);
        EXPECT_NEAR(inside.red(), c.background.red(), 12) << c.theme;
        EXPECT_NEAR(inside.blue(), c.background.blue(), 12) << c.theme;
        // Plain text still contains the angle brackets and the ampersand only if they were escaped
        // on the way into the browser.
        EXPECT_TRUE(panel.browser()->toPlainText().contains(QStringLiteral("<same size & type>")));
    }
}

TEST(PanelSnapshot, AnErrorInTheDarkTheme)
{
    BlockDocsPanel panel;
    panel.setTheming(QStringLiteral("dark"));
    panel.setError(QStringLiteral("Gaussian Blur"),
                   QStringLiteral("Traceback (most recent call last):\n"
                                  "  File \"<node>\", line 1, in run\n"
                                  "    out = cv2.GaussianBlur(src, (4, 4), 0)\n"
                                  "error: (-215:Assertion failed) ksize.width % 2 == 1\n"
                                  "\n"
                                  "Input values were: {'src': array(...), 'ksize': (4, 4)}\n"
                                  "\n"
                                  "Hint: Kernel sizes must be odd."),
                   QStringLiteral("cv2.functions.GaussianBlur.cv2_GaussianBlurNode"));
    const QImage image = snapshot(panel, QStringLiteral("docs_panel_error.png"));
    const QColor inside = image.pixelColor(image.width() - 14, image.height() - 14);
    // The comparison sets the error look apart from the normal one: the dark background is (30,
    // 30, 36), where blue exceeds red, so an unchanged panel would fail.
    EXPECT_GT(inside.red(), inside.blue()) << "the error look's reddish background";
    // The hint is the last part of the message, so finding it shows that the text was not cut off
    // before its end.
    EXPECT_TRUE(panel.browser()->toPlainText().contains(QStringLiteral("Kernel sizes must be odd.")));
}

} // namespace
