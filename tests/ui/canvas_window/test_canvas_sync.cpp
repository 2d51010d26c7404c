// The window keeping its canvas in step: if/else pairs through every edit, nodes resynchronised
// after a load, the view fitted, nodes decorated, and the viewer's modifier reset on focus loss.

#include "window_fixture.hpp"

#include "ui/canvas_window/ifelse_pairing.hpp"
#include "ui/canvas_window/influence.hpp"
#include "ui/canvas_window/node_decoration.hpp"
#include "ui/canvas_window/session_resync.hpp"

#include "core/badge_icons/badge_icons.hpp"
#include "core/block_docs_panel/info_badge.hpp"
#include "core/callableblock/callable_block.hpp"
#include "core/stdblocks/if_else_node.hpp"
#include "core/stdblocks/stdblocks.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QUndoStack>

#include <algorithm>
#include <functional>

namespace window_test {
namespace {

using nodegraph::BaseNode;
using nodegraph::NodeGraph;
namespace stdblocks = plexora::stdblocks;

// Fixture for tests that edit, save and load a graph. The window is built but not shown; tests
// that depend on the size of the view show it themselves.
class CanvasSyncTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window = makeWindow();
        graph = window->graph();
        // Supplies the "numpy.functions.Add" block that the load, fit and decoration tests create
        // by that name.
        addClasses(*window, {nodeClass("numpy.functions", "add", "Add")});
    }
    void TearDown() override
    {
        // The window must go before the base class takes away the environment it was built in. The
        // graph pointer is invalid from here on.
        window.reset();
        WindowTest::TearDown();
    }

    // Creates the node selected and without a given name. For an if/else the end node is added in
    // the same call, so the graph can grow by two.
    BaseNode* add(const QString& type, QPointF at = {})
    {
        return graph->create_node(type, {}, true, at);
    }
    static QString partnerOf(const BaseNode* node) { return plexora::ui::pairedNodeId(*node); }
    /// "type>partner-index" for every node in graph order ("-" unpaired, "?" naming no node).
    QStringList pairs() const
    {
        // Partners are written as positions because ids differ between copies. A linked pair alone
        // in the graph reads "IfElse>1", "IfElseMerge>0"; if the if/else named an id that no node
        // has, it would read "IfElse>?".
        QStringList out;
        const auto& nodes = graph->all_nodes();
        for (BaseNode* node : nodes) {
            const QString partner = partnerOf(node);
            QString link = QStringLiteral("-");
            if (!partner.isEmpty()) {
                // An unknown id does not match any element of the list, so the search ends at
                // end() and the link is reported as "?".
                const auto it = std::find(nodes.begin(), nodes.end(), graph->get_node_by_id(partner));
                link = it == nodes.end() ? QStringLiteral("?") : QString::number(it - nodes.begin());
            }
            out << node->nodeType().className + ">" + link;
        }
        return out;
    }
    // Saves into the test's own home directory and returns the path, so that the call can be
    // nested directly in load_session.
    QString saveTo(const QString& name)
    {
        const QString path = home->filePath(name);
        graph->save_session(path);
        return path;
    }

    std::unique_ptr<Plexora> window;
    NodeGraph* graph = nullptr;
};

// --- if/else pairs ------------------------------------------------------------------------------

TEST_F(CanvasSyncTest, ANewIfElseGetsItsEndNodeInTheSameUndoStep)
{
    BaseNode* ifElse = add(stdblocks::IfElseType, {100, 50});
    ASSERT_EQ(graph->all_nodes().size(), 2u);
    BaseNode* end = graph->all_nodes()[1];
    EXPECT_EQ(end->type_(), stdblocks::IfElseMergeType);
    // The end node is placed 380 units to the right of the if/else at the same height: 100 + 380 =
    // 480.
    EXPECT_EQ(end->pos(), QPointF(480, 50));
    EXPECT_FALSE(end->selected());
    EXPECT_TRUE(ifElse->selected());
    EXPECT_EQ(pairs(), (QStringList{"IfElse>1", "IfElseMerge>0"}));
    // One step for both nodes. With two, a single undo would leave an if/else without its end.
    EXPECT_EQ(graph->undo_stack()->count(), 1);

    graph->undo_stack()->undo();
    EXPECT_TRUE(graph->all_nodes().empty());
    graph->undo_stack()->redo();
    EXPECT_EQ(pairs(), (QStringList{"IfElse>1", "IfElseMerge>0"}));
    // Redo puts the same object back and does not build a new one, and it must not pair the node a
    // second time either.
    EXPECT_EQ(graph->all_nodes()[0], ifElse);
    graph->undo_stack()->undo();
    EXPECT_TRUE(graph->all_nodes().empty());
}

TEST_F(CanvasSyncTest, OnlyANewUnpairedIfElseGetsAPartner)
{
    struct Case {
        const char* name;
        QString type;
        std::string storedPartner;
        bool restored;
        QStringList expected;
    };
    const Case cases[] = {
        {"end node", stdblocks::IfElseMergeType, "", false, {"IfElseMerge>-"}},
        {"variable", stdblocks::VariableType, "", false, {"VAR>-"}},
        {"names a partner that is not there", stdblocks::IfElseType, "0xdead", false, {"IfElse>?"}},
        {"restored from stored data", stdblocks::IfElseType, "", true, {"IfElse>-"}},
        {"new", stdblocks::IfElseType, "", false, {"IfElse>1", "IfElseMerge>0"}},
    };
    for (const Case& c : cases) {
        graph->clear_session();
        // The node is built outside the graph so that its partner property can be filled in before
        // add_node runs. Pairing happens on adding, which would be too late to set up these cases.
        std::unique_ptr<BaseNode> node = graph->node_factory().create_node_instance(c.type);
        // Not every type in the table needs to have this property, so it is written only where it
        // exists.
        if (node->has_property(stdblocks::PairedNodeProperty))
            node->set_property(stdblocks::PairedNodeProperty, c.storedPartner);
        nodegraph::AddNodeOptions options;
        // A restored node brings its own stored links, so it must not be given a new partner even
        // if it has none.
        options.restored = c.restored;
        graph->add_node(std::move(node), options);
        EXPECT_EQ(pairs(), c.expected) << c.name;
    }
}

TEST_F(CanvasSyncTest, APartnerThatCannotBeMadeLeavesTheIfElseUnpaired)
{
    struct Case {
        const char* name;
        std::function<BaseNode*()> makePartner;
        bool logged;
    };
    const Case cases[] = {
        {"no node", [] { return nullptr; }, false},
        {"raises", []() -> BaseNode* { throw std::runtime_error("no room"); }, true},
    };
    for (const Case& c : cases) {
        graph->clear_session();
        auto& slot = graph->graphHooks().add_node;
        const auto previous = slot.current();
        // Intercepts only the creation of the end node and passes everything else to the previous
        // function. The case is captured by reference, so the slot has to be restored before the
        // loop moves on.
        slot.replace([&c, previous](std::unique_ptr<BaseNode> node, const nodegraph::AddNodeOptions& options) {
            return node->type_() == stdblocks::IfElseMergeType ? c.makePartner() : previous(std::move(node), options);
        });
        add(stdblocks::IfElseType);
        slot.replace(previous);
        EXPECT_EQ(pairs(), QStringList{"IfElse>-"}) << c.name;
        const auto errors = logs("ERROR");
        // A partner that simply does not appear is not reported, while an exception is logged with
        // its text. Neither may escape from adding the if/else.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), "Failed to create paired If-Else-End node: no room"),
                  c.logged ? 1 : 0)
            << c.name;
        // Shows that the failure left no lasting state behind: with the slot restored, the next
        // if/else pairs normally and the first one stays single.
        add(stdblocks::IfElseType);
        EXPECT_EQ(pairs(), (QStringList{"IfElse>-", "IfElse>2", "IfElseMerge>1"})) << c.name << ": the next one pairs";
    }
}

TEST_F(CanvasSyncTest, DeletingEitherMemberTakesBothInOneStep)
{
    struct Case {
        const char* name;
        std::function<void(NodeGraph&, BaseNode* ifElse, BaseNode* end)> remove;
    };
    const Case cases[] = {
        {"delete_node on the if/else", [](NodeGraph& g, BaseNode* a, BaseNode*) { g.delete_node(a); }},
        {"delete_node on the end", [](NodeGraph& g, BaseNode*, BaseNode* b) { g.delete_node(b); }},
        {"delete_nodes on the end", [](NodeGraph& g, BaseNode*, BaseNode* b) { g.delete_nodes({b}); }},
        {"selection holding the end", [](NodeGraph& g, BaseNode*, BaseNode* b) { g.setSelection({b}); g.delete_selection(); }},
        {"cut of the if/else", [](NodeGraph& g, BaseNode* a, BaseNode*) { g.cut_nodes({a}); }},
    };
    for (const Case& c : cases) {
        graph->clear_session();
        BaseNode* other = add(stdblocks::VariableType, {0, 300});
        BaseNode* ifElse = add(stdblocks::IfElseType);
        BaseNode* end = graph->all_nodes()[2];
        // Counted after the setup, so the check below sees only the removal. Both members must go
        // in exactly one step, whichever member was named and whichever call was used.
        const int steps = graph->undo_stack()->count();
        c.remove(*graph, ifElse, end);
        EXPECT_EQ(graph->all_nodes(), std::vector<BaseNode*>{other}) << c.name;
        EXPECT_EQ(graph->undo_stack()->count(), steps + 1) << c.name;
        graph->undo_stack()->undo();
        EXPECT_EQ(pairs(), (QStringList{"VAR>-", "IfElse>2", "IfElseMerge>1"})) << c.name;
        graph->undo_stack()->redo();
        EXPECT_EQ(graph->all_nodes(), std::vector<BaseNode*>{other}) << c.name;
    }
}

TEST_F(CanvasSyncTest, ExpansionPutsEachPartnerBehindItsFirstMember)
{
    BaseNode* a = add(stdblocks::IfElseType);
    BaseNode* aEnd = graph->all_nodes()[1];
    BaseNode* x = add(stdblocks::VariableType);
    BaseNode* lone = add(stdblocks::IfElseMergeType);
    // This end node names a partner that is not in the graph, so expanding it must return it alone
    // and not add a null entry.
    lone->set_property(stdblocks::PairedNodeProperty, "0xgone");
    using List = std::vector<BaseNode*>;
    struct Case {
        List given;
        List expected;
    };
    // The order given is kept and each partner is pulled up directly behind the member met first.
    // Null entries and repeats are dropped, so {x, null, x, a, a} becomes {x, a, aEnd}.
    const Case cases[] = {
        {{a, x, aEnd}, {a, aEnd, x}},
        {{aEnd, x}, {aEnd, a, x}},
        {{x, nullptr, x, a, a}, {x, a, aEnd}},
        {{lone}, {lone}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plexora::ui::expandIfElsePairs(*graph, c.given), c.expected);
}

TEST_F(CanvasSyncTest, EmptyAndSingleDeletionsReachTheFrameworkAsTheyAre)
{
    BaseNode* x = add(stdblocks::VariableType);
    const int steps = graph->undo_stack()->count();
    graph->delete_nodes({});
    // A list holding only null deletes nothing, so it must not leave an empty step on the undo
    // stack.
    graph->delete_nodes({nullptr});
    EXPECT_EQ(graph->undo_stack()->count(), steps);
    graph->delete_node(x, false);
    EXPECT_TRUE(graph->all_nodes().empty());
    EXPECT_EQ(graph->undo_stack()->count(), steps) << "push_undo false is passed on";
}

TEST_F(CanvasSyncTest, AMemberLeftBehindByAnotherRemovalGoesWithoutAnUndoStep)
{
    add(stdblocks::IfElseType);
    BaseNode* end = graph->all_nodes()[1];
    BaseNode* x = add(stdblocks::VariableType);
    const int steps = graph->undo_stack()->count();
    // The framework's own deletion, past the pairing's replacement.
    graph->graphHooks().delete_nodes.builtin()({end}, true);
    // The if/else went too, although only its end was named. Its removal happens in reaction to
    // the report of the deletion, which is why it adds no step of its own.
    EXPECT_EQ(graph->all_nodes(), std::vector<BaseNode*>{x});
    EXPECT_EQ(graph->undo_stack()->count(), steps + 1) << "only the framework's own step";

    graph->graphHooks().delete_nodes.builtin()({x}, true);
    EXPECT_TRUE(graph->all_nodes().empty()) << "a report naming no partner deletes nothing more";
}

TEST_F(CanvasSyncTest, CopiesLinkToTheirCopiedPartnerOrToNone)
{
    struct Case {
        const char* name;
        std::function<void(NodeGraph&, BaseNode* ifElse, BaseNode* end)> copy;
        QStringList expected;
    };
    const QStringList originals{"IfElse>1", "IfElseMerge>0"};
    // A copy may link only to another copy. With the originals at 0 and 1, the copied pair sits at
    // 2 and 3 and links within itself; a member copied alone loses its link and does not claim the
    // original's partner.
    const Case cases[] = {
        {"paste of both", [](NodeGraph& g, BaseNode* a, BaseNode* b) { g.copy_nodes({a, b}); g.paste_nodes(); },
         originals + QStringList{"IfElse>3", "IfElseMerge>2"}},
        {"paste of one", [](NodeGraph& g, BaseNode*, BaseNode* b) { g.copy_nodes({b}); g.paste_nodes(); },
         originals + QStringList{"IfElseMerge>-"}},
        {"duplicate of both", [](NodeGraph& g, BaseNode* a, BaseNode* b) { g.duplicate_nodes({a, b}); },
         originals + QStringList{"IfElse>3", "IfElseMerge>2"}},
        {"duplicate of one", [](NodeGraph& g, BaseNode* a, BaseNode*) { g.duplicate_nodes({a}); },
         originals + QStringList{"IfElse>-"}},
        {"duplicate command", [this](NodeGraph& g, BaseNode* a, BaseNode* b) {
             g.setSelection({a, b});
             window->runHotkeyFunction("duplicate_nodes");
         },
         originals + QStringList{"IfElse>3", "IfElseMerge>2"}},
    };
    for (const Case& c : cases) {
        graph->clear_session();
        BaseNode* ifElse = add(stdblocks::IfElseType);
        BaseNode* end = graph->all_nodes()[1];
        const int steps = graph->undo_stack()->count();
        c.copy(*graph, ifElse, end);
        EXPECT_EQ(pairs(), c.expected) << c.name;
        EXPECT_EQ(graph->undo_stack()->count(), steps + 1) << c.name << ": relinking is part of the step";
        graph->undo_stack()->undo();
        // Undo must restore the originals' links exactly, and redo must bring back the copies
        // already linked to each other.
        EXPECT_EQ(pairs(), originals) << c.name;
        graph->undo_stack()->redo();
        EXPECT_EQ(pairs(), c.expected) << c.name;
    }
}

TEST_F(CanvasSyncTest, ImportedPairsLinkToEachOtherAndLoadedLinksToNothingAreDropped)
{
    add(stdblocks::IfElseType);
    const QString file = saveTo("pair.json");
    // An import adds to the graph instead of replacing it. The file's ids are already taken here,
    // so the stored partner ids have to be translated to the new ones.
    graph->import_session(file);
    EXPECT_EQ(pairs(), (QStringList{"IfElse>1", "IfElseMerge>0", "IfElse>3", "IfElseMerge>2"}))
        << "the imported pair got new ids and follows them";

    graph->load_session(file);
    EXPECT_EQ(pairs(), (QStringList{"IfElse>1", "IfElseMerge>0"}));
    EXPECT_TRUE(graph->undo_stack()->isClean());

    // A member saved without its partner: its link would name whatever node later takes that id.
    graph->clear_session();
    add(stdblocks::IfElseMergeType)->set_property(stdblocks::PairedNodeProperty, "0x10000001");
    // The argument is evaluated first, so the file holds the lone end node with its link before
    // the load replaces the graph.
    graph->load_session(saveTo("lone.json"));
    EXPECT_EQ(pairs(), QStringList{"IfElseMerge>-"});
    EXPECT_TRUE(graph->undo_stack()->isClean()) << "dropping the link is no unsaved change";
}

// --- session resynchronisation --------------------------------------------------------------------

// A node offering every session hook; records each call and raises where told to.
class ProbeNode : public BaseNode,
                  public stdblocks::OutputResendable,
                  public stdblocks::SessionRestorable,
                  public stdblocks::IterableWarning {
public:
    // The list is held by reference and shared by all probes, so it must outlive every node of the
    // graph that writes to it.
    ProbeNode(const nodegraph::NodeType& type, QStringList& calls) : BaseNode(type), m_calls(calls) {}
    void updateOutputValue() override { record("output"); }
    void restoreFromSession() override { record("restore"); }
    void refreshIterableWarning() override { record("warning"); }
    bool fails = false;

private:
    void record(const char* what)
    {
        // Recorded before the throw, so a failing hook still shows up in the list of calls.
        m_calls << QStringLiteral("%1 %2").arg(QLatin1String(what), nodeType().className);
        if (fails)
            throw std::runtime_error("hook failed");
    }
    QStringList& m_calls;
};

TEST_F(CanvasSyncTest, ResyncRunsFourPassesInOrderAndOneFailingNodeStopsNothing)
{
    QStringList calls;
    const nodegraph::NodeType types[] = {
        {"dialog", "Browse", "DialogProbe"},           // a path dialog by its identifier
        {"dialog.custom", "Pick", "TypedProbe"},       // ... or by its type string
        {"test.values", "VAR", "VarProbe"},            // a variable by its display name
        {"test.sliders", "Int Slider", "SliderProbe"}, // anything else sends nothing
    };
    for (const auto& type : types) {
        // The factory keeps its own copy of the type, because the loop variable is a reference,
        // but writes to the one shared call list.
        graph->register_node(type, [type, &calls] { return std::make_unique<ProbeNode>(type, calls); });
        add(type.type());
    }
    // The failing node comes first in the graph and raises in each of its hooks, so an exception
    // that ended a pass would lose all the calls after it.
    static_cast<ProbeNode*>(graph->all_nodes()[0])->fails = true;

    plexora::ui::resyncNodesAfterSessionLoad(*graph);
    // The passes run over the whole graph one after another, so every output call comes before any
    // restore. The slider has no output entry but does take part in the other passes.
    EXPECT_EQ(calls, (QStringList{"output DialogProbe", "output TypedProbe", "output VarProbe",
                                  "restore DialogProbe", "restore TypedProbe", "restore VarProbe", "restore SliderProbe",
                                  "warning DialogProbe", "warning TypedProbe", "warning VarProbe",
                                  "warning SliderProbe"}));
}

TEST_F(CanvasSyncTest, ALoadedGraphIsResynchronised)
{
    BaseNode* var = add(stdblocks::VariableType);
    var->set_property("var_value", "41");
    auto* function = static_cast<plexora::callable::CallableBlock*>(add("numpy.functions.Add", {300, 0}));
    var->get_output("out")->connect_to(function->get_input("a"));
    // The variable has to send its value before the function runs; the function then has an input
    // and can reach a valid result.
    dynamic_cast<stdblocks::OutputResendable&>(*var).updateOutputValue();
    function->on_run_clicked();
    ASSERT_TRUE(function->isResultValid());
    auto* ifElse = static_cast<stdblocks::IfElse*>(add(stdblocks::IfElseType, {0, 300}));
    ifElse->onAddStatementClicked();
    const QString file = saveTo("graph.json");
    // Needed for the later check to mean anything: the file must contain the valid badge for the
    // stale one to be the work of the load.
    ASSERT_EQ(function->get_property("icon"), nodegraph::fromQString(plexora::badges::iconValid()))
        << "the session records the valid badge";
    // Loading replaces the nodes, so the pointers taken above must not be used afterwards. The ids
    // are kept in the file and find the new nodes.
    const QString varId = var->id(), functionId = function->id(), ifElseId = ifElse->id();

    graph->load_session(file);
    auto* loadedVar = graph->get_node_by_id(varId);
    auto* loadedFunction = dynamic_cast<plexora::callable::CallableBlock*>(graph->get_node_by_id(functionId));
    auto* loadedIf = dynamic_cast<stdblocks::IfElse*>(graph->get_node_by_id(ifElseId));
    ASSERT_TRUE(loadedVar && loadedFunction && loadedIf);

    // A result does not survive in the file. After the load the function has neither result nor
    // error, and its badge has to agree with that.
    EXPECT_FALSE(loadedFunction->isResultValid());
    EXPECT_FALSE(loadedFunction->isResultError());
    EXPECT_EQ(loadedFunction->get_property("icon"), nodegraph::fromQString(plexora::badges::iconStale()));
    EXPECT_FALSE(loadedFunction->view()->iconItem()->isVisible()) << "no raster picture beside the badge";
    // The recorded value is a Python object, so the interpreter lock must be held while it is
    // turned into text.
    py::gil_scoped_acquire gil;
    EXPECT_EQ(py::repr(plexora::callable::recordedValue(loadedVar, "out")).cast<std::string>(), "41")
        << "the variable sent its value again";
    // The statement added before saving is back: two statements now, with three branch ports
    // between them.
    EXPECT_EQ(loadedIf->statementCount(), 2);
    EXPECT_EQ(loadedIf->existingBranchPorts().size(), 3);
}

TEST_F(CanvasSyncTest, ALoadRegeneratesTheCodeOnlyWhileThePanelShows)
{
    add("numpy.functions.Add");
    const QString file = saveTo("one.json");
    const int hidden = window->codeViewGeneration();
    graph->load_session(file);
    EXPECT_EQ(window->codeViewGeneration(), hidden);
    window->onToggleCodeView(true);
    // Read after the panel was opened, so any regeneration caused by opening it is already counted
    // and only the session change can add one.
    const int shown = window->codeViewGeneration();
    window->onSessionChanged();
    EXPECT_EQ(window->codeViewGeneration(), shown + 1);
}

TEST_F(CanvasSyncTest, AnImportEndsTheUpstreamInfluenceShown)
{
    BaseNode* var = add(stdblocks::VariableType);
    BaseNode* function = add("numpy.functions.Add", {300, 0});
    var->get_output("out")->connect_to(function->get_input("a"));
    const QString file = saveTo("two.json");
    // The highlighted node stays in the graph during an import, so the highlight has to be ended
    // by the session change and not by a deletion.
    window->influence().highlight(function);
    ASSERT_TRUE(window->influence().originId().has_value());
    graph->import_session(file);
    EXPECT_FALSE(window->influence().originId().has_value());
    EXPECT_TRUE(window->influence().nodes().empty());
}

TEST_F(CanvasSyncTest, TheFitShowsEveryNodeWithAMarginOfAtLeast80Units)
{
    EXPECT_TRUE(plexora::ui::nodesFitRectangle(*graph).isNull()) << "nothing to show";
    BaseNode* first = add("numpy.functions.Add", {0, 0});
    const QRectF one = first->view()->sceneBoundingRect();
    EXPECT_EQ(plexora::ui::nodesFitRectangle(*graph), one.adjusted(-80, -80, 80, 80));

    // Subtracting the node's width puts its right edge 2000 units from the first node's left edge.
    // The assertion below confirms this before the margin is worked out from it.
    BaseNode* far = add("numpy.functions.Add", {2000 - one.width(), 0});
    const QRectF both = one.united(far->view()->sceneBoundingRect());
    ASSERT_DOUBLE_EQ(both.width(), 2000.0);
    // The sideways margin has grown to 160, which is 8 percent of 2000, while the height of one
    // node row is too small to lift the other margin above its floor of 80.
    EXPECT_EQ(plexora::ui::nodesFitRectangle(*graph), both.adjusted(-160, -80, 160, 80));
}

TEST_F(CanvasSyncTest, AfterALoadTheViewIsFittedOnceTheEventLoopTurns)
{
    window->resize(1000, 700);
    window->show();
    add("numpy.functions.Add", {5000, 4000});
    const QString file = saveTo("far.json");
    graph->viewer()->centerOn(0, 0);
    graph->load_session(file);
    const QRectF fit = plexora::ui::nodesFitRectangle(*graph);
    // The load itself must leave the view where it was, centred near the origin. The fit waits for
    // the event loop, so a test that skips pump would see the old view.
    EXPECT_FALSE(graph->viewer()->sceneRange().contains(fit.center())) << "nothing moves inside the load";
    pump(150);
    const QRectF shown = graph->viewer()->sceneRange();
    // The view scrolls by whole pixels, so its centre can only come close to that of the fit
    // rectangle.
    EXPECT_NEAR(shown.center().x(), fit.center().x(), 2.0);
    EXPECT_NEAR(shown.center().y(), fit.center().y(), 2.0);
    EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(fit)) << "the node shows with its margins";
}

TEST_F(CanvasSyncTest, AfterALoadOnlyConnectedCollapsedOptionalPortsShowAndStaySo)
{
    window->resize(1000, 700);
    window->show();
    BaseNode* var = add(stdblocks::VariableType);
    BaseNode* function = add("numpy.functions.Add", {300, 0});
    var->get_output("out")->connect_to(function->get_input("a"));
    const QString functionId = function->id();
    graph->load_session(saveTo("optional.json"));
    pump(200);

    auto* loaded = static_cast<plexora::callable::CallableBlock*>(graph->get_node_by_id(functionId));
    ASSERT_NE(loaded, nullptr);
    // The rule concerns collapsed parameters only, so the test first makes sure that the loaded
    // block is collapsed.
    ASSERT_FALSE(loaded->optionalParamsVisible());
    struct Case {
        const char* port;
        bool shown;
    };
    const auto check = [&](const char* when) {
        // The connected port "a" must stay visible, since hiding it would leave its connection
        // without an end. The unconnected "b" is hidden, and each label has to follow its port.
        for (const Case& c : {Case{"a", true}, Case{"b", false}}) {
            nodegraph::PortItem* port = loaded->get_input(c.port)->view();
            EXPECT_EQ(port->isVisible(), c.shown) << when << ": " << c.port;
            EXPECT_EQ(loaded->view()->labelOf(port)->isVisible(), c.shown) << when << ": " << c.port;
        }
    };
    check("after the load");

    // The fits' zoom change redraws the node, which shows every port label; the deferred pass
    // hides the collapsed ones again.
    window->onSessionChanged();
    // Puts the label into the state a redraw leaves behind, so that the second check proves the
    // deferred pass hid it again and does not merely find it untouched.
    loaded->view()->labelOf(loaded->get_input("b")->view())->setVisible(true);
    pump(200);
    check("after the fits");
}

// --- decoration and focus reset ------------------------------------------------------------------

TEST_F(CanvasSyncTest, NodesAreDecoratedOnceHoweverOftenAsked)
{
    BaseNode* node = add("numpy.functions.Add");
    QGraphicsItem* badge = plexora::docs::getNodeInfoIconItem(node->view());
    ASSERT_NE(badge, nullptr) << "created nodes carry the information badge";
    EXPECT_TRUE(node->view()->toolTip().isEmpty());
    // The number of child items is the measure here: a second decoration that added another badge
    // would raise it even if the first badge were still found.
    const auto children = node->view()->childItems().size();
    plexora::ui::decorateAllCanvasNodes(*graph);
    plexora::ui::decorateCanvasNode(node);
    // A null node must be accepted without effect.
    plexora::ui::decorateCanvasNode(nullptr);
    EXPECT_EQ(plexora::docs::getNodeInfoIconItem(node->view()), badge);
    EXPECT_EQ(node->view()->childItems().size(), children);
}

TEST_F(CanvasSyncTest, LosingTheFocusClearsModifiersAndOverlayOnceBeforeTheViewersOwnHandling)
{
    nodegraph::NodeViewer viewer;
    int previousRuns = 0;
    bool shiftSeenByPrevious = true;
    // Put in place before the reset is installed, so the reset has an earlier handler to call. It
    // records how often it ran and what the Shift state was at that moment.
    viewer.focusOutHook().replace([&](nodegraph::NodeViewer& v, QFocusEvent*) {
        ++previousRuns;
        shiftSeenByPrevious = v.SHIFT_state;
    });
    plexora::ui::installViewerModifierResetOnFocusOut(&viewer);
    // The second call finds the mark of the first and must not wrap the handler again.
    plexora::ui::installViewerModifierResetOnFocusOut(&viewer);
    EXPECT_TRUE(viewer.focusOutHook().hasMark(plexora::ui::kModifierResetMark));
    EXPECT_TRUE(graph->viewer()->focusOutHook().hasMark(plexora::ui::kModifierResetMark)) << "the window's own viewer";

    viewer.SHIFT_state = viewer.CTRL_state = viewer.ALT_state = true;
    viewer.cursorText()->setPlainText("Shift");
    viewer.cursorText()->setVisible(true);
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(&viewer, &focusOut);

    EXPECT_EQ(previousRuns, 1);
    // The variable started out true, so false proves two things: the earlier handler ran, and the
    // modifiers had been cleared before it did.
    EXPECT_FALSE(shiftSeenByPrevious);
    EXPECT_FALSE(viewer.SHIFT_state || viewer.CTRL_state || viewer.ALT_state);
    EXPECT_TRUE(viewer.cursorText()->toPlainText().isEmpty());
    EXPECT_FALSE(viewer.cursorText()->isVisible());
}

} // namespace
} // namespace window_test
