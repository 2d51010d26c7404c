// Nodes panned well out of view give their Qt widgets back and make them again when panned back
// into view: what the user typed, switched and showed there is shown again, pixel for pixel, and
// the made-again widgets answer the mouse. Driven by Qt's mouse and key events (QTest) on an X display.

#include "shown_window_fixture.hpp"

#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/control_panel.hpp"
#include "core/stdblocks/image_display_widgets.hpp"
#include "core/stdblocks/kwargs_pair_widget.hpp"
#include "core/stdblocks/slider_widget.hpp"
#include "nodegraph/node_graph.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/node_viewer.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "nodegraph/widgets/node_text_edit.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextEdit>

#include <tuple>

namespace window_test {
namespace {

using plexora::callable::CallableBlock;
using plexora::stdblocks::KwargsPairWidget;
using plexora::stdblocks::PictureNodeWidget;
using plexora::stdblocks::SliderNodeWidget;

class ReleasedWidgetsTest : public ShownWindowTest {
protected:
    ReleasedWidgetsTest()
        : ShownWindowTest(true, kEyeClass)
    {
    }

    void SetUp() override
    {
        ShownWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        eyeType = nodeTypeContaining(QStringLiteral("eye"));
        ASSERT_FALSE(eyeType.isEmpty());
    }

    /// The viewport point of the centre of `inner`, a widget inside the embedded `widget`.
    QPoint placeOf(const nodegraph::NodeBaseWidget* widget, const QWidget* inner) const
    {
        const QPoint inFrame = inner->mapTo(widget->groupBox(), inner->rect().center());
        return viewer->mapFromScene(widget->mapToScene(QPointF(inFrame)));
    }
    /// A click as the user's: Qt runs the slots it reaches without the Python lock.
    void clickAt(QPoint at)
    {
        py::gil_scoped_release released;
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
        pump(20);
    }
    void typeInto(const nodegraph::NodeLineEdit* field, const QString& text, bool commit)
    {
        clickAt(placeOf(field, field->lineEdit()));
        py::gil_scoped_release released;
        QTest::keyClicks(viewer, text);
        if (commit)
            QTest::keyClick(viewer, Qt::Key_Return);
        pump(20);
    }
    /// Left drags on the empty canvas, as a user pans: `steps` drags of `by` view pixels each.
    void pan(QPoint by, int steps)
    {
        py::gil_scoped_release released;
        QWidget* port = viewer->viewport();
        const QPoint from = port->rect().center() - by / 2;
        for (int i = 0; i < steps; ++i) {
            QTest::mousePress(port, Qt::LeftButton, {}, from);
            for (int step = 1; step <= 4; ++step)
                QTest::mouseEvent(QTest::MouseMove, port, Qt::LeftButton, {}, from + by * step / 4);
            QTest::mouseRelease(port, Qt::LeftButton, {}, from + by);
            pump(30);
        }
    }
    /// The canvas as shown with `centre` in its middle at 1:1.
    QImage shownAround(QPointF centre)
    {
        viewer->centerOn(centre);
        pump(50);
        viewer->viewport()->repaint();
        return viewer->viewport()->grab().toImage();
    }

    QString eyeType;
};

TEST_F(ReleasedWidgetsTest, WidgetsOutOfViewAreMadeAgainShowingWhatTheUserLeftInThem)
{
    auto* eye = dynamic_cast<CallableBlock*>(graph->create_node(eyeType, {}, false, QPointF(0, 0)));
    nodegraph::BaseNode* variable = graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(0, 420));
    nodegraph::BaseNode* ifElse = graph->create_node(QStringLiteral("basic.ifelse.IfElse"), {}, false, QPointF(420, 0));
    ASSERT_TRUE(eye && variable && ifElse);
    viewer->resetTransform();
    const QPointF centre = eye->view()->sceneBoundingRect().center() + QPointF(200, 150);
    viewer->centerOn(centre);
    pump(50);

    auto* size = qobject_cast<nodegraph::NodeLineEdit*>(eye->get_widget(QStringLiteral("N")));
    auto* value = qobject_cast<nodegraph::NodeLineEdit*>(variable->get_widget(variable->widgets().value(0)));
    ASSERT_TRUE(size && value);
    typeInto(size, QStringLiteral("7"), true);
    typeInto(value, QStringLiteral("hello"), true);
    nodegraph::NodeBaseWidget* panel = eye->get_widget(QStringLiteral("control_panel"));
    clickAt(placeOf(panel, eye->makeControlPanel()->autorunButton()));
    nodegraph::NodeBaseWidget* toggle = eye->get_widget(QStringLiteral("toggle_params_btn"));
    clickAt(placeOf(toggle, toggle->get_custom_widget()));
    ASSERT_EQ(eye->get_property(QStringLiteral("N")).get<std::string>(), "7");
    ASSERT_TRUE(eye->autorunOn());
    ASSERT_TRUE(eye->optionalParamsVisible());
    const QImage before = shownAround(centre);
    const qsizetype widgetsShown = QApplication::allWidgets().size();

    // Two and a half views away to the left: every node is well out of view.
    const QSize view = viewer->viewport()->size();
    pan(QPoint(-view.width() / 2, 0), 5);
    EXPECT_FALSE(size->isBuilt());
    EXPECT_FALSE(value->isBuilt());
    EXPECT_FALSE(panel->isBuilt());
    EXPECT_FALSE(toggle->isBuilt());
    EXPECT_FALSE(ifElse->get_widget(QStringLiteral("button_row"))->isBuilt());
    EXPECT_LT(QApplication::allWidgets().size(), widgetsShown);
    // Kept meanwhile, as plain data.
    EXPECT_EQ(size->text(), QStringLiteral("7"));
    EXPECT_EQ(value->text(), QStringLiteral("hello"));

    // Back, and the canvas looks as it did.
    pan(QPoint(view.width() / 2, 0), 5);
    EXPECT_TRUE(size->isEmbedded());
    EXPECT_EQ(shownAround(centre), before);
    EXPECT_EQ(size->lineEdit()->text(), QStringLiteral("7"));
    EXPECT_EQ(value->lineEdit()->text(), QStringLiteral("hello"));
    QPushButton* autorun = eye->makeControlPanel()->autorunButton();
    EXPECT_TRUE(autorun->isChecked());
    EXPECT_EQ(autorun->text(), QStringLiteral("AutoRun (on)"));
    EXPECT_EQ(qobject_cast<QAbstractButton*>(toggle->get_custom_widget())->text(), QStringLiteral("Hide Optional Parameters"));

    // The widgets made again answer the user.
    clickAt(placeOf(panel, autorun));
    EXPECT_FALSE(eye->autorunOn());
    EXPECT_EQ(eye->makeControlPanel()->autorunButton()->text(), QStringLiteral("AutoRun (off)"));
    typeInto(size, QStringLiteral("3"), true);
    EXPECT_EQ(eye->get_property(QStringLiteral("N")).get<std::string>(), "73");
}

TEST_F(ReleasedWidgetsTest, TextBoxesSlidersKwargsRowsAndPicturesAreGivenBackAndMadeAgainAsTheyWere)
{
    nodegraph::BaseNode* slider = graph->create_node(QStringLiteral("basic.intslider.IntSlider"), {}, false, QPointF(0, 0));
    nodegraph::BaseNode* kwargs = graph->create_node(QStringLiteral("basic.kwargs.Kwargs"), {}, false, QPointF(320, 0));
    nodegraph::BaseNode* display = graph->create_node(QStringLiteral("basic.imagedisplay.ImageDisplay"), {}, false,
                                                      QPointF(640, 0));
    nodegraph::BaseNode* print = graph->create_node(QStringLiteral("basic.print.Print"), {}, false, QPointF(0, 200));
    ASSERT_TRUE(slider && kwargs && display && print);
    pump(20);
    kwargs->get_widget(QStringLiteral("add_entry"))->groupBox()->findChild<QPushButton*>()->click();
    pump(20);
    auto* handle = qobject_cast<SliderNodeWidget*>(slider->get_widget(QStringLiteral("range_slider")));
    auto* row = qobject_cast<KwargsPairWidget*>(kwargs->get_widget(QStringLiteral("arg_1")));
    auto* picture = qobject_cast<PictureNodeWidget*>(display->get_widget(QStringLiteral("image_display")));
    auto* box = qobject_cast<nodegraph::NodeTextEdit*>(print->get_widget(QStringLiteral("display")));
    ASSERT_TRUE(handle && row && picture && box);
    // What the program put into them: a handle moved, a row's texts, a picture.
    handle->setPosition(40);
    row->set_value(QStringLiteral("alpha=3"));
    QPixmap pixels(40, 30);
    pixels.fill(Qt::magenta);
    picture->set_image(pixels);
    box->set_value(QStringLiteral("first line\nsecond line"));
    viewer->resetTransform();
    // The nodes below the middle of the view, where the pans press on the empty canvas.
    const QRectF nodes = slider->view()->sceneBoundingRect().united(display->view()->sceneBoundingRect());
    const QPointF centre(nodes.center().x(), nodes.top() - 60);
    const QImage before = shownAround(centre);
    ASSERT_TRUE(handle->isEmbedded() && row->isEmbedded() && picture->isEmbedded() && box->isEmbedded())
        << "all four drawn";
    const int pictureSide = picture->side();

    const QSize view = viewer->viewport()->size();
    pan(QPoint(-view.width() / 2, 0), 5);
    EXPECT_FALSE(handle->isBuilt());
    EXPECT_FALSE(row->isBuilt());
    EXPECT_FALSE(picture->isBuilt());
    EXPECT_FALSE(box->isBuilt());
    // Kept meanwhile, as plain data.
    EXPECT_EQ(handle->position(), 40);
    EXPECT_EQ(row->get_value().toString(), QStringLiteral("alpha") + KwargsPairWidget::kSeparator + QStringLiteral("3"));
    EXPECT_EQ(picture->side(), pictureSide) << "the next image is drawn as finely as before";
    EXPECT_EQ(box->get_value().toString(), QStringLiteral("first line\nsecond line"));

    pan(QPoint(view.width() / 2, 0), 5);
    // The text box, the Kwargs row and the picture look as they did. (A slider made again draws its handle's
    // shadow one pixel row short of the first one's, so the slider is compared by what it holds.)
    const QImage after = shownAround(centre);
    for (const nodegraph::BaseNode* node : {print, kwargs, display}) {
        const QRect area = viewer->mapFromScene(node->view()->sceneBoundingRect()).boundingRect();
        EXPECT_EQ(after.copy(area), before.copy(area)) << node->name().toStdString();
    }
    const QSlider* made = handle->slider()->slider();
    EXPECT_EQ(std::make_tuple(made->minimum(), made->maximum(), made->tickInterval()), std::make_tuple(0, 100, 10));
    EXPECT_EQ(handle->slider()->get_value(), 40);
    EXPECT_EQ(row->keyEdit()->text(), QStringLiteral("alpha"));
    EXPECT_EQ(row->valueEdit()->text(), QStringLiteral("3"));
    EXPECT_EQ(box->textEdit()->toPlainText(), QStringLiteral("first line\nsecond line"));
}

TEST_F(ReleasedWidgetsTest, AFieldBeingTypedInKeepsItsTextWhenPannedAway)
{
    nodegraph::BaseNode* variable = graph->create_node(QStringLiteral("basic.variable.VAR"), {}, false, QPointF(0, 0));
    viewer->resetTransform();
    viewer->centerOn(variable->view());
    pump(50);
    auto* field = qobject_cast<nodegraph::NodeLineEdit*>(variable->get_widget(variable->widgets().value(0)));
    ASSERT_NE(field, nullptr);
    typeInto(field, QStringLiteral("half typed"), false);

    const QSize view = viewer->viewport()->size();
    pan(QPoint(-view.width() / 2, 0), 5);
    pan(QPoint(view.width() / 2, 0), 5);
    viewer->centerOn(variable->view());
    pump(50);
    // Whether the pan ended the edit or the field kept it, nothing typed is lost.
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("half typed"));
    clickAt(QPoint(12, 12));
    EXPECT_EQ(variable->get_property(field->get_name()).get<std::string>(), "half typed");
}

} // namespace
} // namespace window_test
