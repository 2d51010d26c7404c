// The node explorer: grouping, order, colours and filter; placing nodes; custom nodes; reload.

#include "window_fixture.hpp"

#include "core/block_docs_panel/block_docs_panel.hpp"
#include "core/stdblocks/stdblocks.hpp"
#include "core/theming/theme_styles.hpp"
#include "tests/support/prompt_recorder.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QGlyphRun>
#include <QMenu>
#include <QPushButton>
#include <QTextLayout>

#include <set>

namespace window_test {
namespace {


// Checks the node explorer through a live window: node classes made in Python are handed to the
// window, and what follows is read back from its tree, factory, canvas and status bar. SetUp gives
// a test a window of its own and notes how many classes it starts with, so later counts are
// relative to that. The row helpers read the tree as it stands at the call, so rows are looked up
// after the step that changes them. Loading in the background advances only while events are
// pumped, so tests that start it loop on isAsyncLoading before they judge its outcome.
class ExplorerTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window = makeWindow();
        base = window->nodeList().size();
    }
    // The window goes first, so that it does not outlive what the base fixture takes down.
    void TearDown() override
    {
        window.reset();
        WindowTest::TearDown();
    }

    // Compares the whole text at any depth and gives the first match, or null if there is none.
    // Package rows carry their count in the text, so the count belongs to the name asked for:
    // "Image Tools (1)", not "Image Tools".
    QTreeWidgetItem* rowNamed(const std::string& text)
    {
        QList<QTreeWidgetItem*> found = window->nodesTree()->findItems(
            QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // The text may stand anywhere in a row, so the bars that mark a row's depth need not be given:
    // "sharpen" finds "||sharpen".
    std::vector<std::string> rowsOf(const std::string& prefix)
    {
        std::vector<std::string> rows;
        for (const std::string& row : treeRows(*window))
            if (row.rfind(prefix, 0) == 0 || row.find(prefix) != std::string::npos)
                rows.push_back(row);
        return rows;
    }

    /// Package rows ("|" and their text): rows under a category that hold node rows themselves.
    std::vector<std::string> packageRows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < window->nodesTree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* category = window->nodesTree()->topLevelItem(i);
            // A node row keeps its class name under Qt::UserRole, while category and package rows
            // leave it empty; that alone tells them apart here. Only direct children of a category
            // are visited, so nodes inside a package are not looked at.
            for (int j = 0; j < category->childCount(); ++j)
                if (category->child(j)->data(0, Qt::UserRole).toString().isEmpty())
                    rows.push_back("|" + category->child(j)->text(0).toStdString());
        }
        return rows;
    }

    std::unique_ptr<Plexora> window;
    // Classes the window lists before the test adds its own.
    std::size_t base = 0;
};

TEST_F(ExplorerTest, BuiltInNodesSitUnsplitUnderBasicNodesWithoutTheEndNode)
{
    const plexora::ui::NodeClassList builtins = plexora::ui::builtinNodeClasses();
    ASSERT_FALSE(builtins.empty());
    for (const plexora::ui::NodeClassPtr& builtin : builtins)
        EXPECT_TRUE(window->graph()->node_factory().has(builtin->typeString())) << builtin->typeString().toStdString();
    QTreeWidgetItem* basic = rowNamed("Basic Nodes");
    ASSERT_NE(basic, nullptr);
    // Built-in nodes are exempt from the split at a sixth class: a class name on every direct
    // child means that no package row stands between.
    for (int i = 0; i < basic->childCount(); ++i)
        EXPECT_FALSE(basic->child(i)->data(0, Qt::UserRole).toString().isEmpty()) << "no package rows";
    // The end node of the pair is left out of the tree by its shown name, yet stays findable by
    // its class name, as code that places the pair's end needs a class to place.
    EXPECT_EQ(rowNamed("If-Else-End"), nullptr);
    EXPECT_NE(window->findNodeClass("IfElseMerge"), nullptr);
}

/// Characters of `text` that no font on the machine draws with `font` (they would show as boxes).
QString undrawable(const QString& text, const QFont& font)
{
    QString missing;
    // Goes by code points, not QChars: U+1F4C1 is two QChars, and either half alone would have no
    // glyph.
    for (char32_t codePoint : text.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (character.trimmed().isEmpty())
            continue;
        // A layout for one character alone ties a missing glyph to that character. The layout also
        // applies Qt's font fallback, so a character is reported only if the substitute fonts lack
        // it too.
        QTextLayout layout(character, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Glyph index 0 is a font's "missing glyph" entry.
        for (const QGlyphRun& run : layout.glyphRuns())
            if (run.glyphIndexes().contains(0))
                missing += character;
    }
    return missing;
}

TEST_F(ExplorerTest, EveryRowHasItsIconAndEveryTextOfExplorerToolbarAndStatusIsDrawable)
{
    // An extension class brings a package row even when it is alone, so that the walk below meets
    // all three kinds of row.
    addClasses(*window, {nodeClass("ext.image_tools", "sharpen", "Sharpen")});
    // A control for the helper: if it found nothing missing here, the empty results below would
    // prove nothing. It needs a machine without a font for U+1F4C1.
    ASSERT_TRUE(undrawable(QStringLiteral("\U0001F4C1 x"), window->nodesTree()->font()).contains(QStringLiteral("\U0001F4C1")))
        << "a character without a font is found";
    std::set<QRgb> iconCentres;
    // A std::function rather than auto, because the lambda calls itself by name for the child
    // rows.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* row) {
        EXPECT_FALSE(row->icon(0).isNull()) << row->text(0).toStdString();
        // The colour at the middle of the 16-pixel icon stands for the whole icon. The set drops
        // repeats, so its size at the end is the number of different icons by that measure.
        iconCentres.insert(row->icon(0).pixmap(16).toImage().pixel(8, 8));
        EXPECT_EQ(undrawable(row->text(0), row->font(0)), "") << row->text(0).toStdString();
        for (int i = 0; i < row->childCount(); ++i)
            walk(row->child(i));
    };
    for (int i = 0; i < window->nodesTree()->topLevelItemCount(); ++i)
        walk(window->nodesTree()->topLevelItem(i));
    EXPECT_EQ(iconCentres.size(), 3u) << "categories, packages and nodes each have their own icon";
    for (QPushButton* button : window->toolbarButtons())
        EXPECT_EQ(undrawable(button->text(), button->font()), "") << button->text().toStdString();
    for (QMenu* menu : {window->graphMenu(), window->editMenu()})
        for (QAction* action : menu->actions())
            EXPECT_EQ(undrawable(action->text(), menu->font()), "") << action->text().toStdString();
    const QString status = window->statusBar()->currentMessage();
    EXPECT_FALSE(status.isEmpty());
    EXPECT_EQ(undrawable(status, window->statusBar()->font()), "") << status.toStdString();
}

TEST_F(ExplorerTest, GroupsByCategoryAndPackageInCaseBlindOrder)
{
    // The names mix upper and lower case on purpose: by character code "Blur" would come before
    // "add", whereas the expected order is add, Blur, crop.
    addClasses(*window, {nodeClass("numpy.functions", "crop", "Crop"), nodeClass("numpy.functions", "Blur", "Blur"),
                         nodeClass("numpy.functions", "add", "Add"), nodeClass("ext.image_tools", "sharpen", "Sharpen"),
                         nodeClass("zeta.x", "z", "Z"), nodeClass("basic.ifelsemerge", "If-Else-End", "IfElseMerge")});
    const std::vector<std::string> rows = treeRows(*window);
    const std::vector<std::string> expected{
        "Extension APIs", "|Image Tools (1)", "||sharpen",
        "NumPy Operations", "|add", "|Blur", "|crop",
        "Zeta", "|z",
    };
    // Only the tail is compared, since the built-in rows come before it and their number is not
    // this test's concern. The three NumPy classes sit directly under their category, while the
    // single extension class gets a package row.
    EXPECT_EQ(std::vector<std::string>(rows.end() - long(expected.size()), rows.end()), expected);
    QTreeWidgetItem* extensionPackage = rowNamed("Image Tools (1)");
    ASSERT_NE(extensionPackage, nullptr);
    EXPECT_TRUE(extensionPackage->isExpanded());
    EXPECT_EQ(rowNamed("add")->data(0, Qt::UserRole).toString(), "Add");
    EXPECT_EQ(rowNamed("Zeta")->data(0, Qt::UserRole).toString(), "");
    EXPECT_EQ(window->nodeList().size(), base + 6) << "the If-Else-End class is registered, only not listed";
}

TEST_F(ExplorerTest, ASixthClassOrASecondPackageSplitsACategory)
{
    std::vector<py::object> five;
    // Five classes of one package are the most a category holds without package rows.
    for (int i = 0; i < 5; ++i)
        five.push_back(nodeClass("numpy.functions", "n" + std::to_string(i), "N" + std::to_string(i)));
    addClasses(*window, five);
    EXPECT_TRUE(packageRows().empty());
    // Classes add up over the calls: 5 + 1 makes six, which brings the package row and the 6 in
    // its text.
    addClasses(*window, {nodeClass("numpy.functions", "n5", "N5")});
    EXPECT_EQ(packageRows(), std::vector<std::string>{"|NUMPY Functions (6)"});
    // Two classes are far below the limit, but they come from two packages, and that is enough to
    // split the category.
    addClasses(*window, {nodeClass("cv2.functions", "blur", "B"), nodeClass("cv2.extra", "open", "O")});
    EXPECT_EQ(rowsOf("CV2 Extra").size(), 1u);
    // The package of six starts collapsed, unlike the extension package in the grouping test,
    // which starts expanded.
    EXPECT_FALSE(rowNamed("NUMPY Functions (6)")->isExpanded());
}

TEST_F(ExplorerTest, FilterMatchesRowTextsAndClearsAgain)
{
    // A word no built-in node name holds, so only these rows match.
    addClasses(*window, {nodeClass("ext.zaps", "zap one", "L1"), nodeClass("ext.zaps", "two", "L2"),
                         nodeClass("ext.zaps", "three", "L3"), nodeClass("ext.other", "forzap", "F"),
                         nodeClass("cv2.functions", "blur", "B")});
    const std::size_t all = treeRows(*window, true).size();
    window->nodeFilter()->setText("ZAP");
    const std::vector<std::string> upper = treeRows(*window, true);
    // Blanks around the filter text and its case make no difference.
    window->nodeFilter()->setText("  zap ");
    EXPECT_EQ(treeRows(*window, true), upper);
    // "two" and "three" do not hold the word themselves: they stay because their package row "Zaps
    // (3)" matches. "forzap" matches on its own and keeps its package and category in view.
    EXPECT_EQ(upper, (std::vector<std::string>{"Extension APIs", "|Other (1)",
                                               "||forzap", "|Zaps (3)",
                                               "||three", "||two", "||zap one"}));
    // Only a package row has this text. It keeps its category and its three nodes: 1 + 1 + 3 = 5
    // rows.
    window->nodeFilter()->setText("(3)");
    EXPECT_EQ(treeRows(*window, true).size(), 5u);
    window->nodeFilter()->setText("no such row");
    EXPECT_TRUE(treeRows(*window, true).empty());
    window->nodeFilter()->clear();
    EXPECT_EQ(treeRows(*window, true).size(), all);
}

TEST_F(ExplorerTest, ARebuildClearsTheFilterAndARestyleKeepsRows)
{
    addClasses(*window, {nodeClass("cv2.functions", "blur", "B")});
    // Matches no row, so a filter surviving the rebuild would also leave the list below empty.
    window->nodeFilter()->setText("zzz");
    window->updateNodeExplorer();
    EXPECT_EQ(window->nodeFilter()->text(), "");
    const std::vector<std::string> before = treeRows(*window, true);
    window->styleNodesTreeItems();
    EXPECT_EQ(treeRows(*window, true), before);
    QTreeWidgetItem* node = rowNamed("blur");
    EXPECT_EQ(node->foreground(0).color(), plexora::theming::explorerColors(window->theming()).nodeFg);
    EXPECT_EQ(node->background(0).style(), Qt::NoBrush);
}

TEST_F(ExplorerTest, DoubleClickPlacesAtTheViewportCentreSelectedAlone)
{
    addClasses(*window, {nodeClass("cv2.functions", "blur", "Blur")});
    // A node already on the canvas makes the count and the selection telling: the placed node must
    // be the second one and the only one selected.
    window->graph()->create_node("cv2.functions.Blur");
    window->onNodeDoubleClicked(rowNamed("blur"), 0);
    ASSERT_EQ(window->graph()->all_nodes().size(), 2u);
    nodegraph::BaseNode* placed = window->graph()->all_nodes().back();
    EXPECT_EQ(placed->pos(), window->viewportCentreInScene());
    ASSERT_EQ(window->graph()->selected_nodes().size(), 1u);
    EXPECT_EQ(window->graph()->selected_nodes().front(), placed);
    EXPECT_TRUE(logged("INFO", "Created node 'blur' at canvas center"));

    // A category row has no class to place, so the count stays at 2.
    window->onNodeDoubleClicked(rowNamed("Image Processing (OpenCV)"), 0);
    EXPECT_EQ(window->graph()->all_nodes().size(), 2u);
}

TEST_F(ExplorerTest, PlacementIsRefusedWhileSourcesLoadInTheBackground)
{
    addClasses(*window, {nodeClass("cv2.functions", "blur", "Blur")});
    // The flag is checked before any events are pumped, so placement is refused from the very
    // start of a load, not from its first progress report.
    window->initAsyncNodeLoading(false, false);
    ASSERT_TRUE(window->isAsyncLoading()) << "the start report arrives before loading returns";
    EXPECT_EQ(window->property("_is_async_loading").toBool(), true);
    window->onNodeDoubleClicked(rowNamed("blur"), 0);
    EXPECT_TRUE(window->graph()->all_nodes().empty());
    EXPECT_EQ(window->statusBar()->currentMessage(),
              "\u26A0 Please wait for node loading to complete before adding nodes");
    // Custom nodes take another way to the canvas, which has to refuse as well.
    EXPECT_FALSE(window->addCustomNodeToCanvas("tools", {}));

    while (window->isAsyncLoading())
        pump();
    // Events are pumped a while longer, as the closing status message may come after the loading
    // flag has dropped.
    pump(300);
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("\u2713 Ready - %1 nodes available").arg(window->nodeList().size()));
}

TEST_F(ExplorerTest, DropsFromOutsideTheExplorerCreateNothing)
{
    QMimeData data;
    data.setText("/tmp/picture.png");
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the window, without a real drag. A drop could be accepted and still create
    // nothing, so both are checked.
    QCoreApplication::sendEvent(window.get(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(window->graph()->all_nodes().empty());
}

TEST_F(ExplorerTest, FindNodeClassTakesTheFirstOfTheName)
{
    // Two modules with the same class name: a lookup by bare class name cannot tell them apart and
    // settles for the first in the list. Where the module matters, the full type string is needed.
    addClasses(*window, {nodeClass("one.a", "first", "Same"), nodeClass("two.b", "second", "Same")});
    ASSERT_NE(window->findNodeClass("Same"), nullptr);
    EXPECT_EQ(window->findNodeClass("Same")->nodeName(), "first");
    EXPECT_EQ(window->findNodeClass(""), nullptr);
    EXPECT_EQ(window->findNodeClass("Missing"), nullptr);
}

TEST_F(ExplorerTest, CustomNodesLeaveTheFactoryAndArePlacedByExactModule)
{
    run(R"(
blur = node_class("custom.nodes.blur", "blur", "CustomNode_blur_None_blur")
blur._plx_source_path = "/custom/blur.py"
blur2 = node_class("custom.nodes.blur2", "blur", "CustomNode_blur2_None_blur")
blur2._plx_source_path = "/custom/blur2.py"
other = node_class("numpy.functions", "blur", "NumpyBlur")
)");
    // The order is deliberate: "blur2" comes first, shows the same name "blur" and its module
    // begins with "custom.nodes.blur". Taking the first class of that name, or matching the module
    // by its beginning, would place the wrong node.
    addClasses(*window, {ns["blur2"], ns["blur"], ns["other"]});
    // Counted from the factory rather than taken as 2, so that custom nodes the window registered
    // by itself are included.
    const int customTypes = int(window->graph()->registered_nodes().filter(QRegularExpression("^custom\\.nodes\\.")).size());
    EXPECT_EQ(window->placeCustomNode("blur", "sharpen"), nullptr) << "no class of the module has it";
    nodegraph::BaseNode* placed = window->placeCustomNode("blur", "blur");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->type_(), "custom.nodes.blur.CustomNode_blur_None_blur");

    EXPECT_EQ(window->unregisterCustomNodesFromFactory(), customTypes);
    const QStringList registered = window->graph()->registered_nodes();
    EXPECT_TRUE(registered.filter("custom.nodes.").isEmpty());
    EXPECT_TRUE(registered.contains("numpy.functions.NumpyBlur"));
    // The factory also maps shown names to types, and this index must be cleared too. "blur" is
    // shared with the NumPy class, so its custom types have to go without that one.
    for (const auto& [name, types] : window->graph()->node_factory().names())
        EXPECT_TRUE(types.filter("custom.nodes.").isEmpty()) << name.toStdString();
}

TEST_F(ExplorerTest, ReloadingCustomNodesAloneKeepsTheOthers)
{
    // The custom class exists only in memory, with no source file behind it, so a reload from the
    // files cannot bring it back.
    addClasses(*window, {nodeClass("custom.nodes.t", "t", "CustomNode_t_None_t"), nodeClass("cv2.functions", "b", "B")});
    const plexora::ui::NodeClassList added = window->reloadCustomNodeClasses();
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Custom Nodes refreshed (%1 node(s))").arg(added.size()));
    // With no custom node files the list is empty and the loop checks nothing; the checks after it
    // still hold the test up.
    for (const plexora::ui::NodeClassPtr& nodeClass : added) {
        EXPECT_TRUE(Plexora::isCustomNodeClass(nodeClass.get()));
        EXPECT_TRUE(window->graph()->node_factory().has(nodeClass->typeString()));
    }
    EXPECT_EQ(window->findNodeClass("CustomNode_t_None_t"), nullptr) << "a class whose file is gone leaves";
    EXPECT_FALSE(window->graph()->node_factory().has("custom.nodes.t.CustomNode_t_None_t"));
    EXPECT_NE(window->findNodeClass("B"), nullptr);
}

TEST_F(ExplorerTest, NodeRowsShowTheirDocumentationOthersHideIt)
{
    addClasses(*window, {nodeClass("cv2.functions", "blur", "Blur")});
    // isVisible is false for any child of a hidden window, so the panel can be judged only once
    // the window is shown.
    window->show();
    window->updateNodeExplorerInfo(rowNamed("blur"));
    EXPECT_TRUE(window->blockDocsPanel()->isVisible());
    window->updateNodeExplorerInfo(rowNamed("Image Processing (OpenCV)"));
    EXPECT_FALSE(window->blockDocsPanel()->isVisible());
    window->updateNodeExplorerInfo(nullptr);
    EXPECT_FALSE(window->blockDocsPanel()->isVisible());
}

TEST_F(ExplorerTest, BuiltInRowsShowTheirNodesDescription)
{
    window->show();
    QTreeWidgetItem* basic = rowNamed("Basic Nodes");
    ASSERT_NE(basic, nullptr);
    int described = 0;
    for (const plexora::stdblocks::BuiltinNodeType& builtin : plexora::stdblocks::builtinNodeTypes()) {
        if (builtin.description.isEmpty())
            continue;
        // Found by class name, as the shown text of a row may differ from it.
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < basic->childCount() && !row; ++i)
            if (basic->child(i)->data(0, Qt::UserRole).toString() == builtin.type.className)
                row = basic->child(i);
        if (!row)
            continue; // not listed (the end node of a pair)
        window->updateNodeExplorerInfo(row);
        const QString page = window->blockDocsPanel()->browser()->toPlainText();
        // Inline code (`name`) shows as a chip of the name alone.
        const QString firstLine =
            builtin.description.trimmed().section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('`')).trimmed();
        EXPECT_TRUE(page.contains(firstLine)) << builtin.type.className.toStdString() << ": " << page.toStdString();
        EXPECT_FALSE(page.contains(QLatin1Char('`'))) << "every inline code is recognised: " << page.toStdString();
        EXPECT_FALSE(page.contains("No documentation available")) << builtin.type.className.toStdString();
        ++described;
    }
    // Types without a description or a row are skipped above, so this lower bound keeps the test
    // from passing with nothing compared.
    EXPECT_GE(described, 10);
}

TEST_F(ExplorerTest, TheHostsLoadingDialogFollowsARunAndIsClosedAfterIt)
{
    // Any Python object with these three methods serves as the dialog; this one records its calls
    // in order, so the first and last can be checked.
    run(R"(
class Dialog:
    def __init__(self):
        self.calls = []
    def update_progress(self, current, total, message):
        self.calls.append(("progress", current, total, message))
    def set_completed(self, total):
        self.calls.append(("completed", total))
    def close(self):
        self.calls.append(("close",))
dialog = Dialog()
)");
    window->initAsyncNodeLoading(false, false);
    window->setLoadingDialog(ns["dialog"]);
    while (window->isAsyncLoading())
        pump();
    // The window lets go of the dialog when the run ends, but the close comes later: the last call
    // is still "completed" here and becomes "close" only after the longer pump below.
    EXPECT_TRUE(window->loadingDialog().is_none());
    EXPECT_TRUE(eval("dialog.calls[0] == ('progress', 1, 1, 'Loading Extension APIs...')").cast<bool>());
    EXPECT_TRUE(eval("dialog.calls[-1][0] == 'completed'").cast<bool>());
    pump(1700);
    EXPECT_TRUE(eval("dialog.calls[-1] == ('close',)").cast<bool>());
}

TEST_F(ExplorerTest, SynchronousReloadReportsInABox)
{
    // Takes the place of the message boxes and must be set before the reload, which would
    // otherwise wait for somebody to answer.
    plexora::testing::PromptRecorder recorder;
    plexora::prompts::ScopedHandler scoped(recorder);
    addClasses(*window, {nodeClass("cv2.functions", "blur", "Blur")});
    const QString cache = Plexora::metadataCacheDir();
    ASSERT_TRUE(QDir().mkpath(cache));
    // Opening for writing is enough to create the file; the temporary closes it at the end of the
    // statement. It is the 1 in the expected count of deleted files.
    QFile(QDir(cache).filePath("pkg.json")).open(QIODevice::WriteOnly);
    window->onReloadNodes();
    ASSERT_EQ(recorder.shown.size(), 1u);
    // Read after the reload, which drops the class added above, so the number differs from the one
    // before it.
    const int total = static_cast<int>(window->nodeList().size());
    EXPECT_EQ(recorder.shown[0].title, "Reload Complete");
    EXPECT_EQ(recorder.shown[0].text, QStringLiteral("Successfully reloaded:\n\u2022 Nodes unregistered and re-registered\n"
                                                     "\u2022 Cache files deleted: 1\n\u2022 Total nodes: %1").arg(total));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("\u2713 Reload complete - %1 nodes available").arg(total));
    EXPECT_EQ(window->findNodeClass("Blur"), nullptr);
    // Equal numbers show that unregistering left no stale types behind in the factory.
    EXPECT_EQ(window->graph()->registered_nodes().size(), window->nodeList().size());
}

TEST_F(ExplorerTest, EditOpensOnlyTheRecordedSourceFile)
{
    const QString file = QDir(home->path()).filePath("x.py");
    QFile source(file);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.close();
    ns["source"] = file.toStdString();
    run(R"(
guessed = node_class("custom.nodes.my_tools", "f", "CustomNode_my_tools_None_f")
recorded = node_class("custom.nodes.x", "g", "CustomNode_x_None_g")
recorded._plx_source_path = source
gone = node_class("custom.nodes.y", "h", "CustomNode_y_None_h")
gone._plx_source_path = source + ".deleted"
)");
    // Three cases: no recorded path, a recorded path to an existing file, and one to a file that
    // is gone. Only the second yields a path; for the first, none is guessed from the module name.
    addClasses(*window, {ns["guessed"], ns["recorded"], ns["gone"]});
    EXPECT_EQ(window->customNodeSourcePath(window->findNodeClass("CustomNode_x_None_g").get()), file);
    EXPECT_EQ(window->customNodeSourcePath(window->findNodeClass("CustomNode_my_tools_None_f").get()), "");
    EXPECT_EQ(window->customNodeSourcePath(window->findNodeClass("CustomNode_y_None_h").get()), "");
    EXPECT_TRUE(Plexora::isCustomNodeClass(window->findNodeClass("CustomNode_x_None_g").get()));
    EXPECT_FALSE(Plexora::isCustomNodeClass(nullptr));
}

TEST_F(ExplorerTest, ReloadDeletesOnlyJsonCacheFilesAndKeepsTheCanvas)
{
    window.reset();
    // This window loads in the background, so its reload reports in the status bar instead of a
    // box. The first load has to end before the test adds its class, or the two would mix.
    window = makeWindow(py::none(), true);
    while (window->isAsyncLoading())
        pump();
    addClasses(*window, {nodeClass("cv2.functions", "blur", "Blur")});
    window->graph()->create_node("cv2.functions.Blur");
    const QString cache = Plexora::metadataCacheDir();
    ASSERT_TRUE(QDir().mkpath(cache));
    // The suffix is matched by case: a, b and c go, which makes the 3 in the log, while "E.JSON"
    // stays beside "d.txt".
    for (const char* name : {"a.json", "b.json", "c.json", "d.txt", "E.JSON"}) {
        QFile file(QDir(cache).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    window->onReloadNodes();
    EXPECT_EQ(window->statusBar()->currentMessage(), "Cache cleared, reloading nodes asynchronously...");
    EXPECT_TRUE(logged("INFO", "Cleared 3 cache files"));
    EXPECT_EQ(QDir(cache).entryList(QDir::Files, QDir::Name), QStringList({"E.JSON", "d.txt"}));
    while (window->isAsyncLoading())
        pump();
    EXPECT_EQ(window->findNodeClass("Blur"), nullptr) << "the reload starts again from the node sources";
    // The placed node outlives its class: the reload empties the class list, not the canvas.
    EXPECT_EQ(window->graph()->all_nodes().size(), 1u);
}

TEST_F(ExplorerTest, ANewRunStopsTheRunningOne)
{
    window->initAsyncNodeLoading(false, false);
    // A QPointer, because the stopped loader may be deleted while the test still refers to it; it
    // then reads as null instead of dangling.
    QPointer<plexora::loading::BackgroundLoader> first = window->asyncLoader();
    window->initAsyncNodeLoading(false, false);
    EXPECT_NE(window->asyncLoader(), first.data());
    while (window->isAsyncLoading())
        pump();
    // Leaves time for a late report from the stopped run, which would raise the count below to 2.
    pump(300);
    const std::vector<std::string> infos = logs("INFO");
    EXPECT_EQ(std::count(infos.begin(), infos.end(), "Plexora: _on_async_loading_finished called with 0 nodes"), 1)
        << "the stopped run reports nothing";
}

} // namespace
} // namespace window_test
