// Nodes nobody has drawn yet: they take the sizes a drawn node of their kind measured, make and
// embed their widgets only when first drawn, and meanwhile keep their values, run, save and load;
// a script pressing one of their buttons makes their buttons only.

#include "node_fit_fixture.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"

#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/enum_menu.hpp"
#include "core/callableblock/value_protocol.hpp"

#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace window_test {
namespace {

using nodegraph::BaseNode;
using nodegraph::NodeItem;

TEST_F(NodeFitTest, ASecondNodeOfAKindTakesTheFirstOnesWidgetSizesAndEmbedsItsWidgetsWhenFirstDrawn)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    nodegraph::NodeViewer* viewer = graph->viewer();
    const QStringList types{QStringLiteral("basic.unpack.Unpack"), QStringLiteral("basic.intslider.IntSlider"),
                            QStringLiteral("basic.variable.VAR"), kinds().filter(QStringLiteral("threshold")).value(0)};
    for (const QString& type : types) {
        SCOPED_TRACE(type.toStdString());
        viewer->centerOn(0, 0);
        BaseNode* first = graph->create_node(type, {}, false, QPointF(0, 0));
        pump();
        // Built far outside the view: nothing draws it.
        BaseNode* second = graph->create_node(type, {}, false, QPointF(50000, 50000));
        pump();
        NodeItem* a = first->view();
        NodeItem* b = second->view();
        EXPECT_EQ(a->boundingRect(), b->boundingRect());
        ASSERT_EQ(a->widgets().size(), b->widgets().size());
        int deferred = 0;
        for (int i = 0; i < a->widgets().size(); ++i) {
            nodegraph::NodeBaseWidget* shown = a->widgets()[i].second;
            nodegraph::NodeBaseWidget* twin = b->widgets()[i].second;
            // What the drawn node shows is embedded; a hidden field (an optional parameter) needs not be.
            if (shown->isVisible()) {
                EXPECT_TRUE(shown->isEmbedded()) << shown->get_name().toStdString();
            }
            EXPECT_EQ(shown->pos(), twin->pos()) << twin->get_name().toStdString();
            EXPECT_EQ(shown->size(), twin->size()) << twin->get_name().toStdString();
            deferred += twin->isEmbedded() ? 0 : 1;
            if (twin->isEmbedded())
                continue;
            if (twin->releasable()) {
                // A kind that leaves its Qt widgets for later (inputs, buttons, sliders) has not
                // even made them; a single-line input knows its text.
                EXPECT_FALSE(twin->isBuilt()) << twin->get_name().toStdString();
                if (qobject_cast<nodegraph::NodeLineEdit*>(twin)) {
                    EXPECT_EQ(twin->get_value(), shown->get_value()) << twin->get_name().toStdString();
                }
            } else {
                // The others are made, but not polished against the window's style sheet, frame
                // and inputs alike, although the event loop ran: Qt's polish request of each new
                // widget waits for the embedding.
                ASSERT_TRUE(twin->isBuilt()) << twin->get_name().toStdString();
                EXPECT_FALSE(twin->groupBox()->testAttribute(Qt::WA_WState_Polished)) << twin->get_name().toStdString();
                for (const QWidget* inner : twin->groupBox()->findChildren<QWidget*>())
                    EXPECT_FALSE(inner->testAttribute(Qt::WA_WState_Polished))
                        << twin->get_name().toStdString() << " " << inner->metaObject()->className();
            }
        }
        // Function nodes too: fitting their parameter fields to the port rows needs no embedding.
        EXPECT_GT(deferred, 0) << "an unseen twin does not embed its measured widgets";
        // How the drawn node's widgets look, taken while it is in view: out of view, it gives
        // its Qt widgets back.
        QList<QImage> shownLooks;
        // And the choice lists and placeholders of its single-line inputs.
        QList<std::optional<QStringList>> shownChoices;
        QStringList shownPlaceholders;
        for (const auto& [name, shown] : a->widgets()) {
            shownLooks.append(shown->isVisible() ? shown->groupBox()->grab().toImage() : QImage());
            const auto* line = qobject_cast<const nodegraph::NodeLineEdit*>(shown);
            const QLineEdit* edit = line ? line->lineEdit() : nullptr;
            shownChoices.append(edit ? plexora::callable::enumMenuChoices(edit) : std::nullopt);
            shownPlaceholders.append(edit ? edit->placeholderText() : QString());
        }
        // Drawn at last, the twin embeds everything without moving or resizing a thing.
        const QRectF before = b->boundingRect();
        int choices = 0;
        viewer->centerOn(b);
        pump();
        for (int i = 0; i < b->widgets().size(); ++i) {
            nodegraph::NodeBaseWidget* twin = b->widgets()[i].second;
            if (!twin->isVisible())
                continue;
            EXPECT_TRUE(twin->isEmbedded()) << twin->get_name().toStdString();
            EXPECT_EQ(twin->size(), a->widgets()[i].second->size()) << twin->get_name().toStdString();
            // Polished when embedded, and drawn as the widget embedded at once is.
            for (const QWidget* inner : twin->groupBox()->findChildren<QWidget*>())
                EXPECT_TRUE(inner->testAttribute(Qt::WA_WState_Polished))
                    << twin->get_name().toStdString() << " " << inner->metaObject()->className();
            EXPECT_EQ(twin->groupBox()->grab().toImage(), shownLooks[i])
                << twin->get_name().toStdString();
            // A choice field made late has its list as the one made at once.
            if (auto* line = qobject_cast<nodegraph::NodeLineEdit*>(twin)) {
                ASSERT_NE(line->lineEdit(), nullptr);
                EXPECT_EQ(plexora::callable::enumMenuChoices(line->lineEdit()), shownChoices[i])
                    << twin->get_name().toStdString();
                choices += shownChoices[i].has_value() ? 1 : 0;
                EXPECT_EQ(line->lineEdit()->placeholderText(), shownPlaceholders[i]);
            }
        }
        EXPECT_EQ(b->boundingRect(), before);
        if (type.contains(QStringLiteral("threshold"))) {
            EXPECT_GT(choices, 0) << "the threshold type is a choice field";
        }
        const QStringList faults = layoutFaults(*b);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
        graph->clear_session();
        pump();
    }
}

TEST_F(NodeFitTest, AnUnseenNodesWidgetKeepsItsValueBothWays)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    graph->create_node(QStringLiteral("basic.unpack.Unpack"), {}, false, QPointF(0, 0));
    pump();
    BaseNode* unseen = graph->create_node(QStringLiteral("basic.unpack.Unpack"), {}, false, QPointF(50000, 50000));
    pump();
    nodegraph::NodeBaseWidget* indices = unseen->view()->get_widget(QStringLiteral("indices"));
    ASSERT_NE(indices, nullptr);
    ASSERT_FALSE(indices->isEmbedded());
    unseen->set_property(QStringLiteral("indices"), std::string("0,1,2,3"));
    pump();
    EXPECT_EQ(indices->get_value().toString(), QStringLiteral("0,1,2,3"));
    EXPECT_EQ(unseen->output_ports().size(), 4u) << "the node acted on the new value";
    indices->set_value(QStringLiteral("5"));
    pump();
    EXPECT_EQ(unseen->get_property(QStringLiteral("indices")), nodegraph::PropertyValue("5"));
    EXPECT_EQ(unseen->output_ports().size(), 1u);
}

TEST_F(NodeFitTest, ANeverDrawnFunctionNodeIsEditedRunSavedAndLoaded)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    const QString linspace = kinds().filter(QStringLiteral("linspace")).value(0);
    ASSERT_FALSE(linspace.isEmpty());
    BaseNode* drawn = graph->create_node(linspace, {}, false, QPointF(0, 0));
    pump();
    // Built far outside the view: nothing draws it.
    auto* unseen = dynamic_cast<plexora::callable::CallableBlock*>(
        graph->create_node(linspace, {}, false, QPointF(50000, 50000)));
    ASSERT_NE(unseen, nullptr);
    pump();
    EXPECT_FALSE(unseen->view()->get_widget(QStringLiteral("start"))->isEmbedded());
    EXPECT_FALSE(unseen->view()->get_widget(QStringLiteral("start"))->isBuilt());
    EXPECT_FALSE(unseen->view()->get_widget(QStringLiteral("toggle_params_btn"))->isBuilt());
    EXPECT_FALSE(unseen->view()->get_widget(QStringLiteral("input_switch"))->isBuilt());
    EXPECT_FALSE(unseen->view()->get_widget(QStringLiteral("control_panel"))->isBuilt());
    EXPECT_EQ(unseen->view()->boundingRect(), drawn->view()->boundingRect());

    unseen->set_property(QStringLiteral("start"), std::string("0"));
    unseen->set_property(QStringLiteral("stop"), std::string("2.5"));
    pump();
    // Its input holds the value without making a Qt widget to show it.
    nodegraph::NodeBaseWidget* stop = unseen->view()->get_widget(QStringLiteral("stop"));
    EXPECT_EQ(stop->get_value(), QVariant(QStringLiteral("2.5")));
    EXPECT_FALSE(stop->isBuilt());
    unseen->on_run_clicked();
    pump();
    ASSERT_TRUE(unseen->isResultValid()) << unseen->lastErrorMessage().value_or("");
    {
        py::gil_scoped_acquire gil;
        const py::object result = plexora::callable::recordedValue(unseen, QStringLiteral("result"));
        EXPECT_EQ(py::len(result), 50u);
        EXPECT_EQ(result[py::int_(49)].cast<double>(), 2.5);
    }
    const QRectF size = unseen->view()->boundingRect();
    const QString id = unseen->id();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unseen.json"));
    graph->save_session(path);
    graph->load_session(path);
    pump();
    auto* loaded = dynamic_cast<plexora::callable::CallableBlock*>(graph->get_node_by_id(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_property(QStringLiteral("stop")), nodegraph::PropertyValue("2.5"));
    EXPECT_EQ(loaded->view()->get_widget(QStringLiteral("stop"))->get_value(), QVariant(QStringLiteral("2.5")));
    EXPECT_EQ(loaded->view()->boundingRect(), size);
    loaded->on_run_clicked();
    pump();
    EXPECT_TRUE(loaded->isResultValid()) << loaded->lastErrorMessage().value_or("");

    // Drawn at last (the load fitted both nodes into the view: back to 1:1), it shows what it
    // holds, in place.
    graph->viewer()->resetTransform();
    graph->viewer()->centerOn(loaded->view());
    // Leaving the small drawing takes a frame, the switch and another frame: a loaded machine
    // may need more than a few turns of the event loop.
    waitFor([&] { return loaded->view()->get_widget(QStringLiteral("stop"))->isEmbedded(); });
    EXPECT_TRUE(loaded->view()->get_widget(QStringLiteral("stop"))->isEmbedded());
    EXPECT_EQ(loaded->view()->boundingRect(), size);
    // Its optional parameters toggle, made when drawn, shows and hides them.
    nodegraph::NodeBaseWidget* toggle = loaded->view()->get_widget(QStringLiteral("toggle_params_btn"));
    ASSERT_TRUE(toggle->isEmbedded());
    auto* button = qobject_cast<QPushButton*>(toggle->get_custom_widget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Show Optional Parameters"));
    nodegraph::NodeBaseWidget* num = loaded->view()->get_widget(QStringLiteral("num"));
    ASSERT_NE(num, nullptr);
    EXPECT_FALSE(num->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    pump();
    EXPECT_TRUE(num->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Hide Optional Parameters"));
    QTest::mouseClick(button, Qt::LeftButton);
    pump();
    EXPECT_FALSE(num->isVisible());
    EXPECT_EQ(loaded->view()->boundingRect(), size);
    const QStringList faults = layoutFaults(*loaded->view());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
}

TEST_F(NodeFitTest, AButtonOfANeverDrawnNodePressedThroughTheFaceMakesItsButtonsOnly)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    const QString linspace = kinds().filter(QStringLiteral("linspace")).value(0);
    ASSERT_FALSE(linspace.isEmpty());
    graph->create_node(linspace, {}, false, QPointF(0, 0));
    pump();
    // Built far outside the view: nothing draws it.
    auto* unseen = dynamic_cast<plexora::callable::CallableBlock*>(
        graph->create_node(linspace, {}, false, QPointF(50000, 50000)));
    ASSERT_NE(unseen, nullptr);
    pump();
    NodeItem* item = unseen->view();
    const QStringList buttons{QStringLiteral("input_switch"), QStringLiteral("toggle_params_btn"),
                              QStringLiteral("control_panel")};
    QStringList fields;
    for (const auto& [name, widget] : item->widgets()) {
        ASSERT_FALSE(widget->isBuilt()) << name.toStdString();
        if (!buttons.contains(name) && widget->isVisible())
            fields << name;
    }
    ASSERT_TRUE(fields.contains(QStringLiteral("start")) && fields.contains(QStringLiteral("stop")));

    // Pressed as a script presses it: the switch goes off, as its click turns it off.
    py::module_::import("orvane_ext_plexora.ui.canvas_window");
    const py::object face = py::cast(window.get(), py::return_value_policy::reference);
    ASSERT_TRUE(unseen->switchOn());
    face.attr("press_button")(unseen->id().toStdString(), "Switch");
    EXPECT_FALSE(unseen->switchOn());
    // Its shown buttons are made to be pressed; its fields are not.
    for (const QString& name : buttons) {
        nodegraph::NodeBaseWidget* widget = item->get_widget(name);
        EXPECT_EQ(widget->isBuilt(), widget->isVisible()) << name.toStdString();
    }
    for (const QString& name : fields)
        EXPECT_FALSE(item->get_widget(name)->isBuilt()) << name.toStdString();
    // A label no button has is refused, naming the buttons there are.
    try {
        face.attr("press_button")(unseen->id().toStdString(), "Launch");
        ADD_FAILURE() << "no button 'Launch'";
    } catch (const py::error_already_set& error) {
        EXPECT_TRUE(error.matches(PyExc_ValueError));
        const std::string text = error.what();
        EXPECT_NE(text.find("(buttons: Switch (off), Show Optional Parameters, AutoRun (off), Run)"), std::string::npos)
            << text;
    }
}

TEST_F(NodeFitTest, TheSameTextTypedIntoNeverDrawnNodesEmbedsTheFirstInputOnly)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    const QString threshold = kinds().filter(QStringLiteral("threshold")).value(0);
    ASSERT_FALSE(threshold.isEmpty());
    // (node type, input, a text wider than the input was built for). No other test types these
    // texts: an input measured with one before would be taken at its size, unembedded.
    const std::vector<std::tuple<QString, QString, std::string>> cases{
        {threshold, QStringLiteral("thresh"), "255.00000000000001 - 0.5 * 3"},
        {QStringLiteral("basic.variable.VAR"), QStringLiteral("var_value"), "a value typed into three nodes nobody draws"},
    };
    for (const auto& [type, input, text] : cases) {
        SCOPED_TRACE(type.toStdString());
        graph->viewer()->resetTransform();
        graph->viewer()->centerOn(0, 0);
        graph->create_node(type, {}, false, QPointF(0, 0));
        std::vector<BaseNode*> unseen;
        for (int i = 0; i < 3; ++i)
            unseen.push_back(graph->create_node(type, {}, false, QPointF(50000 + 400 * i, 50000)));
        pump();
        const QRectF built = unseen[0]->view()->boundingRect();
        for (BaseNode* node : unseen)
            node->set_property(input, text);
        pump();
        std::vector<nodegraph::NodeBaseWidget*> fields;
        for (BaseNode* node : unseen)
            fields.push_back(node->view()->get_widget(input));
        EXPECT_TRUE(fields[0]->isEmbedded()) << "the first refit measures its input";
        for (std::size_t i = 1; i < unseen.size(); ++i) {
            EXPECT_FALSE(fields[i]->isEmbedded()) << i;
            EXPECT_FALSE(fields[i]->isBuilt()) << i;
            EXPECT_EQ(fields[i]->size(), fields[0]->size()) << i;
            EXPECT_EQ(unseen[i]->view()->boundingRect(), unseen[0]->view()->boundingRect()) << i;
        }
        EXPECT_GT(unseen[0]->view()->boundingRect().width(), built.width()) << "the input grew with its text";
        // Drawn at last, the last one shows its whole text, in place.
        const QRectF size = unseen.back()->view()->boundingRect();
        graph->viewer()->resetTransform();
        graph->viewer()->centerOn(unseen.back()->view());
        for (int i = 0; i < 3; ++i)
            pump();
        EXPECT_TRUE(fields.back()->isEmbedded());
        EXPECT_EQ(unseen.back()->view()->boundingRect(), size);
        EXPECT_EQ(makeLineEditOf(unseen.back(), input)->text(), QString::fromStdString(text));
        const QStringList faults = layoutFaults(*unseen.back()->view());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
        graph->clear_session();
        pump();
    }
}

TEST_F(NodeFitTest, NodesSeenWholeAtASmallScaleLeaveTheirMeasuredWidgetsUnembedded)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    std::vector<BaseNode*> nodes;
    for (int i = 0; i < 12; ++i)
        nodes.push_back(graph->create_node(QStringLiteral("basic.unpack.Unpack"), {}, false, QPointF(300 * (i % 4), 200 * (i / 4))));
    nodegraph::NodeViewer* viewer = graph->viewer();
    viewer->resetTransform();
    viewer->scale(0.1, 0.1);
    viewer->centerOn(450, 200);
    pump();
    pump();
    int embedded = 0;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        EXPECT_TRUE(nodes[i]->view()->proxyMode());
        embedded += nodes[i]->view()->get_widget(QStringLiteral("indices"))->isEmbedded() ? 1 : 0;
    }
    EXPECT_EQ(embedded, 0) << "a frame drawn before the small drawing took over embeds nothing";
    viewer->resetTransform();
    viewer->centerOn(nodes.back()->view());
    // A paint queues the switch back to the full drawing, the switch shows the widgets, and the
    // next paint draws (and embeds) them.
    for (int i = 0; i < 3; ++i)
        pump();
    EXPECT_FALSE(nodes.back()->view()->proxyMode());
    EXPECT_TRUE(nodes.back()->view()->get_widget(QStringLiteral("indices"))->isEmbedded());
}

} // namespace
} // namespace window_test
