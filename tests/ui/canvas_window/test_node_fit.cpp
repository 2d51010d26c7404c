// Every node kind at its default size, in the host's dark and light theme: no embedded widget
// overlaps another, a port label, a port or the title band, and no text is cut (the text's width
// from the font metrics against the room its widget gives it). With PLEXORA_NODE_SHOTS set to a
// folder, a picture of each kind in each theme is written there (the committed ones are in
// node_shots/ beside this file). An input typed into with real keys, on a node of each kind with
// single-line inputs, fits its text as a node built with that text does, so a session saved,
// loaded and saved again is unchanged.

#include "host_window_fixture.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"

#include "core/badge_icons/badge_icons.hpp"
#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/enum_menu.hpp"
#include "core/callableblock/value_protocol.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsSvgItem>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <tuple>
#include <vector>

namespace window_test {
namespace {

using nodegraph::BaseNode;
using nodegraph::NodeItem;

// Function nodes of three libraries: text inputs, choice lists, optional parameters.
constexpr const char* kFunctionClasses = R"(
from orvane_ext_plexora.core.library_binder import LibraryBinder
function_classes = []
for module, label, patterns in (("cv2", "cv2.functions", ["^imread$", "^threshold$"]),
                                ("numpy", "numpy.functions", ["^linspace$"]),
                                ("scipy.ndimage", "scipy.ndimage.functions", ["^gaussian_filter$"])):
    function_classes += LibraryBinder(module, label, patterns, [], 10, None).get_node_classes()
)";

/// One thing drawn in a node, in the node's coordinates.
struct Part {
    QString what;
    QRectF rect;
};

QString describe(const Part& part)
{
    const QRectF r = part.rect;
    return QStringLiteral("%1 [%2,%3 %4x%5]").arg(part.what).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

/// The room a line edit gives its text: its contents rectangle inside frame, padding and the
/// edit's own text margins.
int lineEditRoom(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    constexpr int kCursorMargin = 2; // QLineEdit keeps two pixels on each side of its text
    return contents.width() - margins.left() - margins.right() - 2 * kCursorMargin;
}

int comboRoom(const QComboBox& combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.currentText = combo.currentText();
    return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo).width();
}

/// Texts a user cannot read in full inside one embedded widget.
QStringList cutTexts(const nodegraph::NodeBaseWidget& embedded)
{
    QStringList cut;
    QWidget* frame = embedded.widget();
    if (!frame)
        return cut;
    auto check = [&](const QWidget* widget, const QString& text, int needed, int room) {
        if (widget->isVisibleTo(frame) && !text.isEmpty() && needed > room)
            cut << QStringLiteral("%1 \"%2\" needs %3, has %4").arg(QString::fromLatin1(widget->metaObject()->className()), text)
                       .arg(needed).arg(room);
    };
    if (auto* box = qobject_cast<QGroupBox*>(frame))
        check(box, box->title(), box->fontMetrics().horizontalAdvance(box->title()), box->width());
    for (QWidget* child : frame->findChildren<QWidget*>()) {
        if (auto* edit = qobject_cast<QLineEdit*>(child)) {
            // A text too long for any node is shown from its start, with the whole text as tooltip.
            const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
            if (edit->toolTip() != text || edit->cursorPosition() != 0)
                check(edit, text, edit->fontMetrics().horizontalAdvance(text), lineEditRoom(*edit));
        } else if (auto* combo = qobject_cast<QComboBox*>(child)) {
            check(combo, combo->currentText(), combo->fontMetrics().horizontalAdvance(combo->currentText()),
                  comboRoom(*combo));
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            check(button, button->text(), button->sizeHint().width(), button->width());
        } else if (auto* label = qobject_cast<QLabel*>(child); label && !label->wordWrap()) {
            check(label, label->text(), label->sizeHint().width(), label->width());
        }
    }
    return cut;
}

/// Every visible part of a node that must keep clear of the others: title, badges, ports, port
/// labels and embedded widgets.
std::vector<Part> partsOf(const NodeItem& item)
{
    std::vector<Part> parts;
    auto add = [&](const QString& what, const QGraphicsItem* child) {
        if (child && child->isVisibleTo(&item))
            parts.push_back({what, child->mapRectToParent(child->boundingRect())});
    };
    // A port draws a dot in the middle of its square (a little larger under the pointer).
    auto addPort = [&](const nodegraph::PortItem* port) {
        if (!port->isVisibleTo(&item))
            return;
        const double dot = nodegraph::PortEnum::SIZE * 0.6;
        QRectF rect(0, 0, dot, dot);
        rect.moveCenter(port->mapRectToParent(port->boundingRect()).center());
        parts.push_back({QStringLiteral("port ") + port->name(), rect});
    };
    add(QStringLiteral("title \"%1\"").arg(item.textItem()->text()), item.textItem());
    for (const auto* side : {&item.inputItems(), &item.outputItems()}) {
        for (const auto& [port, label] : *side) {
            addPort(port);
            if (label)
                add(QStringLiteral("label \"%1\"").arg(label->text()), label);
        }
    }
    for (const auto& [name, widget] : item.widgets())
        add(QStringLiteral("widget ") + name, widget);
    // Badges lie among the node's details, hidden with them far out.
    for (QGraphicsItem* child : item.childItems() + item.detailsItem()->childItems()) {
        const bool known = child == item.textItem() || child == item.textsItem() || child == item.widgetsItem()
            || child == item.detailsItem() || child == item.iconItem()
            || dynamic_cast<nodegraph::PortItem*>(child) || dynamic_cast<nodegraph::NodeBaseWidget*>(child)
            || child->type() == QGraphicsSimpleTextItem::Type;
        if (!known)
            add(QStringLiteral("badge"), child);
    }
    return parts;
}

/// Overlaps, parts outside the node and cut texts of one node view.
QStringList layoutFaults(const NodeItem& item)
{
    QStringList faults;
    const std::vector<Part> parts = partsOf(item);
    const QRectF body = item.boundingRect();
    // Touching edges is fine: rectangles must overlap by more than half a unit to count.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            const QRectF overlap = parts[i].rect.intersected(parts[j].rect);
            if (overlap.width() > 0.5 && overlap.height() > 0.5)
                faults << describe(parts[i]) + QStringLiteral(" overlaps ") + describe(parts[j]);
        }
        if (!parts[i].what.startsWith(QLatin1String("port ")) && !body.adjusted(-0.5, -0.5, 0.5, 0.5).contains(parts[i].rect))
            faults << describe(parts[i]) + QStringLiteral(" sticks out of the node");
    }
    for (const auto& [name, widget] : item.widgets())
        if (widget->isVisibleTo(&item))
            for (const QString& cut : cutTexts(*widget))
                faults << QStringLiteral("widget %1: %2").arg(name, cut);
    return faults;
}

class NodeFitTest : public HostWindowTest {
protected:
    void SetUp() override
    {
        HostWindowTest::SetUp();
        run(kFunctionClasses);
        window->addNodeClasses(ns["function_classes"]);
    }

    /// Every kind the explorer offers (function nodes included); If-Else brings its paired end.
    QStringList kinds() const
    {
        QStringList types;
        for (const auto& nodeClass : window->nodeList())
            types << nodeClass->typeString();
        return types;
    }

    void shoot(const NodeItem& item, const QString& theme, const QString& type)
    {
        const QByteArray dir = qgetenv("PLEXORA_NODE_SHOTS");
        if (dir.isEmpty())
            return;
        nodegraph::NodeViewer* viewer = window->graph()->viewer();
        viewer->centerOn(item.sceneBoundingRect().center());
        QApplication::processEvents();
        const QRect area = viewer->mapFromScene(item.sceneBoundingRect().adjusted(-12, -12, 12, 12)).boundingRect();
        const QString file = QStringLiteral("%1_%2.png").arg(theme, QString(type).replace(QLatin1Char('/'), QLatin1Char('_')));
        viewer->grab(area).save(QDir(QString::fromLocal8Bit(dir)).filePath(file), "PNG", 0);
    }
};

TEST_F(NodeFitTest, EveryNodeKindFitsItsWidgetsLabelsAndTextsInBothThemes)
{
    window->show();
    for (const char* name : {"dark", "light"}) {
        const QString theme = QString::fromLatin1(name);
        setTheme(theme);
        for (const QString& type : kinds()) {
            SCOPED_TRACE((theme + QLatin1Char(' ') + type).toStdString());
            BaseNode* node = window->graph()->create_node(type, {}, false, QPointF(0, 0));
            ASSERT_NE(node, nullptr);
            pump();
            for (BaseNode* shown : window->graph()->all_nodes()) {
                NodeItem* item = shown->view();
                ASSERT_NE(item, nullptr);
                const QStringList faults = layoutFaults(*item);
                EXPECT_TRUE(faults.isEmpty()) << shown->type_().toStdString() << ":\n  "
                                              << faults.join(QStringLiteral("\n  ")).toStdString();
                shoot(*item, theme, shown->type_());
            }
            window->graph()->clear_session();
            pump();
        }
    }
}

TEST_F(NodeFitTest, AKwargsNodeGrowingByRowsKeepsItsPartsClearAndComesAboveTheNeighboursItNowCovers)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    BaseNode* kwargs = graph->create_node(QStringLiteral("basic.kwargs.Kwargs"), {}, false, QPointF(0, 0));
    BaseNode* below = graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(0, 80));
    BaseNode* beside = graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(160, 0));
    pump();
    for (int row = 0; row < 3; ++row) {
        kwargs->view()->get_widget(QStringLiteral("add_entry"))->widget()->findChild<QPushButton*>()->click();
        pump();
    }
    NodeItem* grown = kwargs->view();
    EXPECT_EQ(grown->widgets().size(), 5) << "Add, Remove and three rows";
    const QStringList faults = layoutFaults(*grown);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
    // What the node covers of each neighbour shows the node, not the neighbour.
    for (BaseNode* neighbour : {below, beside}) {
        const QRectF covered = grown->sceneBoundingRect().intersected(neighbour->view()->sceneBoundingRect());
        ASSERT_FALSE(covered.isEmpty()) << neighbour->name().toStdString();
        const QList<QGraphicsItem*> hits = graph->viewer()->scene()->items(covered.center(), Qt::IntersectsItemBoundingRect,
                                                                          Qt::DescendingOrder);
        ASSERT_FALSE(hits.isEmpty());
        EXPECT_EQ(hits.first()->topLevelItem(), grown) << neighbour->name().toStdString();
    }
    const QList<QGraphicsItem*> bottomUp = graph->viewer()->scene()->items(Qt::AscendingOrder);
    EXPECT_LT(bottomUp.indexOf(below->view()), bottomUp.indexOf(beside->view())) << "the neighbours keep their order";
}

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
            // Nor polished against the window's style sheet, frame and inputs alike, although
            // the event loop ran: Qt's polish request of each new widget waits for the embedding.
            if (auto* line = qobject_cast<nodegraph::NodeLineEdit*>(twin); line && !twin->isEmbedded()) {
                // A single-line input has not even made its Qt widgets, and knows its text.
                EXPECT_FALSE(line->isBuilt()) << twin->get_name().toStdString();
                EXPECT_EQ(line->get_value(), shown->get_value()) << twin->get_name().toStdString();
            } else if (!twin->isEmbedded()) {
                EXPECT_FALSE(twin->groupBox()->testAttribute(Qt::WA_WState_Polished)) << twin->get_name().toStdString();
                for (const QWidget* inner : twin->groupBox()->findChildren<QWidget*>())
                    EXPECT_FALSE(inner->testAttribute(Qt::WA_WState_Polished))
                        << twin->get_name().toStdString() << " " << inner->metaObject()->className();
            }
        }
        // Function nodes too: fitting their parameter fields to the port rows needs no embedding.
        EXPECT_GT(deferred, 0) << "an unseen twin does not embed its measured widgets";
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
            EXPECT_EQ(twin->groupBox()->grab().toImage(), a->widgets()[i].second->groupBox()->grab().toImage())
                << twin->get_name().toStdString();
            // A choice field made late has its list as the one made at once.
            if (auto* line = qobject_cast<nodegraph::NodeLineEdit*>(twin)) {
                auto* shownLine = qobject_cast<nodegraph::NodeLineEdit*>(a->widgets()[i].second);
                ASSERT_NE(shownLine, nullptr);
                const bool choice = plexora::callable::enumMenuCompleter(shownLine->lineEdit()) != nullptr;
                EXPECT_EQ(plexora::callable::enumMenuCompleter(line->lineEdit()) != nullptr, choice)
                    << twin->get_name().toStdString();
                choices += choice ? 1 : 0;
                EXPECT_EQ(line->lineEdit()->placeholderText(), shownLine->lineEdit()->placeholderText());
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

QLineEdit* lineEditOf(BaseNode* node, const QString& widget)
{
    nodegraph::NodeBaseWidget* found = node->view()->get_widget(widget);
    return found ? qobject_cast<QLineEdit*>(found->get_custom_widget()) : nullptr;
}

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
    QLineEdit* edit = lineEditOf(var, QStringLiteral("var_value"));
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
    EXPECT_EQ(lineEditOf(graph->get_node_by_id(varId), QStringLiteral("var_value"))->text(),
              QStringLiteral("(10, 20, 30, 40, 50, 60, 70, 80, 90)"));
    EXPECT_EQ(lineEditOf(graph->get_node_by_id(functionId), QStringLiteral("thresh"))->text(),
              QStringLiteral("127.00000000000001 + 0.5 * 3"));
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
    EXPECT_EQ(lineEditOf(unseen, QStringLiteral("stop"))->text(), QStringLiteral("2.5"));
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
    EXPECT_EQ(lineEditOf(loaded, QStringLiteral("stop"))->text(), QStringLiteral("2.5"));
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

/// Clicks `button`, inside a node's embedded `widget`, as a user does: with the mouse at its place
/// in the view.
void clickInView(nodegraph::NodeViewer* viewer, const nodegraph::NodeBaseWidget* widget, const QAbstractButton* button)
{
    const QPoint inFrame = button->mapTo(widget->groupBox(), button->rect().center());
    const QPoint at = viewer->mapFromScene(widget->mapToScene(QPointF(inFrame)));
    ASSERT_TRUE(viewer->viewport()->rect().contains(at));
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(NodeFitTest, ANeverDrawnFunctionNodeMakesItsSwitchAndRunControlsWhenDrawnAndTheyAnswerClicks)
{
    using plexora::callable::CallableBlock;
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    nodegraph::NodeViewer* viewer = graph->viewer();
    const QString linspace = kinds().filter(QStringLiteral("linspace")).value(0);
    ASSERT_FALSE(linspace.isEmpty());
    auto* drawn = dynamic_cast<CallableBlock*>(graph->create_node(linspace, {}, false, QPointF(0, 0)));
    pump();
    // Built far outside the view: nothing draws it.
    auto* unseen = dynamic_cast<CallableBlock*>(graph->create_node(linspace, {}, false, QPointF(50000, 50000)));
    ASSERT_NE(unseen, nullptr);
    pump();
    nodegraph::NodeBaseWidget* switchWidget = unseen->view()->get_widget(QStringLiteral("input_switch"));
    nodegraph::NodeBaseWidget* panelWidget = unseen->view()->get_widget(QStringLiteral("control_panel"));
    ASSERT_NE(switchWidget, nullptr);
    ASSERT_NE(panelWidget, nullptr);
    const auto unmade = [&] { return !switchWidget->isBuilt() && !panelWidget->isBuilt(); };
    EXPECT_TRUE(unmade());
    EXPECT_EQ(switchWidget->size(), drawn->view()->get_widget(QStringLiteral("input_switch"))->size());
    EXPECT_EQ(panelWidget->size(), drawn->view()->get_widget(QStringLiteral("control_panel"))->size());
    const auto result = [](CallableBlock* node) {
        py::gil_scoped_acquire gil;
        const py::object value = plexora::callable::recordedValue(node, QStringLiteral("result"));
        return value.is_none() ? std::vector<double>() : value.cast<std::vector<double>>();
    };

    // Edited, switched off and run by AutoRun while nobody draws it: its buttons are not made.
    unseen->set_property(QStringLiteral("start"), std::string("0"));
    unseen->set_property(QStringLiteral("stop"), std::string("2.5"));
    unseen->setAutorun(true);
    ASSERT_TRUE(waitFor([&] { return unseen->isResultValid(); })) << unseen->lastErrorMessage().value_or("");
    EXPECT_EQ(result(unseen).size(), 50u);
    unseen->setSwitchOn(false);
    EXPECT_FALSE(unseen->isResultValid());
    ASSERT_TRUE(waitFor([&] { return unseen->isResultValid(); }));
    EXPECT_TRUE(result(unseen).empty()) << "switched off: the node sends None";
    EXPECT_TRUE(unmade());

    // Drawn at last, its buttons show the node's state, in place ...
    const QRectF size = unseen->view()->boundingRect();
    viewer->resetTransform();
    viewer->centerOn(unseen->view());
    waitFor([&] { return switchWidget->isEmbedded() && panelWidget->isEmbedded(); });
    ASSERT_TRUE(switchWidget->isEmbedded());
    ASSERT_TRUE(panelWidget->isEmbedded());
    EXPECT_EQ(unseen->view()->boundingRect(), size);
    auto* switchButton = qobject_cast<QPushButton*>(switchWidget->get_custom_widget());
    ASSERT_NE(switchButton, nullptr);
    plexora::callable::BaseFuncControlPanel* panel = unseen->controlPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(switchButton->isChecked());
    EXPECT_EQ(switchButton->text(), QStringLiteral("Switch (off)"));
    EXPECT_TRUE(panel->autorunButton()->isChecked());
    EXPECT_EQ(panel->autorunButton()->text(), QStringLiteral("AutoRun (on)"));
    // The node drawn from the start, put in the same state with its buttons, looks the same.
    auto* drawnSwitch = qobject_cast<QPushButton*>(drawn->view()->get_widget(QStringLiteral("input_switch"))->get_custom_widget());
    ASSERT_NE(drawnSwitch, nullptr);
    drawnSwitch->click();
    drawn->controlPanel()->autorunButton()->click();
    EXPECT_FALSE(drawn->switchOn());
    EXPECT_TRUE(drawn->autorunOn());
    pump();
    for (const QString& name : {QStringLiteral("input_switch"), QStringLiteral("control_panel")}) {
        EXPECT_EQ(unseen->view()->get_widget(name)->groupBox()->grab().toImage(),
                  drawn->view()->get_widget(name)->groupBox()->grab().toImage())
            << name.toStdString();
    }

    // ... and the user's clicks act on the node: the switch back on (AutoRun runs it), AutoRun
    // off (an edit leaves it stale), Run.
    clickInView(viewer, switchWidget, switchButton);
    EXPECT_TRUE(unseen->switchOn());
    EXPECT_EQ(switchButton->text(), QStringLiteral("Switch (on)"));
    ASSERT_TRUE(waitFor([&] { return unseen->isResultValid() && result(unseen).size() == 50u; }));
    clickInView(viewer, panelWidget, panel->autorunButton());
    EXPECT_FALSE(unseen->autorunOn());
    EXPECT_EQ(panel->autorunButton()->text(), QStringLiteral("AutoRun (off)"));
    unseen->set_property(QStringLiteral("stop"), std::string("5"));
    pump(150);
    EXPECT_FALSE(unseen->isResultValid()) << "AutoRun is off";
    clickInView(viewer, panelWidget, panel->runButton());
    ASSERT_TRUE(waitFor([&] { return unseen->isResultValid(); })) << unseen->lastErrorMessage().value_or("");
    EXPECT_EQ(result(unseen).back(), 5.0);

    EXPECT_EQ(unseen->view()->boundingRect(), drawn->view()->boundingRect());
    const QStringList faults = layoutFaults(*unseen->view());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
}

TEST_F(NodeFitTest, ALoadedFunctionNodeEditedFarOutHasItsTitleCentredWhenDrawnAgain)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    nodegraph::NodeViewer* viewer = graph->viewer();
    const QString linspace = kinds().filter(QStringLiteral("linspace")).value(0);
    ASSERT_FALSE(linspace.isEmpty());
    const QString id = graph->create_node(linspace, {}, false, QPointF(0, 0))->id();
    pump();
    // Loaded, a node has its status picture as the session names it (the badge shows instead).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titled.json"));
    graph->save_session(path);
    graph->load_session(path);
    pump(50); // drawn in full once
    BaseNode* node = graph->get_node_by_id(id);
    ASSERT_NE(node, nullptr);
    NodeItem* item = node->view();
    const auto titleOffCentre = [item] {
        const QRectF title = item->textItem()->mapRectToParent(item->textItem()->boundingRect());
        return title.center().x() - item->boundingRect().center().x();
    };
    EXPECT_NEAR(titleOffCentre(), 0.0, 0.5);

    // Far out, an edit leaves its layout for when it is drawn in full again.
    viewer->resetTransform();
    viewer->scale(0.05, 0.05);
    viewer->centerOn(item);
    ASSERT_TRUE(waitFor([&] { return item->proxyMode(); }));
    node->set_property(QStringLiteral("stop"), std::string("2.5"));
    EXPECT_TRUE(item->layoutPending());
    viewer->resetTransform();
    viewer->centerOn(item);
    ASSERT_TRUE(waitFor([&] { return !item->proxyMode() && !item->layoutPending(); }));
    EXPECT_FALSE(item->iconItem()->isVisible()) << "no raster picture beside the badge";
    EXPECT_NEAR(titleOffCentre(), 0.0, 0.5) << "laid out as if the raster picture stood beside the title";
}

TEST_F(NodeFitTest, ANodeJustAddedHasItsBadgesBesideItsTitle)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    const QString linspace = kinds().filter(QStringLiteral("linspace")).value(0);
    ASSERT_FALSE(linspace.isEmpty());
    BaseNode* node = graph->create_node(linspace, {}, true, QPointF(0, 0));
    pump();
    NodeItem* item = node->view();
    const auto middle = [item](const QGraphicsItem* part) {
        return item->mapRectFromItem(part, part->boundingRect()).center().y();
    };
    const QGraphicsItem* status = plexora::badges::getStatusVectorIcon(item);
    const QGraphicsItem* info = plexora::badges::getInfoVectorIcon(item);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_NEAR(middle(info), middle(item->textItem()), 0.5);
    EXPECT_NEAR(middle(status), middle(item->textItem()), 1.5);
    // Where every later layout puts them: nothing moves when the node is laid out again.
    const QPointF statusAt = status->pos();
    const QPointF infoAt = info->pos();
    item->draw_node();
    EXPECT_EQ(info->pos(), infoAt);
    EXPECT_EQ(status->pos(), statusAt) << "the status badge stayed where the title stood before the first layout";
}

TEST_F(NodeFitTest, AChoiceListOpensUnderItsFieldAtAnyZoom)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    nodegraph::NodeViewer* viewer = graph->viewer();
    const QString threshold = kinds().filter(QStringLiteral("threshold")).value(0);
    ASSERT_FALSE(threshold.isEmpty());
    BaseNode* node = graph->create_node(threshold, {}, false, QPointF(0, 0));
    pump();
    nodegraph::NodeLineEdit* field = nullptr;
    for (const auto& [name, widget] : node->view()->widgets()) {
        auto* line = dynamic_cast<nodegraph::NodeLineEdit*>(widget);
        if (line && widget->isVisible() && plexora::callable::enumMenuCompleter(line->lineEdit()))
            field = line;
    }
    ASSERT_NE(field, nullptr) << "a shown choice field on " << threshold.toStdString();
    for (const double zoom : {1.0, 0.8, 2.0}) {
        SCOPED_TRACE(zoom);
        viewer->resetTransform();
        viewer->scale(zoom, zoom);
        // The field near the view's top left corner, so its list fits on the (small) test screen.
        const QPointF fieldAt = field->mapToScene(QPointF(0, 0));
        const QPointF fromCentre = QPointF(viewer->viewport()->rect().center() - QPoint(40, 120)) / zoom;
        viewer->centerOn(fieldAt + fromCentre);
        pump();
        QLineEdit* edit = field->lineEdit();
        const auto onScreen = [&](QPoint inEdit) {
            const QPointF inFrame = edit->mapTo(field->groupBox(), inEdit);
            return viewer->viewport()->mapToGlobal(viewer->mapFromScene(field->mapToScene(inFrame)));
        };
        const QPoint at = viewer->viewport()->mapFromGlobal(onScreen(edit->rect().center()));
        ASSERT_TRUE(viewer->viewport()->rect().contains(at));
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
        QWidget* list = plexora::callable::enumMenuCompleter(edit)->popup();
        ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
        const QPoint under = onScreen(edit->rect().bottomLeft() + QPoint(0, 1));
        EXPECT_LE((list->geometry().topLeft() - under).manhattanLength(), 3)
            << "list at " << list->geometry().x() << "," << list->geometry().y() << ", field's foot at " << under.x()
            << "," << under.y();
        list->hide();
        pump();
    }
}

TEST_F(NodeFitTest, TheSameTextTypedIntoNeverDrawnNodesEmbedsTheFirstInputOnly)
{
    window->show();
    nodegraph::NodeGraph* graph = window->graph();
    const QString threshold = kinds().filter(QStringLiteral("threshold")).value(0);
    ASSERT_FALSE(threshold.isEmpty());
    // (node type, input, a text wider than the input was built for)
    const std::vector<std::tuple<QString, QString, std::string>> cases{
        {threshold, QStringLiteral("thresh"), "127.00000000000001 + 0.5 * 3"},
        {QStringLiteral("basic.variable.VAR"), QStringLiteral("var_value"), "a value much longer than the field had room for"},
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
        EXPECT_EQ(lineEditOf(unseen.back(), input)->text(), QString::fromStdString(text));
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

/// The input a user types into: the only line edit of the widget, or a Kwargs row's value.
QLineEdit* typedInput(BaseNode* node, const QString& widget)
{
    nodegraph::NodeBaseWidget* found = node ? node->view()->get_widget(widget) : nullptr;
    if (!found)
        return nullptr;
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
                add->groupBox()->findChild<QPushButton*>()->click();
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
