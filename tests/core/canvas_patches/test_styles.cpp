// Style-sheet text of the embedded widgets and of the group box frame.

#include "canvas_fixture.hpp"

#include "core/canvas_patches/style_sheet.hpp"

namespace canvastest {
namespace {

using namespace plexora::canvas;

// Compares generated style sheets with their exact text, including indentation, line breaks and
// the order of properties. The first test covers the writer, dictToStylesheet, on small hand-made
// maps. The others feed it the maps built by textInputStyle and groupBoxStyle, so a change in the
// writer's format shows up in all three.
TEST(StyleSheet, BlocksFollowInsertionOrderAndPythonNumberText)
{
    struct Case {
        StyleMap style;
        QString text;
    };
    // An empty map gives no text, but a selector without properties still gets its block. Whole
    // numbers print bare (3), while floating-point ones keep a decimal part, so 2.0 stays "2.0"
    // and is not cut to "2".
    const std::vector<Case> cases = {
        {{}, QString()},
        {{{QStringLiteral("SEL"), {}}}, QStringLiteral("SEL {\n}\n")},
        {{{QStringLiteral("SEL"), {{QStringLiteral("name"), QStringLiteral("value")}}}},
         QStringLiteral("SEL {\n  name:value;\n}\n")},
        {{{QStringLiteral("A"), {{QStringLiteral("n"), 3LL}, {QStringLiteral("f"), 1.5}}},
          {QStringLiteral("B"), {{QStringLiteral("g"), 2.0}, {QStringLiteral("h"), 0.5}}}},
         QStringLiteral("A {\n  n:3;\n  f:1.5;\n}\nB {\n  g:2.0;\n  h:0.5;\n}\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dictToStylesheet(c.style), c.text);
}

TEST(StyleSheet, TextInputBlockFromBackgroundAndBorder)
{
    // The background passes through with an alpha of 20, and the border colour is used as given.
    // The text colour 215 equals 255 - 40, the inverse of the background.
    EXPECT_EQ(dictToStylesheet(textInputStyle(QStringLiteral("QLineEdit"), {40, 40, 40}, {65, 65, 65})),
              QStringLiteral("QLineEdit {\n  background:rgba(40,40,40,20);\n  border:1px solid rgb(65,65,65);\n"
                             "  border-radius:3px;\n  color:rgba(215,215,215,230);\n"
                             "  selection-background-color:rgba(215,215,215,100);\n}\n"));
    EXPECT_EQ(borderColorRgb(), (Rgb{65, 65, 65}));
}

TEST(StyleSheet, GroupBoxTitleByAlignment)
{
    const QString titled = dictToStylesheet(groupBoxStyle(QStringLiteral("center"), true, {40, 40, 40}));
    EXPECT_EQ(titled,
              QStringLiteral("QGroupBox {\n  background-color:rgba(0, 0, 0, 0);\n  border:0px solid rgba(0, 0, 0, 0);\n"
                             "  margin-top:1px;\n  padding-bottom:2px;\n  padding-left:1px;\n  padding-right:1px;\n"
                             "  font-size:8pt;\n  padding-top:14px;\n}\n"
                             "QGroupBox::title {\n  subcontrol-origin:margin;\n  subcontrol-position:top center;\n"
                             "  color:rgba(215, 215, 215, 230);\n  padding:0px;\n}\n"));
    const QString untitled = dictToStylesheet(groupBoxStyle(QStringLiteral("center"), false, {40, 40, 40}));
    // Without a title the frame gives up its spacing: the top margin drops from 1px to 0px, the
    // bottom padding from 2px to 0px and the top padding from 14px to 0px.
    EXPECT_TRUE(untitled.contains(QStringLiteral("margin-top:0px;\n  padding-bottom:0px;")));
    EXPECT_TRUE(untitled.contains(QStringLiteral("padding-top:0px;\n}")));

    struct Case {
        const char* align;
        const char* position;
        const char* margin;
    };
    // Alignment words are matched exactly. "Left" with a capital and the unknown "top" both end up
    // centred, and a centred title gets no side margin, so its block ends with the padding.
    for (const Case& c : {Case{"left", "top left", "margin-left:4px;\n}"}, Case{"right", "top right", "margin-right:4px;\n}"},
                          Case{"Left", "top center", "padding:0px;\n}"}, Case{"top", "top center", "padding:0px;\n}"}}) {
        const QString text = dictToStylesheet(groupBoxStyle(QString::fromLatin1(c.align), true, {40, 40, 40}));
        EXPECT_TRUE(text.contains(QStringLiteral("subcontrol-position:") + QString::fromLatin1(c.position))) << c.align;
        // The title block is written last, so the end of the whole text shows its final property.
        // The added line break is the one that closes each block.
        EXPECT_TRUE(text.endsWith(QString::fromLatin1(c.margin) + QLatin1Char('\n'))) << c.align;
    }
}

} // namespace
} // namespace canvastest
