// The properties panel: information text, nodes without an icon, Info-tab highlighters, and an
// edit typed into the panel acting as one typed into the node.

#include "window_fixture.hpp"

#include "host/docstring_highlighter.hpp"
#include "ui/canvas_window/host_highlighter.hpp"
#include "ui/canvas_window/safe_properties_bin.hpp"

#include "core/stdblocks/unpack_node.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/properties_bin/node_prop_editor_widget.hpp"
#include "nodegraph/widgets/properties_bin/property_widgets.hpp"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QUndoStack>
#include <QTableWidget>
#include <QTextEdit>

#include <stdexcept>

namespace window_test {
namespace {

// The host's own highlighter, as its factory capsule makes one (the test links the host).
QObject* makeHighlighter(QTextDocument* document, const char* theme)
{
    // The document becomes the highlighter's parent, so it deletes the highlighter and the tests
    // can find it among the document's children.
    return new orvane::DocstringHighlighter(document, QString::fromUtf8(theme));
}

// A bin whose framework step fails as it does for a node type without an icon.
class IconlessBin : public plexora::ui::SafePropertiesBinWidget {
public:
    using SafePropertiesBinWidget::SafePropertiesBinWidget;
    // The bin decides by this text whether to skip the node or pass the error on, so a test can
    // change it between calls.
    std::string failure = "'BackdropNode' object has no attribute 'icon'";

protected:
    void showNodeEditor(nodegraph::BaseNode*) override { throw std::runtime_error(failure); }
};

// Each test gets a fresh window with one Add node, and a highlighter factory that is shared by the
// whole process, which is why TearDown has to clear it.
class PropertiesTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Set before the window is made, so that no panel is built without the factory.
        plexora::ui::testing::setDocstringHighlighterFactory(&makeHighlighter);
        window = makeWindow();
        addClasses(*window, {nodeClass("numpy.functions", "add", "Add")});
        node = window->graph()->create_node("numpy.functions.Add");
    }
    void TearDown() override
    {
        // The window goes first, while the factory and the base fixture it was made under are
        // still in place.
        window.reset();
        plexora::ui::testing::setDocstringHighlighterFactory(nullptr);
        WindowTest::TearDown();
    }
    // Looks only at the first row of the panel's list, so the node under test has to be the one
    // shown there. Gives null when that cell holds no editor or the editor has no Info tab.
    QTextEdit* infoEdit()
    {
        auto* editor = qobject_cast<nodegraph::NodePropEditorWidget*>(window->propertiesBin()->propList()->cellWidget(0, 0));
        for (int i = 0; editor && i < editor->tabWidget()->count(); ++i)
            if (editor->tabWidget()->tabText(i) == "Info")
                return editor->tabWidget()->widget(i)->findChild<QTextEdit*>();
        return nullptr;
    }
    std::unique_ptr<Plexora> window;
    // Comes from the window's graph and is not deleted here; it must not be used once the window
    // is reset.
    nodegraph::BaseNode* node = nullptr;
};

TEST_F(PropertiesTest, EachInfoTextEditGetsOneHighlighterThatFollowsTheTheme)
{
    plexora::ui::SafePropertiesBinWidget* bin = window->propertiesBin();
    bin->add_node(node);
    ASSERT_NE(infoEdit(), nullptr);
    ASSERT_EQ(bin->infoHighlighterKeys().size(), 1u);
    EXPECT_TRUE(bin->infoHighlighterKeys().front().startsWith(node->id() + "_"));
    // Adding a node that is already shown must not stack a second highlighter on its text, hence
    // the count over the document's children below.
    bin->add_node(node);
    int highlighters = 0;
    for (QObject* child : infoEdit()->document()->children())
        highlighters += plexora::ui::isDocstringHighlighter(child) ? 1 : 0;
    EXPECT_EQ(highlighters, 1);
    bin->set_theme("light");
    // Looked up again after the theme change rather than kept from before, so the check holds
    // whether the highlighter is updated or replaced.
    auto* highlighter = infoEdit()->document()->findChild<orvane::DocstringHighlighter*>();
    ASSERT_NE(highlighter, nullptr);
    EXPECT_EQ(highlighter->theme(), "light");
    // Without an argument the bin returns to dark.
    bin->set_theme();
    EXPECT_EQ(bin->currentTheme(), "dark");
}

TEST_F(PropertiesTest, AnEmptyInfoIsFilledAndOtherTextKept)
{
    plexora::ui::SafePropertiesBinWidget* bin = window->propertiesBin();
    bin->setInfoTextSource([](const nodegraph::BaseNode& shown) { return "About " + shown.NODE_NAME(); });
    // Blanks and line breaks alone count as no information, so the source's text replaces them.
    node->model().set_property("info", nodegraph::fromQString(" \n "));
    bin->ensureNodeInfo(node);
    EXPECT_EQ(node->info(), "About add");
    node->model().set_property("info", nodegraph::fromQString("mine"));
    bin->ensureNodeInfo(node);
    EXPECT_EQ(node->info(), "mine");
}

TEST_F(PropertiesTest, ANodeWithoutIconIsSkippedWithAWarning)
{
    // A second bin on the same graph, local to the test so that it is gone before TearDown
    // destroys the window.
    IconlessBin bin(*window->graph());
    EXPECT_NO_THROW(bin.add_node(node));
    EXPECT_TRUE(logged("WARNING", "Node add doesn't have icon() method, skipping icon display"));
    EXPECT_TRUE(bin.infoHighlighterKeys().empty());
    // Same wording with another attribute: only the missing icon is forgiven, and any other
    // failure has to reach the caller.
    bin.failure = "'BackdropNode' object has no attribute 'colour'";
    EXPECT_THROW(bin.add_node(node), std::runtime_error);
}

TEST_F(PropertiesTest, WithoutTheHostHighlighterTheInfoTabStaysPlain)
{
    // Takes back what SetUp installed, to stand for a host that offers no highlighter.
    plexora::ui::testing::setDocstringHighlighterFactory(nullptr);
    window->propertiesBin()->add_node(node);
    EXPECT_TRUE(window->propertiesBin()->infoHighlighterKeys().empty());
    EXPECT_TRUE(logged("DEBUG", "DocstringHighlighter not available, skipping Info tab enhancement"));
}

// The value travels from the panel's line edit to the VAR node, its own widget and over the pipe
// to Unpack, whose outputs are then read; undo and redo must carry all of these along.
TEST_F(PropertiesTest, AVariableTypedIntoThePanelReachesTheNodeDownstreamAndUndoesAsOneEdit)
{
    nodegraph::NodeGraph* graph = window->graph();
    nodegraph::BaseNode* var = graph->create_node("basic.variable.VAR");
    auto* unpack = dynamic_cast<plexora::stdblocks::Unpack*>(graph->create_node("basic.unpack.Unpack"));
    ASSERT_NE(unpack, nullptr);
    var->get_output("out")->connect_to(unpack->get_input("in"));
    window->propertiesBin()->add_node(var);
    nodegraph::NodePropEditorWidget* editor = window->propertiesBin()->prop_widget(var->id());
    ASSERT_NE(editor, nullptr);
    nodegraph::PropertyWidget* field = editor->get_widget("var_value");
    auto* edit = field ? field->findChild<QLineEdit*>() : nullptr;
    ASSERT_NE(edit, nullptr);
    // Reads Unpack's current output, with None for a port that has no value. It handles Python
    // objects, so it may only be called while the lock is held, outside the released blocks below.
    auto element = [&](const char* port) -> py::object {
        const py::dict values = unpack->outputValues();
        return values.contains(port) ? py::object(values[port]) : py::object(py::none());
    };
    // Counted after the nodes are made and connected, so that only the typed edit can add to it.
    const int steps = graph->undo_stack()->count();
    {
        // Typed as a user types: Qt delivers the keys without the Python lock.
        py::gil_scoped_release released;
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, "[4, 5, 6]");
        // Return finishes the edit. The nine characters typed before it must not become undo steps
        // of their own.
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Ports count from zero: out_0 holds 4, out_1 holds 5 and out_2 holds 6.
    EXPECT_EQ(py::repr(element("out_1")).cast<std::string>(), "5");
    EXPECT_EQ(var->get_widget("var_value")->get_value().toString(), "[4, 5, 6]");
    EXPECT_EQ(graph->undo_stack()->count(), steps + 1);
    {
        // Undo runs without the lock, as it would from a key press; the lock is back at the
        // closing brace, before the outputs are read.
        py::gil_scoped_release released;
        graph->undo_stack()->undo();
    }
    EXPECT_TRUE(element("out_1").is_none());
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(var->get_widget("var_value")->get_value().toString(), "");
    {
        py::gil_scoped_release released;
        graph->undo_stack()->redo();
    }
    // The last element this time, which shows that redo restored the whole list.
    EXPECT_EQ(py::repr(element("out_2")).cast<std::string>(), "6");
    EXPECT_EQ(edit->text(), "[4, 5, 6]");
}

} // namespace
} // namespace window_test
