// What a user sees in a function node's field fed by a pipe, on a real X display with Qt's mouse
// events (QTest): a slider dragged to a value and a run show, in the field and in the canvas's
// picture of it, the value the run used; a field fed an array by an upstream run shows the
// array's text.

#include "shown_window_fixture.hpp"

#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QAbstractButton>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace window_test {
namespace {

using plexora::callable::CallableBlock;

constexpr const char* kCannyAndEyeClasses = R"(
from orvane_ext_plexora.core.library_binder import LibraryBinder
function_classes = []
for module, label, patterns in (("cv2", "cv2.functions", ["^Canny$"]), ("numpy", "numpy.functions", ["^eye$"])):
    function_classes += LibraryBinder(module, label, patterns, [], 10, None).get_node_classes()
)";

class PushedFieldTextTest : public ShownWindowTest {
protected:
    PushedFieldTextTest()
        : ShownWindowTest(true, kCannyAndEyeClasses)
    {
    }

    nodegraph::BaseNode* create(const QString& kind, QPointF at)
    {
        const QString type = nodeTypeContaining(kind);
        return graph->create_node(type.isEmpty() ? kind : type, {}, false, at);
    }

    /// Where a point of an embedded widget's inner widget is in the view.
    QPoint inView(const nodegraph::NodeBaseWidget* widget, const QWidget* inner, QPoint at) const
    {
        const QPoint inFrame = inner->mapTo(widget->groupBox(), at);
        return viewer->mapFromScene(widget->mapToScene(QPointF(inFrame)));
    }

    /// The canvas as drawn now, where `field` lies.
    QImage canvasAt(const nodegraph::NodeBaseWidget* widget, const QWidget* field) const
    {
        const QRect area(inView(widget, field, QPoint(0, 0)), field->size());
        return viewer->viewport()->grab(area).toImage();
    }

    /// The text a field shows for a pushed value (the value's `str`): here, what `node` recorded
    /// for its output `port`.
    static QString textOf(nodegraph::BaseNode* node, const QString& port)
    {
        pybind11::gil_scoped_acquire gil;
        return QString::fromStdString(pybind11::str(plexora::callable::recordedValue(node, port)).cast<std::string>());
    }

    /// Clicks a button inside a node's embedded widget with the mouse, at its place in the view.
    void click(const nodegraph::NodeBaseWidget* widget, const QAbstractButton* button) const
    {
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, inView(widget, button, button->rect().center()));
    }
};

TEST_F(PushedFieldTextTest, ASliderDraggedByTheMouseAndARunShowTheUsedValueInTheFieldAndOnTheCanvas)
{
    nodegraph::BaseNode* slider = create(QStringLiteral("basic.intslider.IntSlider"), QPointF(0, 0));
    auto* canny = dynamic_cast<CallableBlock*>(create(QStringLiteral("Canny"), QPointF(380, 0)));
    auto* eye = dynamic_cast<CallableBlock*>(create(QStringLiteral("eye"), QPointF(0, 320)));
    ASSERT_TRUE(slider && canny && eye);
    slider->set_property(QStringLiteral("end"), std::string("255"));
    eye->set_property(QStringLiteral("N"), std::string("6"));
    eye->set_property(QStringLiteral("dtype"), std::string("'uint8'"));
    canny->set_property(QStringLiteral("threshold2"), std::string("300"));
    slider->get_output(QStringLiteral("value"))->connect_to(canny->get_input(QStringLiteral("threshold1")));
    eye->get_output(QStringLiteral("result"))->connect_to(canny->get_input(QStringLiteral("image")));
    viewer->resetTransform();
    viewer->centerOn(QPointF(300, 250));
    pump(100);

    nodegraph::NodeBaseWidget* thresholdWidget = canny->view()->get_widget(QStringLiteral("threshold1"));
    nodegraph::NodeBaseWidget* imageWidget = canny->view()->get_widget(QStringLiteral("image"));
    nodegraph::NodeBaseWidget* sliderWidget = slider->view()->get_widget(QStringLiteral("range_slider"));
    ASSERT_TRUE(thresholdWidget && imageWidget && sliderWidget);
    auto* threshold = qobject_cast<QLineEdit*>(thresholdWidget->get_custom_widget());
    auto* image = qobject_cast<QLineEdit*>(imageWidget->get_custom_widget());
    QSlider* handle = sliderWidget->get_custom_widget()->findChild<QSlider*>();
    ASSERT_TRUE(threshold && image && handle);
    ASSERT_TRUE(waitFor([&] { return threshold->text() == QStringLiteral("0"); })) << threshold->text().toStdString();
    const QImage before = canvasAt(thresholdWidget, threshold);

    // The handle dragged with the mouse, as a user drags it, most of the way along.
    const QPoint start = inView(sliderWidget, handle, handleOf(handle));
    QTest::mousePress(viewer->viewport(), Qt::LeftButton, {}, start);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(viewer->viewport(), start + QPoint(step * handle->width() * 7 / 100, 0));
    const QPoint end = start + QPoint(handle->width() * 7 / 10, 0);
    QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, {}, end);
    pump(100);
    const QString value = textOf(slider, QStringLiteral("value"));
    ASSERT_NE(value, QStringLiteral("0")) << "the drag moved the slider";

    // Both nodes run with their own buttons: the call takes the slider's value, the field shows it.
    click(eye->view()->get_widget(QStringLiteral("control_panel")), eye->makeControlPanel()->runButton());
    ASSERT_TRUE(waitFor([&] { return eye->isResultValid(); })) << eye->lastErrorMessage().value_or("");
    click(canny->view()->get_widget(QStringLiteral("control_panel")), canny->makeControlPanel()->runButton());
    ASSERT_TRUE(waitFor([&] { return canny->isResultValid(); })) << canny->lastErrorMessage().value_or("");
    {
        pybind11::gil_scoped_acquire gil;
        EXPECT_EQ(pybind11::str(canny->get_input_value(QStringLiteral("threshold1"))).cast<std::string>(),
                  value.toStdString());
    }
    EXPECT_TRUE(waitFor([&] { return threshold->text() == value; }))
        << threshold->text().toStdString() << " shown, " << value.toStdString() << " used";

    // The array pushed by the upstream run is shown as its text, without anything else redrawing.
    const QString imageText = textOf(eye, QStringLiteral("result"));
    EXPECT_TRUE(waitFor([&] { return image->text() == imageText; })) << image->text().toStdString();

    // The canvas shows the new text: its picture of the field changed and is what the field
    // draws when drawn afresh.
    pump(100);
    const QImage shown = canvasAt(thresholdWidget, threshold);
    EXPECT_NE(shown, before);
    thresholdWidget->update();
    pump(100);
    EXPECT_EQ(shown, canvasAt(thresholdWidget, threshold));
}

} // namespace
} // namespace window_test
