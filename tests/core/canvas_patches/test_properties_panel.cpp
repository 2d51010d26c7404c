// The node property editor after the adjustments: tab order, the Info tab, hidden empty tabs,
// the grid rows, and the port groups.

#include "canvas_fixture.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/widgets/properties_bin/node_prop_editor_widget.hpp"
#include "nodegraph/widgets/properties_bin/port_connections_container.hpp"
#include "nodegraph/widgets/properties_bin/properties_container.hpp"
#include "nodegraph/widgets/properties_bin/property_widgets.hpp"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>

namespace canvastest {
namespace {

using namespace nodegraph;

// Gives a node a chosen set of properties, builds a property editor on it and inspects the
// finished tabs, tooltips and grid cells. The editor is constructed last in each of these tests,
// because it takes its tabs from the node as it is built. Titles are read through one helper that
// also lists hidden tabs, so visibility is checked separately by index. The port group test needs
// no node and calls the hook that builds the group.
QStringList tabTexts(const NodePropEditorWidget& editor)
{
    QStringList texts;
    for (int i = 0; i < editor.tabWidget()->count(); ++i)
        texts.append(editor.tabWidget()->tabText(i));
    return texts;
}

class PropertiesPanel : public GraphTest {};

TEST_F(PropertiesPanel, OwnTabsSortedThenNodeInfoPorts)
{
    BaseNode* node = make(TwoInNode::nodeType(), QStringLiteral("n"));
    // The tabs are created as beta, Alpha, Gamma, so the sorted order checked below cannot come
    // from the order of creation.
    node->create_property(QStringLiteral("zeta"), "z", NodePropWidgetEnum::QLINE_EDIT, {}, QStringLiteral("beta"));
    node->create_property(QStringLiteral("alpha_value"), 5, NodePropWidgetEnum::QSPIN_BOX, QStringLiteral("How much"),
                          QStringLiteral("Alpha"), {}, {0, 100});
    node->create_property(QStringLiteral("hidden"), 1, NodePropWidgetEnum::HIDDEN, {}, QStringLiteral("Gamma"));
    node->set_info(QStringLiteral("About this node"));
    NodePropEditorWidget editor(*node);
    // The sort is case-sensitive: capitals come before small letters, which puts "beta" after
    // "Gamma". The fixed tabs follow the node's own and take no part in the sort.
    EXPECT_EQ(tabTexts(editor), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma"), QStringLiteral("beta"),
                                             QStringLiteral("Node"), QStringLiteral("Info"), QStringLiteral("Ports")}));
    EXPECT_EQ(editor.tabWidget()->currentIndex(), 0);
    // Index 1 is "Gamma", whose single property is HIDDEN. The tab keeps its place in the list, so
    // the indexes after it do not shift.
    EXPECT_FALSE(editor.tabWidget()->isTabVisible(1)) << "a tab of hidden properties is hidden";
    EXPECT_TRUE(editor.tabWidget()->isTabVisible(5));

    PropertyWidget* amount = editor.tabWindow(QStringLiteral("Alpha"))->get_widget(QStringLiteral("alpha_value"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->toolTip(), QStringLiteral("alpha_value\nHow much"));

    PropertiesContainer* info = editor.tabWindow(QStringLiteral("Info"));
    // Has to hold before first() is called below, which needs a list that is not empty.
    ASSERT_EQ(info->get_all_widgets().size(), 1);
    EXPECT_EQ(info->get_all_widgets().first().first, QString()) << "recorded under the empty name";
    PropertyWidget* text = info->get_all_widgets().first().second;
    EXPECT_EQ(text->get_name(), QStringLiteral("info"));
    // The tooltip is the recorded name, a line break and the description. With the empty name it
    // therefore starts with the line break, although get_name() still gives "info".
    EXPECT_EQ(text->toolTip(), QStringLiteral("\nNode information and description"));
    EXPECT_EQ(text->get_value().toString(), QStringLiteral("About this node"));
    EXPECT_EQ(info->grid()->itemAtPosition(0, 0), nullptr) << "no label";

    PropertiesContainer* nodeTab = editor.tabWindow(QStringLiteral("Node"));
    ASSERT_EQ(nodeTab->get_all_widgets().size(), 5);
    EXPECT_EQ(nodeTab->get_widget(QStringLiteral("disabled"))->toolTip(),
              QStringLiteral("disabled\nDisable/Enable node state."));
    // Properties are placed two rows apart: the first in row 0, the second in row 2, the third in
    // row 4. Column 1 is the one checked for their widgets.
    EXPECT_NE(nodeTab->grid()->itemAtPosition(2, 1), nullptr) << "second property in row 2";
    EXPECT_NE(nodeTab->grid()->itemAtPosition(4, 1), nullptr) << "third in row 4";
}

TEST_F(PropertiesPanel, ANodeWithoutPortsShowsNodeAndHidesAnEmptyInfo)
{
    BaseNode* node = make(BareNode::nodeType(), QStringLiteral("n"));
    // Without this property the Info tab has nothing to show. It is still created and listed, just
    // not visible.
    node->model().remove_property(QStringLiteral("info"));
    NodePropEditorWidget editor(*node);
    EXPECT_EQ(tabTexts(editor), (QStringList{QStringLiteral("Node"), QStringLiteral("Info")}));
    EXPECT_FALSE(editor.tabWidget()->isTabVisible(1));
    EXPECT_EQ(editor.tabWidget()->currentIndex(), 0);
}

TEST_F(PropertiesPanel, AReaderFailureFallsBackOnACleanEditor)
{
    BaseNode* node = make(BareNode::nodeType(), QStringLiteral("n"));
    // 999 is passed as a plain number in place of a NodePropWidgetEnum value, and building the
    // tabs fails on it.
    node->create_property(QStringLiteral("odd"), 1, 999, {}, QStringLiteral("Mine"));
    // Must exist before the editor, because the failure is logged while the editor is being
    // constructed.
    LogCapture log;
    NodePropEditorWidget editor(*node);
    ASSERT_EQ(log.messages("DEBUG").size(), 1u);
    // rfind with position 0 tests for a prefix. The error text that follows it is left unchecked.
    EXPECT_EQ(log.messages("DEBUG")[0].rfind("Fork-style properties Info tab patch failed, using upstream: ", 0), 0u);
    // A tab left over from the failed attempt would make this 2, since the fallback adds its own
    // "Node" tab.
    EXPECT_EQ(tabTexts(editor).count(QStringLiteral("Node")), 1) << "no tab from the failed attempt";
}

TEST(PortGroups, CentredTitleAndStretchingConnections)
{
    auto [box, tree] = PortConnectionsContainer::hooks().buildTreeGroup(QStringLiteral("Input Ports"));
    // The hook hands back a bare pointer, so the test takes ownership at once. The box is then
    // freed even if an assertion below ends the test early.
    std::unique_ptr<QGroupBox> owner(box);
    EXPECT_EQ(box->maximumHeight(), 200);
    EXPECT_TRUE(box->isCheckable());
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->styleSheet(), QStringLiteral("QGroupBox {\n    margin-top: 18px;\n}\nQGroupBox::title {\n"
                                                "    subcontrol-origin: margin;\n    subcontrol-position: top center;\n"
                                                "    padding: 0px 18px;\n}\n"));
    ASSERT_EQ(tree->columnCount(), 4);
    EXPECT_EQ(tree->headerItem()->text(2), QStringLiteral("Connections"));
    EXPECT_EQ(tree->headerItem()->text(3), QString());
    EXPECT_FALSE(tree->header()->stretchLastSection());
    // The spare width goes to "Connections" in column 2. If the last section stretched, the
    // untitled column 3 would take it instead.
    EXPECT_EQ(tree->header()->sectionResizeMode(2), QHeaderView::Stretch);
}

} // namespace
} // namespace canvastest
