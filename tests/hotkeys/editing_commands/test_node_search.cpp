// The node search: the catalogue built from the factory, filtering and ranking, the row markup,
// and the popup's keys and node creation.

#include "commands_fixture.hpp"

#include "hotkeys/shortcut_actions/node_search.hpp"
#include "hotkeys/shortcut_actions/node_search_dialog.hpp"
#include "core/block_docs_panel/block_docs_panel.hpp"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace hk = plexora::hotkeys;
namespace ns = plexora::hotkeys::node_search;
using commands_test::CommandsTest;

namespace {

using Names = std::vector<std::pair<QString, QStringList>>;

// Display names with the type ids registered under them. The rows vary what the catalogue has to
// handle: ids with several dots and with none, one name shared by two types, a backdrop, and two
// if-else end types under different names.
const Names kCatalogue{
    {QStringLiteral("blur"), {QStringLiteral("cv2.functions.blur.blurNode")}},
    {QStringLiteral("gaussian blur"), {QStringLiteral("cv2.functions.GaussianBlur.GaussianBlurNode")}},
    {QStringLiteral("bilateral filter"), {QStringLiteral("cv2.functions.bilateralFilter.bilateralFilterNode")}},
    {QStringLiteral("Variable"), {QStringLiteral("basic.variable.VAR")}},
    {QStringLiteral("Backdrop"), {QStringLiteral("nodegraph.nodes.BackdropNode")}},
    {QStringLiteral("If-Else-End"), {QStringLiteral("basic.ifelse.IfElseMerge")}},
    {QStringLiteral("Merge"), {QStringLiteral("basic.ifelse.IFELSEMERGE2")}},
    {QStringLiteral("mean"), {QStringLiteral("numpy.functions.mean.meanNode"), QStringLiteral("solo")}},
    {QStringLiteral("plain"), {QStringLiteral("plain")}},
};

TEST(NodeSearchCatalogue, ListsEachTypeWithItsPackageAndLeavesOutBackdropsAndEndNodes)
{
    const ns::Catalogue catalogue(kCatalogue);
    // Ten type ids go in and seven rows come out, in the order of the table: the backdrop and the
    // two end nodes are dropped, and "mean" yields a row for each of its types. Their package
    // labels are what tells those two apart.
    EXPECT_EQ(catalogue.displays(),
              (QStringList{"blur (cv2.functions)", "gaussian blur (cv2.functions)", "bilateral filter (cv2.functions)",
                           "Variable (basic.variable)", "mean (numpy.functions)", "mean (solo)", "plain (plain)"}));
    EXPECT_EQ(catalogue.findNodeType(QStringLiteral("mean (solo)")), QStringLiteral("solo"));
    // The lookup takes the exact display text, so a different capital finds nothing, although
    // filtering ignores case.
    EXPECT_EQ(catalogue.findNodeType(QStringLiteral("Mean (solo)")), std::nullopt);
    // The label leaves off the last part of the id and keeps at most the first two: five parts
    // give "a.b", two parts give "a". An id without a dot, such as "solo" above, is its own label.
    EXPECT_EQ(ns::packageLabel(QStringLiteral("a.b.c.d.E")), QStringLiteral("a.b"));
    EXPECT_EQ(ns::packageLabel(QStringLiteral("a.B")), QStringLiteral("a"));
}

// The expected rows are compared as a whole list, so their order, which is the ranking, is checked
// along with their presence.
struct FilterCase {
    const char* query;
    QStringList expected;
};

TEST(NodeSearchCatalogue, FiltersByPrefixThenSubstringThenLettersInOrder)
{
    // The one-letter type ids have no dot and so become the labels, as in "blur (x)". Labels
    // belong to the searched text, which is how the query "y" below finds the gaussian row.
    const ns::Catalogue catalogue({{QStringLiteral("blur"), {QStringLiteral("x")}},
                                   {QStringLiteral("gaussian blur"), {QStringLiteral("y")}},
                                   {QStringLiteral("bilateral filter"), {QStringLiteral("z")}},
                                   {QStringLiteral("a.b*c"), {QStringLiteral("w")}}});
    // In the first row "blur" matches at the start and ranks ahead of "gaussian blur", which
    // merely contains it. "blfr" is a substring of nothing, but its letters occur in that order in
    // "bilateral filter". Spaces around the query and capitals make no difference, and an empty
    // query returns every row in catalogue order.
    const FilterCase cases[] = {
        {"blur", {"blur (x)", "gaussian blur (y)"}},
        {"  BLUR ", {"blur (x)", "gaussian blur (y)"}},
        {"blfr", {"bilateral filter (z)"}},
        {"b", {"blur (x)", "bilateral filter (z)"}},           // only the bucket of "b"
        {"y", {"gaussian blur (y)"}},                           // no bucket: substring over all
        {"b*c", {"a.b*c (w)"}},                                 // taken literally
        {"", {"blur (x)", "gaussian blur (y)", "bilateral filter (z)", "a.b*c (w)"}},
        {"qqq", {}},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(catalogue.filter(QString::fromLatin1(c.query)), c.expected) << c.query;
}

TEST(NodeSearchCatalogue, LetterStageRunsOnlyWhileFewerThanTenMatched)
{
    Names names;
    // The names "ab0" to "ab9" all start with the query, giving exactly ten matches. "a-b" can
    // match only by its letters in order, so it shows whether that last stage ran.
    for (int i = 0; i < 10; ++i)
        names.push_back({QStringLiteral("ab%1").arg(i), {QStringLiteral("t%1").arg(i)}});
    names.push_back({QStringLiteral("a-b"), {QStringLiteral("late")}});
    EXPECT_FALSE(ns::Catalogue(names).filter(QStringLiteral("ab")).contains(QStringLiteral("a-b (late)")));
    // Removing "ab0" leaves nine matches, one below the limit, so the letter stage runs and adds
    // "a-b" after the better matches.
    names.erase(names.begin());
    EXPECT_EQ(ns::Catalogue(names).filter(QStringLiteral("ab")).last(), QStringLiteral("a-b (late)"));
}

TEST(NodeSearchCatalogue, RowMarkupFollowsTheThemeAndEscapesNames)
{
    // The flag chooses the text colour: false gives white, true gives near-black. The package part
    // is fainter and has a span of its own.
    EXPECT_EQ(ns::formatHtml(QStringLiteral("Variable (basic.variable)"), false),
              QStringLiteral("<span style=\"color: #FFFFFF;\">Variable</span> "
                             "<span style=\"color: rgba(255, 255, 255, 0.72);\">(basic.variable)</span>"));
    EXPECT_EQ(ns::formatHtml(QStringLiteral("plain"), true), QStringLiteral("<span style=\"color: #1a1a1a;\">plain</span>"));
    // Empty parentheses are not taken for a package, so the whole text stays in the name's span.
    EXPECT_EQ(ns::formatHtml(QStringLiteral("f()"), true), QStringLiteral("<span style=\"color: #1a1a1a;\">f()</span>"));
    // The split is at the first opening parenthesis even without a space before it, and the nested
    // pair stays in the package part. Escaping keeps "<" and "&" in a name from being read as
    // markup.
    EXPECT_EQ(ns::formatHtml(QStringLiteral("a<b & c(x(y))"), false),
              QStringLiteral("<span style=\"color: #FFFFFF;\">a&lt;b &amp; c</span> "
                             "<span style=\"color: rgba(255, 255, 255, 0.72);\">(x(y))</span>"));
}

class NodeSearchDialogTest : public CommandsTest {
protected:
    // The caller owns the popup, so it is destroyed at the end of the test body, ahead of the
    // fixture's graph and window that it was given. Tests that need more node types register them
    // before calling this.
    std::unique_ptr<hk::NodeSearchDialog> open(bool withPanel = false)
    {
        auto dialog = std::make_unique<hk::NodeSearchDialog>(*graph, &window, withPanel);
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
};

TEST_F(NodeSearchDialogTest, UpAndDownWrapAndStayInTheLine)
{
    for (const char* name : {"alpha one", "alpha two", "alpha three"})
        graph->register_node(nodegraph::NodeType(QStringLiteral("test.alpha"), QString::fromLatin1(name),
                                                 QString::fromLatin1(name).remove(QLatin1Char(' '))),
                             [] { return std::make_unique<commands_test::StepNode>(); });
    auto dialog = open();
    // Typing goes to the line edit and not to the list, as it does for a user; the arrow keys
    // below have to move the list from there.
    QTest::keyClicks(dialog->line(), QStringLiteral("alpha"));
    ASSERT_EQ(dialog->list()->count(), 3);
    // Starting on row 1 of 3, Down goes to 2, wraps to 0 and then reaches 1. Two steps Up go to 0
    // and wrap to 2, and just that last row is recorded, which gives 2, 0, 1, 2.
    dialog->list()->setCurrentRow(1);
    QList<int> rows;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(dialog->line(), Qt::Key_Down);
        rows.append(dialog->list()->currentRow());
    }
    QTest::keyClick(dialog->line(), Qt::Key_Up);
    QTest::keyClick(dialog->line(), Qt::Key_Up);
    rows.append(dialog->list()->currentRow());
    EXPECT_EQ(rows, (QList<int>{2, 0, 1, 2}));
    EXPECT_EQ(dialog->line()->text(), QStringLiteral("alpha"));

    // The letters are appended, so the line reads "alphazzz" and matches nothing. Down then has no
    // row to move to and must leave both the text and the popup alone.
    QTest::keyClicks(dialog->line(), QStringLiteral("zzz"));
    EXPECT_FALSE(dialog->list()->isVisible());
    QTest::keyClick(dialog->line(), Qt::Key_Down);
    EXPECT_EQ(dialog->line()->text(), QStringLiteral("alphazzz"));
}

TEST_F(NodeSearchDialogTest, ReturnCreatesTheCurrentRowsNodeAtTheViewCentre)
{
    auto dialog = open();
    QTest::keyClicks(dialog->line(), QStringLiteral("step"));
    // Exactly one match makes sure that Return, which acts on the current row, creates the type
    // the status message names.
    ASSERT_EQ(dialog->list()->count(), 1);
    QTest::keyClick(dialog->line(), Qt::Key_Return);
    ASSERT_EQ(graph->all_nodes().size(), 1u);
    // Node positions are scene coordinates, so the middle of the viewer has to be mapped into the
    // scene before the two can be compared.
    const QPointF centre = graph->viewer()->mapToScene(graph->viewer()->rect().center());
    EXPECT_EQ(graph->all_nodes()[0]->pos(), centre);
    EXPECT_EQ(status(), QStringLiteral("Added node: Step (test.steps)"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(NodeSearchDialogTest, BackgroundLoadingRefusesCreation)
{
    // Loading is signalled by a dynamic property on the window, matched by name. The name here has
    // to stay the same as the one the popup reads.
    window.setProperty("_is_async_loading", true);
    auto dialog = open();
    QTest::keyClick(dialog->line(), Qt::Key_Return);
    EXPECT_TRUE(graph->all_nodes().empty());
    EXPECT_EQ(status(), QStringLiteral("⚠ Please wait for node loading to complete before adding nodes"));
    // A refused creation leaves the popup open, so the user can press Return again once loading is
    // over.
    EXPECT_TRUE(dialog->isVisible());

    // With loading finished, the next refusal has a different cause: the text matches no row.
    window.setProperty("_is_async_loading", false);
    QTest::keyClicks(dialog->line(), QStringLiteral("nothing like it"));
    QTest::keyClick(dialog->line(), Qt::Key_Return);
    EXPECT_TRUE(graph->all_nodes().empty()) << "an unknown text creates nothing";
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(NodeSearchDialogTest, InformationPanelFollowsTheCurrentRowAndHidesWithThePopup)
{
    auto dialog = open(true);
    ASSERT_NE(dialog->infoPanel(), nullptr);
    QApplication::processEvents();
    // Moving through the rows refreshes the panel for the current row.
    QTest::keyClick(dialog->line(), Qt::Key_Down);
    EXPECT_TRUE(dialog->infoPanel()->isVisible()) << "shown beside the list for the current row";
    QTest::keyClicks(dialog->line(), QStringLiteral("no such node"));
    EXPECT_FALSE(dialog->infoPanel()->isVisible()) << "nothing matches: no documentation to show";
    // Taking one letter off still leaves a text that matches nothing, so it is clearing the line
    // that brings the panel back: an empty query lists the rows again and makes one current.
    QTest::keyClick(dialog->line(), Qt::Key_Backspace);
    dialog->line()->clear();
    EXPECT_TRUE(dialog->infoPanel()->isVisible());
    // The panel has to be hidden along with the popup, or it would stay on the screen without the
    // list it describes.
    dialog->hide();
    EXPECT_FALSE(dialog->infoPanel()->isVisible());
}

TEST_F(NodeSearchDialogTest, ShowsAtMostFiveRowsWithTheFirstCurrent)
{
    // Eight more types put the catalogue well above the limit of five, so an empty query has more
    // to offer than the list may show.
    for (int i = 0; i < 8; ++i)
        graph->register_node(nodegraph::NodeType(QStringLiteral("test.many"), QStringLiteral("Many %1").arg(i),
                                                 QStringLiteral("Many%1").arg(i)),
                             [] { return std::make_unique<commands_test::StepNode>(); });
    auto dialog = open();
    EXPECT_EQ(dialog->list()->count(), hk::NodeSearchDialog::kRowsShown);
    EXPECT_EQ(dialog->list()->currentRow(), 0);
    EXPECT_EQ(dialog->width(), hk::NodeSearchDialog::kWidth);
    // The list is exactly as tall as five rows, each the font's line height plus 9. With a line
    // height of 16, for example, that is 5 * 25 = 125, so no row is cut off and no gap remains
    // below.
    EXPECT_EQ(dialog->list()->height(), 5 * (dialog->list()->fontMetrics().height() + 9));
}

} // namespace
