// An input refits its text after each edit, through the face or the widget. An input typed into
// with Qt's key events (QTest), on a node of each kind with single-line inputs, fits its text as a node built
// with that text does, so a session saved, loaded and saved again is unchanged.

#include "node_fit_fixture.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

namespace window_test {
namespace {

using nodegraph::BaseNode;
using nodegraph::NodeItem;

TEST_F(NodeFitTest, AnInputRefitsItsTextAfterEachEditAndShowsItWholeAfterASaveAndLoad)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    const QString threshold = kinds().filter(QStringLiteral("threshold")).value(0);
    BaseNode* var = graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(0, 0));
    BaseNode* function = graph->create_node(threshold, {}, false, QPointF(0, 300));
    pump();
    const double varWidth = var->view()->width();

    // Through the face (as a script or the Properties panel sets it).
    var->set_property(QStringLiteral("var_value"), std::string("a value much longer than the field had room for"));
    function->set_property(QStringLiteral("thresh"), std::string("127.00000000000001 + 0.5 * 3"));
    pump();
    EXPECT_GT(var->view()->width(), varWidth) << "the node grows with its input";
    for (BaseNode* node : {var, function}) {
        const QStringList faults = layoutFaults(*node->view());
        EXPECT_TRUE(faults.isEmpty()) << node->type_().toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
    }

    // Through the widget: typed, shorter.
    const double grown = var->view()->width();
    QLineEdit* edit = makeLineEditOf(var, QStringLiteral("var_value"));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("a typed value, shorter than that"));
    QTest::keyClick(edit, Qt::Key_Return);
    pump();
    EXPECT_EQ(var->get_property(QStringLiteral("var_value")), nodegraph::PropertyValue("a typed value, shorter than that"));
    EXPECT_LT(var->view()->width(), grown);
    EXPECT_TRUE(layoutFaults(*var->view()).isEmpty()) << layoutFaults(*var->view()).join(QStringLiteral("\n")).toStdString();
    var->set_property(QStringLiteral("var_value"), std::string("1"));
    pump();
    EXPECT_EQ(var->view()->width(), varWidth) << "and shrinks back to the size it was built at";

    var->set_property(QStringLiteral("var_value"), std::string("(10, 20, 30, 40, 50, 60, 70, 80, 90)"));
    pump();
    const QString varId = var->id();
    const QString functionId = function->id();
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.json"));
    graph->save_session(first);
    graph->load_session(first);
    pump();
    graph->viewer()->resetTransform();
    graph->viewer()->centerOn(0, 0);
    pump();
    for (BaseNode* node : graph->all_nodes()) {
        const QStringList faults = layoutFaults(*node->view());
        EXPECT_TRUE(faults.isEmpty()) << "loaded " << node->type_().toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
    }
    EXPECT_EQ(makeLineEditOf(graph->get_node_by_id(varId), QStringLiteral("var_value"))->text(),
              QStringLiteral("(10, 20, 30, 40, 50, 60, 70, 80, 90)"));
    EXPECT_EQ(makeLineEditOf(graph->get_node_by_id(functionId), QStringLiteral("thresh"))->text(),
              QStringLiteral("127.00000000000001 + 0.5 * 3"));
}

/// The nodes of a saved session by id.
QJsonObject savedNodes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("nodes")).toObject();
}

/// What differs between two saved sessions, node by node and key by key.
QStringList sessionChanges(const QString& before, const QString& after)
{
    const QJsonObject a = savedNodes(before);
    const QJsonObject b = savedNodes(after);
    QStringList changes;
    if (a.isEmpty())
        changes << QStringLiteral("nothing saved");
    if (a.keys() != b.keys())
        changes << QStringLiteral("node ids differ");
    for (const QString& id : a.keys()) {
        const QJsonObject x = a.value(id).toObject();
        const QJsonObject y = b.value(id).toObject();
        for (const QString& key : x.keys()) {
            if (x.value(key) != y.value(key))
                changes << QStringLiteral("%1 %2: %3 -> %4").arg(x.value(QStringLiteral("name")).toString(), key,
                                                                 QString::fromUtf8(QJsonDocument(QJsonObject{{key, x.value(key)}}).toJson(QJsonDocument::Compact)),
                                                                 QString::fromUtf8(QJsonDocument(QJsonObject{{key, y.value(key)}}).toJson(QJsonDocument::Compact)));
        }
    }
    return changes;
}

/// A node kind with single-line inputs, the input a user edits and the texts typed into it: one
/// longer than its first text, then, on the loaded node, a short one.
struct InputCase {
    QString type; ///< a type string, or a part of a function node's type
    QString input; ///< the widget's name; for a Kwargs node its first row (added by its button)
    QString longText;
    QString shortText;
    /// Whether the input is as wide as its text (a Kwargs row keeps its width whatever it holds).
    bool fitsText = true;
};

const std::vector<InputCase>& inputCases()
{
    static const std::vector<InputCase> cases{
        {QStringLiteral("basic.variable.VAR"), QStringLiteral("var_value"), QStringLiteral("(10, 20, 30, 40, 50, 60, 70, 80, 90)"), QStringLiteral("1")},
        {QStringLiteral("basic.unpack.Unpack"), QStringLiteral("indices"), QStringLiteral("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"), QStringLiteral("0")},
        {QStringLiteral("dialog.OpenFileDialog"), QStringLiteral("selected_path"), QStringLiteral("/home/user/pictures/holiday/beach.png"), QStringLiteral("/a")},
        {QStringLiteral("dialog.SaveFileDialog"), QStringLiteral("filter"), QStringLiteral("Images (*.png *.jpg *.tif *.bmp)"), QStringLiteral("*")},
        {QStringLiteral("basic.forloop.ForLoop"), QStringLiteral("input_end"), QStringLiteral("len(values) * 100000000000 + 3"), QStringLiteral("5")},
        {QStringLiteral("basic.ifelse.IfElse"), QStringLiteral("statement_1"), QStringLiteral("x > 0 and len(values) > 10"), QStringLiteral("y")},
        {QStringLiteral("basic.workspace.SaveToWorkspace"), QStringLiteral("name_input"), QStringLiteral("my_thresholded_result_image_of_the_beach"), QStringLiteral("r")},
        {QStringLiteral("threshold"), QStringLiteral("thresh"), QStringLiteral("127.00000000000001 + 0.5 * 3"), QStringLiteral("9")},
        {QStringLiteral("imread"), QStringLiteral("filename"), QStringLiteral("/home/user/pictures/holiday/beach.png"), QStringLiteral("a.png")},
        {QStringLiteral("basic.kwargs.Kwargs"), QStringLiteral("arg_1"), QStringLiteral("[100, 200, 300, 400]"), QStringLiteral("2"), false},
    };
    return cases;
}

/// The input a user types into: the only line edit of the widget, or a Kwargs row's value; made
/// if it is not.
QLineEdit* typedInput(BaseNode* node, const QString& widget)
{
    nodegraph::NodeBaseWidget* found = node ? node->view()->get_widget(widget) : nullptr;
    if (!found)
        return nullptr;
    found->make();
    for (QLineEdit* edit : found->groupBox()->findChildren<QLineEdit*>())
        if (edit->placeholderText() != QLatin1String("key"))
            return edit;
    return nullptr;
}

class InputRefitTest : public NodeFitTest {
protected:
    /// Shows `node` at full size in the middle of the canvas.
    void showNode(BaseNode* node)
    {
        nodegraph::NodeViewer* viewer = window->graph()->viewer();
        viewer->resetTransform();
        viewer->centerOn(node->view());
        // A paint queues the switch back to the full drawing, the switch shows the widgets, and
        // a later paint embeds them.
        NodeItem* item = node->view();
        const bool shown = waitFor([item] {
            if (item->proxyMode())
                return false;
            for (const auto& [name, widget] : item->widgets())
                if (widget->isVisible() && !widget->isEmbedded())
                    return false;
            return true;
        });
        EXPECT_TRUE(shown) << "the node is drawn in full";
        pump();
    }

    /// Types `text` into an input as a user does: a click into it on the canvas, its text
    /// selected with the keyboard and typed over, then Enter.
    void typeInto(BaseNode* node, const QString& widget, const QString& text)
    {
        showNode(node);
        QLineEdit* edit = typedInput(node, widget);
        ASSERT_NE(edit, nullptr) << widget.toStdString();
        nodegraph::NodeBaseWidget* proxy = node->view()->get_widget(widget);
        ASSERT_TRUE(proxy->isEmbedded());
        nodegraph::NodeViewer* viewer = window->graph()->viewer();
        const QPointF inFrame = edit->mapTo(proxy->widget(), edit->rect().center());
        const QPoint at = viewer->mapFromScene(proxy->mapToScene(inFrame));
        // Keys go to the active window.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(waitFor([edit] { return edit->hasFocus(); }, 1000)) << "the click puts the cursor into " << widget.toStdString();
        QTest::keyClick(viewer->viewport(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(viewer->viewport(), text);
        QTest::keyClick(viewer->viewport(), Qt::Key_Return);
        pump();
        EXPECT_EQ(edit->text(), text);
    }

    /// Saves the session, loads it and saves it again; what changed between the two saves.
    QStringList saveLoadSave(const QString& name)
    {
        const QString first = dir.filePath(name + QStringLiteral("_1.json"));
        const QString second = dir.filePath(name + QStringLiteral("_2.json"));
        window->graph()->save_session(first);
        window->graph()->load_session(first);
        pump();
        window->graph()->save_session(second);
        return sessionChanges(first, second);
    }

    QString typeOf(const InputCase& row) const
    {
        return row.type.contains(QLatin1Char('.')) ? row.type : kinds().filter(row.type).value(0);
    }

    /// A node of the case's kind, with its first Kwargs row when it has rows.
    BaseNode* makeNode(const InputCase& row, QPointF at)
    {
        BaseNode* node = window->graph()->create_node(typeOf(row), {}, false, at);
        pump();
        if (node && !node->view()->get_widget(row.input)) {
            if (nodegraph::NodeBaseWidget* add = node->view()->get_widget(QStringLiteral("add_entry")))
                qobject_cast<QPushButton*>(add->make())->click();
            pump();
        }
        return node;
    }

    QTemporaryDir dir;
};

TEST_F(InputRefitTest, AnInputTypedIntoFitsAsAFreshNodeDoesSoASessionSavedLoadedAndSavedAgainIsUnchanged)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    for (const InputCase& row : inputCases()) {
        SCOPED_TRACE(row.type.toStdString());
        BaseNode* edited = makeNode(row, QPointF(0, 0));
        ASSERT_NE(edited, nullptr);
        ASSERT_NE(typedInput(edited, row.input), nullptr) << row.input.toStdString();
        // Untouched, beside it: loaded, it must keep its size too.
        makeNode(row, QPointF(0, 400));
        // Outside the view: its inputs may still wait for their embedding when it is set.
        BaseNode* unseen = makeNode(row, QPointF(3000, 0));
        ASSERT_NE(unseen, nullptr);
        const QString id = edited->id();

        typeInto(edited, row.input, row.longText);
        // What was typed reached the node (a Kwargs row holds its key and value).
        const nodegraph::PropertyValue stored = edited->get_property(row.input);
        ASSERT_TRUE(stored.is_string());
        EXPECT_TRUE(QString::fromStdString(stored.get<std::string>()).endsWith(row.longText)) << stored.dump();
        // Set through the face on the node out of view, the same text gives the same size.
        unseen->set_property(row.input, stored);
        pump();
        EXPECT_EQ(unseen->view()->boundingRect(), edited->view()->boundingRect());
        const QStringList faults = row.fitsText ? layoutFaults(*edited->view()) : QStringList();
        EXPECT_TRUE(faults.isEmpty()) << "typed:\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
        QStringList changes = saveLoadSave(QStringLiteral("long"));
        EXPECT_TRUE(changes.isEmpty()) << "grown:\n  " << changes.join(QStringLiteral("\n  ")).toStdString();

        // The loaded node, typed into again: shorter.
        BaseNode* loaded = graph->get_node_by_id(id);
        ASSERT_NE(loaded, nullptr);
        typeInto(loaded, row.input, row.shortText);
        if (row.fitsText) {
            EXPECT_TRUE(layoutFaults(*loaded->view()).isEmpty()) << layoutFaults(*loaded->view()).join(QStringLiteral("\n")).toStdString();
        }
        changes = saveLoadSave(QStringLiteral("short"));
        EXPECT_TRUE(changes.isEmpty()) << "shrunk:\n  " << changes.join(QStringLiteral("\n  ")).toStdString();

        graph->clear_session();
        pump();
    }
}

} // namespace
} // namespace window_test
