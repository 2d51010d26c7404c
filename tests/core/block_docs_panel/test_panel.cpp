// The panel window: construction, its looks and themes, its pages and heights, and where it is
// placed. Pointer-driven behaviour is in test_panel_autohide.cpp.

#include <gtest/gtest.h>

#include "core/block_docs_panel/block_docs_panel.hpp"
#include "core/block_docs_panel/panel_geometry.hpp"

#include <QApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>

#include <cstdlib>

namespace {

using namespace plexora::docs;

// Global coordinates without the areas reserved by the desktop. Its origin need not be (0, 0), so
// the tests add offsets to its edges.
QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

/// The pointer held still at a given point; no buttons.
struct StillPointer : ::testing::Test {
    // Gives each test a defined pointer before any panel is shown; a test may move it later with
    // pointAt.
    void SetUp() override { pointAt(available().center()); }
    // The source is shared by all panels in the process, so the real one has to come back after
    // each test.
    void TearDown() override { plexora::docs::testing::resetPointerSource(); }
    void pointAt(QPoint pos)
    {
        // Position and buttons are two separate functions, each able to report nothing. The point
        // is captured by value because the function is called long after pointAt has returned.
        plexora::docs::testing::setPointerSource({[pos] { return std::optional<QPoint>(pos); },
                                   [] { return std::optional<Qt::MouseButtons>(Qt::NoButton); }});
    }
};

// The name carries angle brackets so that each page built from it also tests escaping.
NodeInfo blurInfo()
{
    return {QStringLiteral("Blur <fast>"), QStringLiteral("filters.blur.BlurNode"), QStringLiteral("Blur(image, ksize=3)"),
            QStringLiteral("Blurs an image.")};
}

TEST(Panel, ANewPanelIsHiddenAndWaiting)
{
    BlockDocsPanel panel;
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.size(), QSize(400, 300));
    EXPECT_EQ(panel.maximumHeight(), 560);
    // Equal minimum and maximum pin the width at 400; only the height is free to follow the page.
    EXPECT_EQ(panel.minimumWidth(), 400);
    EXPECT_EQ(panel.maximumWidth(), 400);
    EXPECT_EQ(panel.panelKind(), QStringLiteral("info"));
    // The timer is set up with its interval but rests, and no objects are filtered, so a panel
    // that was never shown costs nothing and reacts to nothing.
    EXPECT_FALSE(panel.hoverTimer()->isActive());
    EXPECT_EQ(panel.hoverTimer()->interval(), 30);
    EXPECT_TRUE(panel.filteredObjects().isEmpty());
    EXPECT_FALSE(panel.anchorGlobalRect());
    // Together with the tooltip window type this lets the panel appear without taking the keyboard
    // focus from the canvas.
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(panel.windowType(), Qt::ToolTip);
    // A click on a link must not make the browser replace the page with the link's target.
    EXPECT_FALSE(panel.browser()->openLinks());

    const QString sheet = panel.browser()->styleSheet();
    for (const char* rule : {"border-radius: 8px;", "padding: 10px;", "width: 8px;", "min-height: 24px;"})
        EXPECT_TRUE(sheet.contains(QLatin1String(rule))) << rule;
}

TEST(Panel, WithoutAHostTheApplicationPaletteDecidesTheFirstTheme)
{
    // The palette belongs to the whole application, so it is kept here and put back at the end.
    // The loop uses EXPECT, which does not return early and skip that.
    const QPalette original = QApplication::palette();
    for (const auto& [window, theme] : {std::pair{QColor(Qt::white), "light"}, {QColor(30, 30, 30), "dark"}}) {
        // A palette made from a single colour uses it for the window background too and derives
        // the others from it.
        QApplication::setPalette(QPalette(window));
        // The theme is chosen during construction, so every palette needs a new panel.
        EXPECT_EQ(BlockDocsPanel().theming(), QLatin1String(theme));
    }
    QApplication::setPalette(original);
}

TEST(Panel, ThemesAndLooksColourTheChrome)
{
    QWidget owner;
    // Declared after its owner and so destroyed before it. In the other order the owner would try
    // to delete a child that lives on the stack.
    BlockDocsPanel panel(&owner);
    EXPECT_EQ(panel.parentWidget(), &owner) << "the owner's window keeps and ends the panel";

    struct Case {
        const char* theme;
        const char* kind;
        const char* expectedTheme;
        const char* background;
    };
    // Only the exact word light selects the light theme; with a capital letter it falls to dark.
    // The background depends on both theme and kind, so all four pairs appear.
    for (const Case& c : {Case{"light", "info", "light", "rgba(250, 250, 252, 248)"},
                          Case{"Light", "info", "dark", "rgba(30, 30, 36, 246)"},
                          Case{"dark", "error", "dark", "rgba(40, 24, 24, 248)"},
                          Case{"light", "error", "light", "rgba(255, 236, 236, 248)"}}) {
        // The kind follows from the content: an error message makes it error, and clearing makes
        // it info again. Each row sets it afresh, since the panel is reused.
        if (QLatin1String(c.kind) == QLatin1String("error"))
            panel.setError(QString(), QStringLiteral("ValueError: bad"));
        else
            panel.clear();
        panel.setTheming(QString::fromLatin1(c.theme));
        EXPECT_EQ(panel.theming(), QLatin1String(c.expectedTheme)) << c.theme;
        EXPECT_EQ(panel.panelKind(), QLatin1String(c.kind));
        EXPECT_TRUE(panel.browser()->styleSheet().contains(QLatin1String("background-color: ") + QLatin1String(c.background)))
            << c.theme << " " << c.kind;
    }
    // The last row left the panel light, so this call without an argument shows that the default
    // is dark.
    panel.setTheming();
    EXPECT_EQ(panel.theming(), QStringLiteral("dark"));
}

TEST(Panel, AThemeSwitchKeepsThePageUntilTheNextContent)
{
    BlockDocsPanel panel;
    panel.setTheming(QStringLiteral("dark"));
    panel.setInfo(blurInfo());
    // Colours are written into the HTML when a page is built, while the frame takes its colours
    // from the style sheet. That is why a theme switch changes the frame at once and the text only
    // with the next setInfo.
    const QString darkPage = panel.pageHtml();
    panel.setTheming(QStringLiteral("light"));
    EXPECT_EQ(panel.pageHtml(), darkPage);
    panel.setInfo(blurInfo());
    EXPECT_NE(panel.pageHtml(), darkPage);
    EXPECT_TRUE(panel.pageHtml().contains(QStringLiteral("color:#1a1a1a;\">Blur &lt;fast&gt;</div>")));
}

TEST(Panel, TheDocumentationPage)
{
    BlockDocsPanel panel;
    panel.setTheming(QStringLiteral("dark"));
    panel.setInfo(blurInfo());
    const QString page = panel.pageHtml();
    EXPECT_TRUE(page.startsWith(QStringLiteral("<div style=\"font-family:'Segoe UI', Arial, sans-serif;\">")));
    EXPECT_TRUE(page.contains(QStringLiteral("Blur &lt;fast&gt;"))) << "names are text, not markup";
    EXPECT_FALSE(page.contains(QStringLiteral("<fast>")));
    // The margins serve as markers: 2px occurs on the type line and 8px on the signature line, and
    // the bare page below is checked for the absence of both.
    EXPECT_TRUE(page.contains(QStringLiteral("<div style=\"font-size:11px; color:rgba(255,255,255,0.55); margin-top:2px;\">"
                                             "filters.blur.BlurNode</div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("font-family:Consolas, monospace; margin-top:8px;")));
    EXPECT_TRUE(page.contains(QStringLiteral("<div>Blurs an image.</div>")));
    EXPECT_FALSE(panel.isVisible()) << "content never shows the panel";

    // Type, signature and documentation are all missing, which leaves the name and a notice in
    // place of the documentation.
    panel.setInfo(NodeInfo{QStringLiteral("Print"), QString(), std::nullopt, std::nullopt});
    const QString bare = panel.pageHtml();
    EXPECT_TRUE(bare.contains(QStringLiteral("<div style=\"margin-top:10px; color:#888888; font-size:12px;\">"
                                             "No documentation available.</div>")));
    EXPECT_FALSE(bare.contains(QStringLiteral("margin-top:2px;"))) << "no type line";
    EXPECT_FALSE(bare.contains(QStringLiteral("margin-top:8px;"))) << "no signature line";

    // No information empties the page, unlike an empty error message, which leaves it alone.
    panel.setInfo(std::nullopt);
    EXPECT_TRUE(panel.pageHtml().isEmpty());
    EXPECT_TRUE(panel.browser()->toPlainText().isEmpty());
}

TEST(Panel, TheErrorPage)
{
    BlockDocsPanel panel;
    panel.setTheming(QStringLiteral("dark"));
    // With no title the heading reads Error, while the type still gets its line.
    panel.setError(QString(), QStringLiteral("ValueError: bad value"), QStringLiteral("filters.blur.BlurNode"));
    const QString page = panel.pageHtml();
    EXPECT_EQ(panel.panelKind(), QStringLiteral("error"));
    EXPECT_TRUE(page.contains(QStringLiteral("<span style=\"margin-right:6px;\">&#9888;</span>Error</div>")));
    EXPECT_TRUE(page.contains(QStringLiteral("color:rgba(255,200,200,0.55); margin-top:2px;\">filters.blur.BlurNode")));
    EXPECT_TRUE(page.contains(QStringLiteral("<span style=\"color:#F48771; font-weight:700;\">ValueError</span>")));

    panel.setError(QStringLiteral("Blur"), QStringLiteral("x"));
    EXPECT_TRUE(panel.pageHtml().contains(QStringLiteral("</span>Blur</div>")));
    EXPECT_FALSE(panel.pageHtml().contains(QStringLiteral("margin-top:2px;"))) << "no subtitle";

    const QString kept = panel.pageHtml();
    // Changes the style sheet only. The page captured just before stays as it is, so the
    // comparison below concerns setError alone.
    panel.setTheming(QStringLiteral("light"));
    EXPECT_TRUE(panel.browser()->styleSheet().contains(QStringLiteral("rgba(255, 236, 236, 248)")))
        << "the error look in the new theme";
    // The new title must be ignored as well: without a message the call changes nothing, neither
    // page nor kind.
    panel.setError(QStringLiteral("Other"), QString());
    EXPECT_EQ(panel.pageHtml(), kept) << "an empty message keeps the page";
    EXPECT_EQ(panel.panelKind(), QStringLiteral("error"));
    panel.clear();
    EXPECT_EQ(panel.panelKind(), QStringLiteral("info"));
    EXPECT_TRUE(panel.pageHtml().isEmpty());
}

TEST(Panel, HeightFollowsThePageWithinBounds)
{
    struct Case {
        double laidOut;
        int bound;
        int height;
    };
    // The results fit 40 added to the laid-out height with the fraction dropped: 130.7 gives 170
    // and 600 gives 640, cut to 560 under the smaller bound. Nothing falls below 160, and that
    // floor wins even over a bound of 100.
    for (const Case& c : {Case{50, 560, 160}, Case{130.7, 560, 170}, Case{600, 560, 560}, Case{600, 640, 640},
                          Case{10, 100, 160}})
        EXPECT_EQ(fittedPanelHeight(c.laidOut, c.bound), c.height) << c.laidOut << " " << c.bound;

    BlockDocsPanel panel;
    // Next to no content, so the panel rests on its lower limit.
    panel.setInfo(NodeInfo{QStringLiteral("n"), QString(), std::nullopt, std::nullopt});
    EXPECT_EQ(panel.height(), 160);
    // The height is fixed rather than suggested, so a layout or the user cannot stretch the panel.
    EXPECT_EQ(panel.minimumHeight(), panel.maximumHeight());
    QString longMessage;
    // Eighty lines are far higher than either limit, so the two checks below measure the limits
    // and not the text.
    for (int i = 0; i < 80; ++i)
        longMessage += QStringLiteral("RuntimeError: line %1\n").arg(i);
    panel.setError(QStringLiteral("t"), longMessage);
    EXPECT_EQ(panel.height(), 640) << "an error page may grow past 560";
    // The same text shown as documentation stops at 560, so the difference comes from the kind of
    // page.
    panel.setInfo(NodeInfo{QStringLiteral("n"), QString(), std::nullopt, longMessage});
    EXPECT_EQ(panel.height(), 560);
}

TEST(Placement, BesideAPointFlippingAndClamping)
{
    const QRect area(0, 0, 1000, 800); // right 999, bottom 799
    const QSize panel(400, 300);
    struct Case {
        QPoint point;
        int startY;
        QPoint expected;
    };
    // The panel starts 6 to the right of the point. For 594 that is 600, and 600 + 400 = 1000
    // passes the edge at 999, so it goes to 594 - 6 - 400 = 188. A start of 700 is pulled up to
    // 800 - 300 = 500.
    for (const Case& c : {Case{{593, 100}, 50, {599, 50}},     // 599 + 400 == right: stays right
                          Case{{594, 100}, 50, {188, 50}},     // one more flips left of the point
                          Case{{100, 100}, 700, {106, 500}},   // clamped to the bottom
                          Case{{100, 100}, -40, {106, 0}},     // and to the top
                          Case{{2, 100}, 0, {8, 0}}})
        EXPECT_EQ(placeBesidePoint(c.point, panel, area, c.startY), c.expected) << c.point.x() << "," << c.startY;
    // When the panel is larger than the area, no position fits. The top left corner wins, so the
    // start of the page stays visible.
    EXPECT_EQ(placeBesidePoint({500, 10}, QSize(1200, 900), area, 5), QPoint(0, 0)) << "oversized: top-left";
}

TEST(Placement, FollowingStaysBesideTheSourceAndIgnoresJitter)
{
    const QRect area(0, 0, 1000, 800);
    // QRect counts its right edge inclusively: 100 + 50 - 1 = 149, plus the gap of 6 gives 155.
    // The panel is centred on the height passed in, 300 - 300 / 2 = 150.
    EXPECT_EQ(followPosition(QRect(100, 100, 50, 40), QSize(400, 300), area, 300), QPoint(155, 150));
    // On the right the panel would begin at 755 and end far outside, so it goes to 700 - 6 - 400 =
    // 294.
    EXPECT_EQ(followPosition(QRect(700, 100, 50, 40), QSize(400, 300), area, 300), QPoint(294, 150))
        << "no room on the right: left of the source's left edge";
    // A shift of 4 on both axes is still jitter; 5 on either axis alone is enough to move.
    EXPECT_FALSE(worthMoving({100, 100}, {104, 96}));
    EXPECT_TRUE(worthMoving({100, 100}, {105, 100}));
    EXPECT_TRUE(worthMoving({100, 100}, {100, 95}));
}

TEST(Placement, TheBridgeFacesThePanel)
{
    const QRect source(100, 100, 50, 40);
    // The source grows by 20 on the side where the panel is: from 50 to 70 wide here, and to the
    // left from x = 80 in the next case. That is more than the 6 pixel gap, so a pointer crossing
    // it still counts as being on the source.
    EXPECT_EQ(bridgedSourceArea(source, QRect(160, 0, 400, 300)), QRect(100, 100, 70, 40));
    EXPECT_EQ(bridgedSourceArea(source, QRect(-400, 0, 400, 300)), QRect(80, 100, 70, 40));
}

TEST_F(StillPointer, ShowingBesideARectangleAndAWidget)
{
    BlockDocsPanel panel;
    const QRect area = available();
    // Placed near the top left corner so that there is room on the right, and neither flipping nor
    // clamping touches the expected position.
    const QRect node(area.left() + 50, area.top() + 60, 120, 40);
    panel.showForRect(node, node.top());
    ASSERT_TRUE(panel.isVisible());
    // Beside a rectangle the top edges line up, whereas beside a widget the panel is centred on
    // the cursor, as checked further down.
    EXPECT_EQ(panel.pos(), QPoint(node.right() + 6, node.top()));
    EXPECT_TRUE(panel.topAligned());
    EXPECT_EQ(panel.anchorGlobalRect(), node);
    EXPECT_FALSE(QGuiApplication::focusWindow() == panel.windowHandle()) << "never activated";

    const QRect moved = node.translated(10, 0);
    // Only the stored rectangle changes; the panel itself stays where it was shown.
    panel.updateAnchorRect(moved);
    EXPECT_EQ(panel.anchorGlobalRect(), moved);
    EXPECT_EQ(panel.pos(), QPoint(node.right() + 6, node.top())) << "not moved";
    // No rectangle means no news here, so the last anchor is kept. Passed to showForRect, the same
    // value hides the panel.
    panel.updateAnchorRect(std::nullopt);
    EXPECT_EQ(panel.anchorGlobalRect(), moved);
    EXPECT_TRUE(panel.isVisible());

    QWidget owner;
    owner.setGeometry(area.left() + 20, area.top() + 20, 100, 200);
    owner.show();
    // The pointer has to be set before showFor, which takes the vertical position from it.
    pointAt(owner.geometry().center());
    panel.showFor(&owner);
    EXPECT_FALSE(panel.topAligned());
    EXPECT_EQ(panel.anchorGlobalRect(), QRect(owner.mapToGlobal(QPoint(0, 0)), owner.size()));
    // Width mapped to global is one past the last pixel of the widget, so the gap starts one pixel
    // further right than in the rectangle case, where right() is the last pixel itself.
    EXPECT_EQ(panel.x(), owner.mapToGlobal(QPoint(owner.width(), 0)).x() + 6);
    // The owner's centre is only about 120 below the top of the area. A panel taller than twice
    // that would stick out, so the expected value is held at the top edge.
    EXPECT_EQ(panel.y(), std::max(area.top(), owner.geometry().center().y() - panel.height() / 2))
        << "centred on the cursor";

    panel.showFor(nullptr);
    EXPECT_FALSE(panel.isVisible());
    // Shown again first, so that the next call has a visible panel to hide.
    panel.showFor(&owner);
    panel.showForRect(std::nullopt);
    EXPECT_FALSE(panel.isVisible());
}

TEST(Placement, APointOnNoScreenUsesThePrimaryScreen)
{
    // A point that no screen contains must still give a usable screen, since placement reads its
    // geometry.
    EXPECT_EQ(screenForPoint(QPoint(-100000, -100000)), QGuiApplication::primaryScreen());
}

} // namespace
