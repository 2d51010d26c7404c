// The properties panel: one editor per node with its tabs, edits reaching the node as undoable
// changes, and model changes shown in the editor.

#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QUndoStack>

#include "nodegraph/widgets/properties_bin/node_prop_editor_widget.hpp"
#include "nodegraph/widgets/properties_bin/port_connections_container.hpp"
#include "nodegraph/widgets/properties_bin/properties_bin_widget.hpp"
#include "nodegraph/widgets/properties_bin/properties_container.hpp"
#include "nodegraph/widgets/properties_bin/property_widgets.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

/// Custom properties on two tabs of its own, one hidden property, no ports.
class SettingsNode : public BaseNode {
public:
    static NodeType nodeType() { return {QStringLiteral("test.view"), QStringLiteral("Settings"), QStringLiteral("SettingsNode")}; }
    SettingsNode()
        : BaseNode(nodeType())
    {
        create_property(QStringLiteral("threshold"), 3, NodePropWidgetEnum::QSPIN_BOX, QStringLiteral("Cut-off"),
                        QStringLiteral("Tuning"), {}, {0.0, 10.0});
        create_property(QStringLiteral("label_text"), "hi", NodePropWidgetEnum::QLINE_EDIT, {}, QStringLiteral("Display"));
        // The only property on its tab, so the tab would have nothing to show.
        create_property(QStringLiteral("secret"), "x", NodePropWidgetEnum::HIDDEN, {}, QStringLiteral("Hidden"));
    }
};

QStringList visibleTabs(const QTabWidget* tabs)
{
    // Keeps tab order and skips tabs that exist but are hidden, so a list without a name means
    // that the tab is not shown, not that it is absent.
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->isTabVisible(i)) {
            names.append(tabs->tabText(i));
        }
    }
    return names;
}

class BinTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Needs the graph from the base set-up, and has to come before a test makes a SettingsNode
        // by its type.
        graph->register_node<SettingsNode>();
    }
};

TEST_F(BinTest, TheEditorShowsPropertyTabsThenNodeThenPorts)
{
    BaseNode* settings = make(SettingsNode::nodeType(), QStringLiteral("settings"), {0, 0});
    NodePropEditorWidget editor(*settings);
    // Property tabs follow the order in which the properties were created, ahead of Node. This
    // node has no ports, so no Ports tab is shown.
    EXPECT_EQ(visibleTabs(editor.tabWidget()), (QStringList{"Tuning", "Display", "Node"}));
    EXPECT_EQ(editor.get_widget(QStringLiteral("secret")), nullptr) << "a hidden property gets no widget";
    EXPECT_EQ(editor.tabWindow(QStringLiteral("Hidden")), nullptr) << "nor a tab of its own";
    EXPECT_EQ(editor.typeLabel()->text(), SettingsNode::nodeType().type());
    EXPECT_EQ(editor.get_widget(QStringLiteral("threshold"))->get_value(), QVariant(3));
    EXPECT_EQ(editor.tabWidget()->currentIndex(), 0);

    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {300, 0});
    NodePropEditorWidget withPorts(*sink);
    // The reverse case: ports but no property tabs of its own.
    EXPECT_EQ(visibleTabs(withPorts.tabWidget()), (QStringList{"Node", "Ports"}));
}

TEST_F(BinTest, EditsReachTheNodeAsUndoableChanges)
{
    BaseNode* settings = make(SettingsNode::nodeType(), QStringLiteral("settings"), {0, 0});
    PropertiesBinWidget bin(*graph);
    bin.add_node(settings);
    NodePropEditorWidget* editor = bin.prop_widget(settings->id());
    ASSERT_NE(editor, nullptr);
    // Making the node may have left steps on the stack, so the edit is counted from here rather
    // than from zero.
    const int steps = graph->undo_stack()->count();

    // Sets the real spin box inside the editor, so the change travels the same way as a user's:
    // from the control to the property widget, then to the node through the undo stack.
    editor->get_widget(QStringLiteral("threshold"))->findChild<QSpinBox*>()->setValue(7);
    EXPECT_EQ(settings->get_property(QStringLiteral("threshold")), PropertyValue(7));
    EXPECT_EQ(graph->undo_stack()->count(), steps + 1);

    graph->undo_stack()->undo();
    EXPECT_EQ(settings->get_property(QStringLiteral("threshold")), PropertyValue(3));
    // The undo changes the node and not the editor, so this checks the way back from the model to
    // the panel.
    EXPECT_EQ(editor->get_widget(QStringLiteral("threshold"))->get_value(), QVariant(3))
        << "the undone value is shown";
}

TEST_F(BinTest, DoubleClickedNodesAreAddedOnTopAndDeletedOnesLeave)
{
    BaseNode* a = make(SinkNode::nodeType(), QStringLiteral("a"), {0, 0});
    BaseNode* b = make(SinkNode::nodeType(), QStringLiteral("b"), {300, 0});
    PropertiesBinWidget bin(*graph);
    graph->node_double_clicked.send(a);
    graph->node_double_clicked.send(b);
    // The rows go from a, to b and a, to a and b: sending a again brings its editor to the top
    // instead of adding a third row.
    graph->node_double_clicked.send(a);
    ASSERT_EQ(bin.propList()->rowCount(), 2) << "one editor per node";
    EXPECT_EQ(qobject_cast<NodePropEditorWidget*>(bin.propList()->cellWidget(0, 0))->nodeId(), a->id());

    // The bin has to notice the deletion by itself; no call here tells it to drop the editor.
    graph->delete_node(a);
    EXPECT_EQ(bin.propList()->rowCount(), 1);
    EXPECT_EQ(bin.prop_widget(a->id()), nullptr);
}

TEST_F(BinTest, AReplacedReaderCanDelegateToTheFrameworksReader)
{
    BaseNode* sink = make(SinkNode::nodeType(), QStringLiteral("sink"), {0, 0});
    // A reference, because the replacement has to go into the slot shared by all editors and not
    // into a copy.
    auto& slot = NodePropEditorWidget::hooks().readNode;
    auto previous = slot.current();
    // The earlier reader is captured by value before the swap. Asking the slot for its current
    // reader inside the lambda would return this same lambda and recurse without end.
    slot.replace([previous](NodePropEditorWidget& editor, BaseNode& node) {
        // Added before delegating, so it comes ahead of the tabs the earlier reader creates and
        // ends up at index 0.
        editor.add_tab(QStringLiteral("Extra"));
        return previous(editor, node);
    });
    NodePropEditorWidget editor(*sink);
    // The reader has already run in the editor's constructor, so the default can return at once.
    // Left in place, the replacement would also affect editors made by later tests.
    slot.restoreDefault();
    EXPECT_EQ(editor.tabWidget()->tabText(0), QStringLiteral("Extra"));
    EXPECT_NE(editor.tabWindow(QStringLiteral("Node")), nullptr);
    // Found only if the earlier reader ran in full, down to the port connections.
    EXPECT_NE(editor.findChild<PortConnectionsContainer*>(), nullptr);
}

} // namespace
} // namespace nodegraph::viewtest
