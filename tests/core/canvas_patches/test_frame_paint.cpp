// What a node widget's frame paints of its own: its title, if it has one, and nothing else (the
// node body is the frame), with the adjusted look's sheet as with none.

#include "canvas_fixture.hpp"

#include "nodegraph/widgets/node_group_box.hpp"

#include <QImage>

namespace canvastest {
namespace {

using nodegraph::NodeGroupBox;

/// The pixels the frame paints over a transparent ground.
int paintedPixels(NodeGroupBox& frame)
{
    frame.setAttribute(Qt::WA_TranslucentBackground);
    frame.resize(140, 44);
    const QImage picture = frame.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            painted += qAlpha(picture.pixel(x, y)) != 0;
    return painted;
}

TEST(NodeGroupBoxFrame, AFramePaintsItsTitleAndNothingElse)
{
    struct Case {
        const char* title;
        const char* align; ///< null: the frame keeps no sheet
        bool painted;
    };
    const Case cases[] = {
        {"", nullptr, false},
        {"", "center", false},
        {"", "left", false},
        {"Label", nullptr, true},
        {"Label", "center", true},
        {"Label", "right", true},
    };
    for (const Case& c : cases) {
        NodeGroupBox frame{QString::fromLatin1(c.title)};
        if (c.align)
            frame.setTitleAlign(QString::fromLatin1(c.align));
        EXPECT_EQ(frame.styleSheet().isEmpty(), c.align == nullptr) << c.title << "|" << (c.align ? c.align : "-");
        EXPECT_EQ(paintedPixels(frame) > 0, c.painted) << c.title << "|" << (c.align ? c.align : "-");
    }
}

} // namespace
} // namespace canvastest
