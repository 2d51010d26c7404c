// The print node and its previews, the image display, and saving into the host's workspace.

#include "stdblocks_fixture.hpp"

#include "core/stdblocks/image_display_node.hpp"
#include "core/stdblocks/image_display_widgets.hpp"
#include "core/stdblocks/print_node.hpp"
#include "core/stdblocks/save_to_workspace.hpp"
#include "core/stdblocks/value_preview.hpp"
#include "core/stdblocks/var_node.hpp"
#include "core/theming/app_context_carrier.hpp"

#include "host/app_context.hpp"
#include "host/host_python.hpp"
#include "host/host_window.hpp"
#include "host/workspace_view.hpp"

#include "nodegraph/port.hpp"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

using namespace stdblocks_test;
using plexora::stdblocks::ImageDisplay;
using plexora::stdblocks::Print;
using plexora::stdblocks::SaveToWorkspace;
using plexora::stdblocks::VarNode;

namespace {

// Drives nodes in a test graph as a user or a connected node would: values come through
// updateInputWidget, a pipe or typed text, and the checks read back the node's text fields, log
// lines, pictures or stored variables. The Python namespace ns() is shared within a test, so names
// that a test defines there are visible to the expressions it evaluates later. The two workspace
// fixtures extend this one by placing the graph's widget inside a window that carries an
// application context, which a save needs. Their teardown releases that window before the base
// fixture finishes.
class Output : public BuiltinTest {
protected:
    // The pointer is borrowed: the node belongs to the graph and is gone once the graph is reset.
    Print* printer() { return add<Print>("basic.print.Print"); }
    ImageDisplay* display() { return add<ImageDisplay>("basic.imagedisplay.ImageDisplay"); }
    std::string preview(const std::string& expression) { return plexora::stdblocks::formatValuePreview(pyEval(expression)); }
};

// --- print ---------------------------------------------------------------------------------------

TEST_F(Output, PreviewsNameTheTypeAndBoundTheContent)
{
    // The imports have to run before the tables are walked, because the expressions are evaluated
    // later against this namespace.
    py::exec("import numpy, pandas", ns());
    // The expected texts are complete, so a changed space or line break fails. Several rows sit
    // beside a limit: 32 bytes show without a hex line, while 33 bytes further down get one.
    const std::vector<std::pair<std::string, std::string>> exact{
        {"None", "Input is None\n(No data received or connection not executed)"},
        {"[]", "Empty list\n[list] length=0\nCollection has no elements"},
        {"()", "Empty tuple\n[tuple] length=0\nCollection has no elements"},
        {"'   '", "Whitespace-Only String\n[str] length=3\nString contains only whitespace: '   '"},
        {"bytearray()", "Empty bytearray\n[bytearray] length=0\nbytearray(b'')"},
        {"float('nan')", "NaN (Not a Number)\n[float] nan"},
        {"float('-inf')", "Infinity\n[float] -inf"},
        {"True", "\u2713 [bool] True"},
        {"'x' * 60", "\u2713 [str] '" + std::string(60, 'x') + "'"},
        {"len", "\u2713 [builtin_function_or_method] <callable>\nDoc: Return the number of items in a container."},
        {"b'a' * 32", "\u2713 [bytes] length=32 bytes\nb'" + std::string(32, 'a') + "'"},
    };
    for (const auto& [expression, text] : exact)
        EXPECT_EQ(preview(expression), text) << expression;

    // The length is counted in bytes of UTF-8, where the check mark takes three: 22 bytes up to
    // and including the line break, then 20 for the shortened list.
    EXPECT_EQ(preview("list(range(101))").substr(0, 42), "\u2713 [list] length=101\n[0, 1, 2, 3, 4, ...,");
    EXPECT_TRUE(preview("{i: i for i in range(51)}").ends_with("\n  ...\n}"));
    // The size line changes unit at 1024 bytes: 128 elements of 8 bytes are exactly 1024 and read
    // 1.00 KB, while 1023 one-byte elements in the next check stay in bytes.
    EXPECT_TRUE(preview("numpy.zeros(128)").starts_with(
        "\u2713 [numpy.ndarray]\nshape=(128,), dtype=float64, size=128, 1.00 KB\n"));
    EXPECT_TRUE(preview("numpy.zeros(1023, dtype=numpy.uint8)").find(", 1023 bytes\n") != std::string::npos);
    EXPECT_TRUE(preview("pandas.DataFrame({'a': [1, 2]})").starts_with(
        "\u2713 [pandas.core.frame.DataFrame]\nshape=(2, 1) (rows=2, cols=1)\ndtypes:\na    int64\n\n"));
    EXPECT_TRUE(preview("pandas.Series([1.5])").starts_with("\u2713 [pandas.core.series.Series]\nlength=1, dtype=float64\n"));
    // One byte past the 32 that are shown whole: the text is cut and a hex line lists the first 16
    // bytes.
    EXPECT_TRUE(preview("b'a' * 33").ends_with("...\nHex: 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61..."));
    // BadList fails in both len and str, so the regular text and the fallback text each hit an
    // exception. The class named DataFrame has a to_string method but none of the other members of
    // a pandas frame, such as shape.
    py::exec(R"(
class BadList(list):
    def __len__(self):
        raise ValueError('no len')
    def __str__(self):
        raise ValueError('no str')
class DataFrame:
    def to_string(self):
        return 'fake'
)", ns());
    // An exception raised by the value must end up in the text and not escape to the caller, even
    // when the fallback conversion raises as well.
    EXPECT_EQ(preview("BadList()"),
              "Error Formatting Value\n[BadList]\nError: ValueError: no len\n\nFallback display:\n<unable to convert to string>");
    // A look-alike of a pandas frame still gets a text.
    EXPECT_EQ(preview("DataFrame()").substr(0, 24), "Object with No Attribute");
}

TEST_F(Output, EveryRuleOfThePreviewHasItsText)
{
    py::exec("import numpy, pandas, pprint, types", ns());
    // The marker in the shortened set is quoted because it is itself an element, a string added to
    // the first ten numbers. A numpy.float64 reads like a plain number because it derives from
    // Python's float, whereas numpy.int64 does not derive from int and gets the longer form with
    // its module name. The text of 1001 characters keeps 500 at either end, and the break around
    // its dots is a written backslash and n, not a real line break.
    const std::vector<std::pair<std::string, std::string>> exact{
        {"set()", "Empty Set\n[set] length=0\nSet has no elements"},
        {"{3}", "\u2713 [set] length=1\n{3}"},
        {"set(range(101))", "\u2713 [set] length=101\n{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, '...'}"},
        {"frozenset()", "\u2713 [frozenset]\nfrozenset()"}, // no set here: any other value
        {"{}", "Empty Dictionary\n[dict] keys=0\nDictionary has no key-value pairs"},
        {"''", "Empty String\n[str] length=0\nString is empty: ''"},
        {"'a\\nb'", "\u2713 [str] length=3\n'a\\nb'"},
        {"'x' * 1001", "\u2713 [str] length=1001 (truncated)\n'" + std::string(500, 'x') + "\\n...\\n"
                           + std::string(500, 'x') + "'"},
        {"b''", "Empty bytes\n[bytes] length=0\nb''"},
        {"1+2j", "\u2713 [complex] (1+2j)"},
        {"numpy.float64(0.5)", "\u2713 [float64] 0.5"},
        {"numpy.int64(3)", "\u2713 [numpy.int64]\n3"},
        {"numpy.zeros((0, 3))", "Empty NumPy Array\n[numpy.ndarray] shape=(0, 3), dtype=float64\nArray has no elements"},
        {"numpy.arange(10)", "\u2713 [numpy.ndarray]\nshape=(10,), dtype=int64, size=10, 80 bytes\n[0 1 2 3 4 5 6 7 8 9]"},
        {"numpy.arange(11)", "\u2713 [numpy.ndarray]\nshape=(11,), dtype=int64, size=11, 88 bytes\n[ 0  1  2 ...  8  9 10]"},
        {"pandas.DataFrame()", "Empty DataFrame\n[pandas.core.frame.DataFrame] shape=(0, 0)\nDataFrame has no data"},
        {"pandas.Series([], dtype=float)", "Empty Series\n[pandas.core.series.Series] length=0\nSeries has no data"},
        {"lambda: None", "Object with No Attributes\n[function]\nObject has no attributes in __dict__"},
    };
    for (const auto& [expression, text] : exact)
        EXPECT_EQ(preview(expression), text) << expression;

    // Tuples share the shortened form of lists, square brackets included; only the type name in
    // the header tells them apart.
    EXPECT_TRUE(preview("tuple(range(150))").starts_with("\u2713 [tuple] length=150\n[0, 1, 2, 3, 4, ..., 145,"));
    // 262144 elements of 8 bytes are 2097152 bytes, exactly 2 times 1024 times 1024.
    EXPECT_TRUE(preview("numpy.zeros(262144)").find(", 2.00 MB\n") != std::string::npos);
    // More than 20 attributes: the first ten, then how many more.
    py::exec("many = types.SimpleNamespace(**{f'a{i}': i for i in range(21)})", ns());
    // The expected middle part comes from Python's own pprint with fixed settings, so the test
    // does not depend on how a given Python version lays out the lines.
    const std::string firstTen = pyEval("pprint.pformat(dict(list(vars(many).items())[:10]), width=60, "
                                        "compact=False, depth=3)").cast<std::string>();
    // The last character of the pprint text is the closing brace; it is cut off so that the line
    // with 21 - 10 = 11 remaining attributes can go before it.
    EXPECT_EQ(preview("many"), "\u2713 [types.SimpleNamespace] attributes=21\n" + firstTen.substr(0, firstTen.size() - 1)
                                  + "\n  ... (11 more attributes)\n}");
}

TEST_F(Output, ThePrintNodeShowsOneLineCutTo500Characters)
{
    Print* node = printer();
    // A new node has already handled None before anything is connected, so both the text and the
    // log entry are there from the start.
    EXPECT_EQ(text(node, "display"), QStringLiteral("Input is None (No data received or connection not executed)"));
    EXPECT_TRUE(logged("INFO", "Print node: Displayed <No data> (input is None)"));
    auto* var = add<VarNode>(plexora::stdblocks::VariableType);
    type(var, "var_value", "5");
    connect(var, "out", node, "in");
    // Drawing the pipe is enough to deliver the value; nothing is run here. The typed 5 arrives as
    // an int, not as text.
    EXPECT_EQ(text(node, "display"), QStringLiteral("\u2713 [int] 5"));
    // The port name passed in does not matter to this node. The preview's line break between the
    // header and the content becomes a space, as the field holds one line.
    node->updateInputWidget("anything", pyEval("{'a': 1, 'b': 2}"));
    EXPECT_EQ(text(node, "display"), QStringLiteral("\u2713 [dict] keys=2 {'a': 1, 'b': 2}"));
    // Previews of 500 characters (counted as Python counts them) show whole; 501 are cut.
    node->updateInputWidget("in", pyEval("'\U0001F600' * 479"));
    EXPECT_EQ(py::len(py::str(text(node, "display").toStdString())), 500u);
    node->updateInputWidget("in", pyEval("'\U0001F600' * 480"));
    const py::str shown(text(node, "display").toStdString());
    // One character more makes 501, so the first 500 are kept and three dots follow. The cut
    // removes the closing quote, and no emoji may be split in half, which is why the end is
    // compared as well.
    EXPECT_EQ(py::len(shown), 503u);
    EXPECT_TRUE(shown.attr("endswith")("\U0001F600...").cast<bool>());
    // Removing the pipe must also clear the old value, otherwise the node would go on showing data
    // that it no longer receives.
    var->get_output("out")->disconnect_from(node->get_input("in"));
    EXPECT_EQ(text(node, "display"), QStringLiteral("Input is None (No data received or connection not executed)"));
    node->update_model();
    EXPECT_FALSE(node->has_property("refresh"));
}

// --- image display -------------------------------------------------------------------------------

TEST(ImageDisplayWidgets, ThePictureIsCentredScaledAndNeverZeroWide)
{
    using plexora::stdblocks::ImageDisplayWidget;
    ImageDisplayWidget widget;
    widget.resize(180, 180);
    // 360 by 180 is halved to 180 by 90 and starts at (180 - 90) / 2 = 45. A small picture is
    // enlarged to fill the square. 1 by 1000 would scale to a width of 0.18, which is raised to 1
    // and starts at (180 - 1) / 2 = 89.
    const std::vector<std::tuple<QSize, QRect>> cases{
        {{360, 180}, {0, 45, 180, 90}}, {{10, 10}, {0, 0, 180, 180}}, {{1, 1000}, {89, 0, 1, 180}}};
    for (const auto& [size, rect] : cases) {
        QPixmap pixmap(size);
        pixmap.fill(Qt::red);
        widget.set_image(pixmap);
        EXPECT_EQ(widget.targetRect(), rect);
    }
    ImageDisplayWidget narrow(nullptr, 0, 0);
    narrow.set_image(widget.pixmap());
    // A widget one pixel wide yields an empty target although it has a picture, so code that
    // paints has to cope with an empty rectangle.
    narrow.resize(1, 100);
    EXPECT_TRUE(narrow.targetRect().isEmpty());
    EXPECT_EQ(widget.sizeHint(), QSize(180, 180));
    EXPECT_EQ(ImageDisplayWidget(nullptr, 0, 0).sizeHint(), QSize(400, 400));
    EXPECT_EQ(ImageDisplayWidget(nullptr, 200).sizeHint(), QSize(200, 200));
}

TEST(ImageDisplayWidgets, TheFrameSliderAnnouncesOnlyTheUsersMoves)
{
    plexora::stdblocks::FrameSliderPanel panel;
    QSignalSpy spy(&panel, &plexora::stdblocks::FrameSliderPanel::frame_changed);
    // A position outside the range is clamped to the first or last frame: 25 of 10 frames becomes
    // 9, and -3 becomes 0. With no frames the label reads 0/0 and not 0/-1.
    const std::vector<std::tuple<int, int, QString>> cases{{10, 0, "0/9"}, {10, 25, "9/9"}, {10, -3, "0/9"}, {0, 0, "0/0"}};
    for (const auto& [frames, current, label] : cases) {
        panel.set_frame_range(frames, current);
        EXPECT_EQ(panel.valueLabel()->text(), label);
    }
    panel.set_frame_range(10);
    panel.set_frame(100);
    EXPECT_EQ(panel.slider()->value(), 9);
    // None of the calls above may emit the signal: if code that sets the frame were answered by
    // frame_changed, a listener that updates the panel could trigger itself.
    EXPECT_EQ(spy.count(), 0);
    // Moving the inner slider directly takes the path of a user's drag, so exactly one signal with
    // the new index is due.
    panel.slider()->setValue(4);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 4);
    EXPECT_EQ(panel.valueLabel()->text(), QStringLiteral("4/9"));
}

TEST_F(Output, EveryElementTypeAndLayoutIsShownWithItsInfoLine)
{
    ImageDisplay* node = display();
    py::exec("import numpy as np", ns());
    // Shapes are height first, while the info line puts the width first. A last axis of 1, 3 or 4
    // is read as channels; the 16 in (10, 16, 16) is not, so that array is ten grey frames. In the
    // first row the remainders 0 to 247 plus 3 give the range 3 to 250 without overflowing a byte.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"np.full((480, 640, 3), 3, np.uint8) + (np.arange(640) % 248).astype(np.uint8)[None, :, None]",
         "RGB 640\u00d7480 uint8 | [3,250]"},
        {"np.arange(12, dtype=np.uint16).reshape(3, 4) * 1000", "Gray 4\u00d73 uint16 | [0,11000]"},
        {"np.linspace(0.0123, 0.987, 64, dtype=np.float32).reshape(8, 8)", "Gray 8\u00d78 float32 | [0.0123,0.987]"},
        {"np.zeros((5, 6, 4), np.uint8)", "RGBA 6\u00d75 uint8 | [0,0]"},
        {"np.eye(4, dtype=bool)", "Gray 4\u00d74 bool | [0,1]"},
        {"np.zeros((7, 5, 1), np.int16)", "Gray 5\u00d77 int16 | [0,0]"},
        {"np.zeros((10, 16, 16), np.float64)", "Gray 16\u00d716 f0/9 float64 | [0,0]"},
        {"np.array([[-128, 127]], np.int8)", "Gray 2\u00d71 int8 | [-128,127]"},
        {"np.array([[-5, 7]], np.int32)", "Gray 2\u00d71 int32 | [-5,7]"},
        {"np.array([[0, 4000000000]], np.uint32)", "Gray 2\u00d71 uint32 | [0,4000000000]"},
        {"np.array([[0.5, 1.25]], np.float16)", "Gray 2\u00d71 float16 | [0.5,1.25]"},
        {"np.zeros((3, 2, 2, 3), np.uint16)", "RGB 2\u00d72 f0/2 uint16 | [0,0]"},
    };
    // One node takes all cases in turn, so text, picture or frame count left over from the
    // previous array would show up as a failure.
    for (const auto& [expression, info] : cases) {
        node->updateInputWidget("in", pyEval(expression));
        EXPECT_EQ(text(node, "image_info").toStdString(), info) << expression;
        EXPECT_FALSE(node->makeImageWidget()->pixmap().isNull()) << expression;
    }
    EXPECT_FALSE(node->makeFrameSlider()->isHidden()); // the last case is a stack
    // The shape passes as two frames of 5 by 6 with two channels, and the failure appears only
    // while the picture is built. It is turned into text on the node and does not reach the
    // caller.
    node->updateInputWidget("in", pyEval("np.zeros((2, 5, 6, 2), np.uint8)"));
    EXPECT_EQ(text(node, "image_info"), QStringLiteral("Display error: Unexpected channel count after processing: 2"));
    node->updateInputWidget("in", pyEval("np.arange(5)"));
    EXPECT_EQ(text(node, "image_info"), QStringLiteral("Invalid shape: (5,)"));
    EXPECT_TRUE(logged("WARNING", "ImageDisplay: Invalid image dimensions (5,)"));
    // A plain string has the shape () once numpy looks at it, so it is refused like the
    // one-dimensional array; None counts as having no picture and is not an error.
    node->updateInputWidget("in", py::str("text"));
    EXPECT_EQ(text(node, "image_info"), QStringLiteral("Invalid shape: ()"));
    node->updateInputWidget("in", py::none());
    EXPECT_EQ(text(node, "image_info"), QStringLiteral("No image"));
}

TEST_F(Output, PixelsFollowTheDisplayRangeAndChannelOrder)
{
    ImageDisplay* node = display();
    py::exec("import numpy as np", ns());
    QImage gray = node->numpyToQImage(pyEval("np.array([[0, 5, 15, 30]], np.uint8)"), 350);
    EXPECT_EQ(gray.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(gray.pixel(2, 0)), 15);
    // Values are stretched from the range 10 to 20 onto 0 to 255 and cut to whole numbers: 15
    // gives 0.5 * 255 = 127.5, so 127. 5 lies below the range and becomes 0; 30 lies above it and
    // becomes 255.
    node->setDisplayRange(10, 20);
    gray = node->numpyToQImage(pyEval("np.array([[0, 5, 15, 30]], np.uint8)"), 350);
    EXPECT_EQ(qGray(gray.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(gray.pixel(2, 0)), 127);
    EXPECT_EQ(qGray(gray.pixel(3, 0)), 255);
    node->setDisplayRange(0, 255);
    // Three channels are taken as blue, green, red, so the array 1, 2, 3 has red 3. Four channels
    // are taken with red first, so red is 1 in the next picture.
    const QImage colour = node->numpyToQImage(pyEval("np.array([[[1, 2, 3]]], np.uint8)"), 350);
    EXPECT_EQ(colour.pixel(0, 0), qRgb(3, 2, 1));
    const QImage alpha = node->numpyToQImage(pyEval("np.array([[[1, 2, 3, 4]]], np.uint8)"), 350);
    EXPECT_EQ(alpha.pixelColor(0, 0).red(), 1);
    // A width of 3 is no multiple of the four bytes to which QImage aligns its rows. Copying the
    // nine bytes in one go would put 8 at the start of the last row where 6 belongs.
    const QImage odd = node->numpyToQImage(pyEval("np.arange(9, dtype=np.uint8).reshape(3, 3)"), 350);
    EXPECT_EQ(qGray(odd.pixel(0, 2)), 6); // rows padded by Qt, copied without shear
    EXPECT_EQ(node->numpyToQImage(pyEval("np.zeros((3000, 4000), np.uint8)"), 350).size(), QSize(334, 250));
    EXPECT_EQ(node->displayMaxSide(true), 2048);
    // A range with a NaN bound cannot scale anything, and converting NaN to an integer is
    // undefined in C++; the picture must come out as an even middle grey of 128.
    node->setDisplayRange(std::nan(""), 1.0);
    EXPECT_EQ(qGray(node->numpyToQImage(pyEval("np.ones((2, 2))"), 350).pixel(1, 1)), 128);
}

/// The grey levels of `image` as a numpy array (rows without Qt's padding).
py::object greyLevels(const QImage& image)
{
    // One byte per pixel makes the width equal to the number of useful bytes in a row, which the
    // loop below relies on.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray rows;
    for (int y = 0; y < grey.height(); ++y)
        rows.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
    // The bytes object holds its own copy of the rows and the array keeps it alive, so the result
    // stays valid after the image and the buffer are gone.
    return py::module_::import("numpy")
        .attr("frombuffer")(py::bytes(rows.constData(), static_cast<std::size_t>(rows.size())), "uint8")
        .attr("reshape")(grey.height(), grey.width());
}

TEST_F(Output, APreviewIsEveryStepthRowAndColumnFromTheFirst)
{
    ImageDisplay* node = display();
    py::exec("import numpy as np", ns());
    struct Case {
        int height, width, maxSide, step;
        QSize shown;
    };
    // The step is the longer side divided by the limit, rounded up, and each side is then divided
    // by the step, also rounded up. For 4000 by 3000 within 350 that is step 12, hence 334 by 250;
    // a height of 351 needs step 2 and leaves 176 rows.
    const Case cases[] = {
        {3000, 4000, 350, 12, {334, 250}}, // on the node: ceil(4000 / 350)
        {3000, 4000, 2048, 2, {2000, 1500}}, // in the separate window
        {350, 200, 350, 1, {200, 350}},     // fits: shown as it is
        {351, 10, 350, 2, {5, 176}},        // one row too many halves both sides
    };
    for (const Case& c : cases) {
        // 251 is prime and fits in a byte, so neighbouring pixels differ and the pattern does not
        // line up with the widths or steps used here. Starting one row or column off would
        // therefore show in the comparison.
        ns()["source"] = pyEval("(np.arange(" + std::to_string(c.height * c.width) + ") % 251).astype(np.uint8).reshape("
                                + std::to_string(c.height) + ", " + std::to_string(c.width) + ")");
        const QImage image = node->numpyToQImage(ns()["source"], c.maxSide);
        ASSERT_EQ(image.size(), c.shown) << c.width << "x" << c.height << " within " << c.maxSide;
        ns()["shown"] = greyLevels(image);
        ns()["step"] = c.step;
        EXPECT_TRUE(pyEval("np.array_equal(shown, source[::step, ::step])").cast<bool>())
            << "picked pixels, not averaged ones, for " << c.width << "x" << c.height;
    }
}

TEST_F(Output, OnlyTheShownPixelsAreConverted)
{
    // A million by a million pixels that share one element: as 32-bit floats the whole would take
    // four terabytes, the shown 350 by 350 pixels take half a megabyte.
    ImageDisplay* node = display();
    node->setDisplayRange(0.0, 1.0);
    node->makeImageWidget()->resize(350, 350);
    // broadcast_to makes a view with zero strides, so the source itself takes only one element of
    // memory. A conversion of the whole array ahead of the picking would fail here.
    node->displayImage(pyEval("__import__('numpy').broadcast_to(__import__('numpy').float64(0.5), (1000000, 1000000))"));
    // The range shown is 0 to 255 although every element is 0.5: calling displayImage directly
    // does not measure the data.
    EXPECT_EQ(text(node, "image_info"), QStringLiteral("Gray 1000000\u00d71000000 float64 | [0,255]"));
    const QPixmap& shown = node->makeImageWidget()->pixmap();
    // 1000000 / 350 is a little over 2857, so the step is 2858, and 1000000 / 2858 rounded up
    // gives 350 pixels a side.
    EXPECT_EQ(shown.size(), QSize(350, 350)); // every 2858th row and column
    EXPECT_EQ(qGray(shown.toImage().pixel(200, 100)), 127);
}

TEST_F(Output, ThePictureIsPaintedScaledWithHardEdges)
{
    // One-pixel stripes painted at half size: the painter picks stripes; no averaged copy is made.
    ImageDisplay* node = display();
    node->makeImageWidget()->resize(180, 180);
    QImage stripes(360, 360, QImage::Format_Grayscale8);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    node->makeImageWidget()->set_image(QPixmap::fromImage(stripes));
    const QRect target = node->makeImageWidget()->targetRect();
    ASSERT_EQ(target.size(), QSize(180, 180));
    ns()["painted"] = greyLevels(node->makeImageWidget()->grab().toImage().copy(target));
    // Smooth scaling would blend a black and a white column into a grey near 127, so pure black
    // and white prove that single pixels were picked.
    EXPECT_TRUE(pyEval("bool(((painted == 0) | (painted == 255)).all())").cast<bool>())
        << "no mixed grey between the stripes";
}

TEST_F(Output, NanAndInfinityKeepAFiniteRange)
{
    ImageDisplay* node = display();
    plexora::callable::CallableBlock* source =
        addFunction("import numpy as np\ndef picture():\n    return np.array([[np.nan, 0.2], [np.inf, 0.9]])\n", "picture");
    // The function runs before the pipe exists, and its result may arrive later through the event
    // loop. The wait below keeps processing events for up to two seconds until the node has its
    // array.
    source->on_run_clicked();
    connect(source, "result", node, "in");
    ASSERT_TRUE(QTest::qWaitFor([node] { return !node->imageData().is_none(); }, 2000));
    // NaN and infinity are left out when the limits are measured, leaving 0.2 and 0.9. Were they
    // included, the range could not be used to scale the finite pixels.
    EXPECT_DOUBLE_EQ(node->dataMin(), 0.2);
    EXPECT_DOUBLE_EQ(node->dataMax(), 0.9);
    EXPECT_DOUBLE_EQ(node->displayMin(), 0.2);
    EXPECT_DOUBLE_EQ(node->displayMax(), 0.9);
    EXPECT_EQ(text(node, "image_info"), QStringLiteral("Gray 2\u00d72 float64 | [0.2,0.9]"));
}

TEST_F(Output, StacksStepThroughFramesAndTheWindowClosesWithTheNode)
{
    ImageDisplay* node = display();
    node->updateInputWidget("in", pyEval("__import__('numpy').arange(10 * 4 * 5).reshape(10, 4, 5)"));
    EXPECT_EQ(node->makeFrameSlider()->slider()->maximum(), 9);
    node->makeFrameSlider()->slider()->setValue(7);
    EXPECT_EQ(node->frameIndex(), 7);
    // The range belongs to the whole stack: frame 7 alone holds 140 to 159, yet the line says 0 to
    // 199. Brightness thus stays comparable from frame to frame.
    EXPECT_EQ(text(node, "image_info"), QStringLiteral("Gray 5\u00d74 f7/9 int64 | [0,199]"));
    node->updateInputWidget("in", pyEval("__import__('numpy').zeros((5, 4, 5))"));
    // A new stack starts at its first frame; the old index 7 would lie outside these five frames.
    EXPECT_EQ(node->frameIndex(), 0);

    node->onShowWindowClicked();
    // QPointer turns null when the dialog is destroyed, which lets the last check detect the
    // deletion without touching freed memory.
    QPointer<QDialog> window = node->separateWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Image Display - ") + node->name());
    // A second click has to reuse the open window and not create another one.
    node->onShowWindowClicked();
    EXPECT_EQ(node->separateWindow(), window.data());
    graph.reset(); // the node goes with its graph
    EXPECT_TRUE(window.isNull());
}

// --- save to workspace ---------------------------------------------------------------------------

/// A main window that carries a host context, as the editor window does.
class HostWindow : public QMainWindow, public plexora::AppContextCarrier {
public:
    explicit HostWindow(py::object context) { *m_context = std::move(context); }
    // The handle is borrowed: this window holds the reference, so the handle must not be used
    // after the window is gone.
    py::handle appContext() const override { return *m_context; }

private:
    Held<> m_context;
};

class Workspace : public Output {
protected:
    void SetUp() override
    {
        Output::SetUp();
        // update_workspace_data replaces the whole dictionary. A node that sent just its new
        // variable would wipe out the entry 'existing', so a save must read the current data, add
        // to it and send everything back.
        py::exec(R"(
class WorkspaceManager:
    def __init__(self):
        self.data = {'existing': 1}
    def get_workspace_data(self):
        return self.data
    def update_workspace_data(self, mapping):
        self.data = dict(mapping)
class Context:
    def __init__(self, manager):
        self.manager = manager
    def get_component(self, name):
        return self.manager if name == 'workspace_manager' else None
manager = WorkspaceManager()
context = Context(manager)
)", ns());
        window = std::make_unique<HostWindow>(ns()["context"]);
        // The node finds the context through the windows above its graph's widget, so the widget
        // has to sit in this window. Qt hands the widget's ownership to the window as well.
        window->setCentralWidget(graph->widget());
        node = add<SaveToWorkspace>("basic.workspace.SaveToWorkspace");
    }
    void TearDown() override
    {
        window.reset();
        Output::TearDown();
    }
    // The attribute is looked up on each call, because a save puts a new dictionary in its place
    // and a stored reference would show old contents.
    py::object workspace() { return ns()["manager"].attr("data"); }

    std::unique_ptr<HostWindow> window;
    SaveToWorkspace* node = nullptr;
};

TEST_F(Workspace, SaveStoresTheTypedTextUnderTheTypedName)
{
    node->performSave();
    EXPECT_TRUE(logged("WARNING", "SaveToWorkspace: No variable value to save"));
    type(node, "var_input", "42");
    node->performSave();
    // Without a typed name the variable is called data. The typed 42 is kept as text, unlike text
    // typed into a variable node, and the earlier entry survives.
    EXPECT_EQ(py::repr(workspace()).cast<std::string>(), "{'existing': 1, 'data': '42'}");
    EXPECT_TRUE(logged("INFO", "SaveToWorkspace: Saved 'data' to workspace (type=str, len=2)"));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("\u2713 Saved 'data' to workspace"));
}

TEST_F(Workspace, ReceivedValuesWinAndAutoRunSavesEveryChange)
{
    node->updateInputWidget("var", pyEval("__import__('numpy').zeros((480, 640, 3))"));
    EXPECT_EQ(text(node, "var_input"), QStringLiteral("<ndarray>"));
    node->updateInputWidget("name", py::str("image"));
    node->makeControlPanel()->runButton()->click();
    EXPECT_TRUE(logged("INFO", "SaveToWorkspace: Saved 'image' to workspace (type=ndarray, shape=(480, 640, 3))"));
    node->makeControlPanel()->autorunButton()->click();
    EXPECT_TRUE(node->autoRunEnabled());
    // Zero counts as false in Python but is still a received value, so automatic saving must store
    // it like any other.
    node->updateInputWidget("var", py::int_(0));
    EXPECT_EQ(py::repr(workspace()["image"]).cast<std::string>(), "0");
    node->updateInputWidget("name", py::str("image"));
    node->updateInputWidget("name", py::none());
    // Repeating the same name adds nothing, and neither does a None for the name: a save under the
    // default name would have made three entries.
    EXPECT_EQ(py::len(workspace()), 2u);
}

// A node that sent before the pipe was drawn: its value arrives with the pipe, as into an Unpack,
// and a click on Save (delivered without the Python lock, as in the product) stores it.
TEST_F(Workspace, AValueSentBeforeThePipeArrivesWithItAndSaveStoresIt)
{
    auto* var = add<VarNode>(plexora::stdblocks::VariableType);
    type(var, "var_value", "[1, 2]");
    connect(var, "out", node, "var");
    EXPECT_EQ(text(node, "var_input"), QStringLiteral("[1, 2]"));
    {
        // The click handler must take the Python lock itself. The inner block gets the lock back
        // at its end, before the check below calls repr.
        py::gil_scoped_release release;
        QTest::mouseClick(node->makeControlPanel()->runButton(), Qt::LeftButton);
    }
    EXPECT_EQ(py::repr(workspace()).cast<std::string>(), "{'existing': 1, 'data': [1, 2]}");
    EXPECT_FALSE(logged("WARNING", "SaveToWorkspace: No variable value to save"));
}

TEST_F(Workspace, NamesThatAreNoVariablesOrReservedAreRefused)
{
    type(node, "var_input", "1");
    // The names fail for different reasons: a space, a leading underscore, names that the IPython
    // console or the host uses itself, and a Python keyword. They arrive at the same node in turn,
    // so a refusal must not block the next attempt.
    for (const char* name : {"my value", "_hidden", "workspace", "In", "class", "quit"}) {
        type(node, "name_input", name);
        node->performSave();
        EXPECT_FALSE(workspace().contains(name)) << name;
        EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(QStringLiteral("\u26a0 '"))) << name;
    }
    EXPECT_EQ(py::len(workspace()), 1u);
}

TEST_F(Workspace, AMissingManagerOrContextIsReported)
{
    type(node, "var_input", "1");
    // The context is still found but now returns None for the manager, which is a different
    // failure from having no context at all and has its own message.
    py::exec("context.manager = None", ns());
    node->performSave();
    EXPECT_TRUE(logged("ERROR", "SaveToWorkspace: Workspace manager not available"));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("\u26a0 Workspace manager not available"));
    // Taking the widget out of the window breaks the path by which the node finds the context.
    // From here on the window no longer deletes the widget.
    window->takeCentralWidget()->setParent(nullptr);
    node->performSave();
    EXPECT_TRUE(logged("ERROR", "SaveToWorkspace: Could not access graph parent or app_context"));
}

// --- save into the host stand-in's workspace ------------------------------------------------------

/// The editor window inside the host: it carries the host's own application context.
class HostWorkspace : public Output {
protected:
    void SetUp() override
    {
        Output::SetUp();
        orvane::installHostPython();
        host = std::make_unique<orvane::HostWindow>(QDir::tempPath());
        // Python gets a reference without ownership, because the context belongs to the host
        // window. No Python name may use it after that window is destroyed.
        ns()["ctx"] = py::cast(host->context(), py::return_value_policy::reference);
        editor = std::make_unique<HostWindow>(ns()["ctx"]);
        editor->setCentralWidget(graph->widget());
        node = add<SaveToWorkspace>("basic.workspace.SaveToWorkspace");
        // workspace is the bound method, not its result, so each workspace() call asks the manager
        // again. console is the dictionary in which the console's shell keeps its names.
        py::exec("workspace = ctx.get_component('workspace_manager').get_workspace_data\n"
                 "console = ctx.console_widget.jupyterConsoleWidget.kernel_manager.kernel.shell.user_ns\n",
                 ns());
    }
    void TearDown() override
    {
        // The order matters: the editor holds the context, and the namespace holds it and objects
        // reached through it. Both must let go before the host that owns the context is destroyed.
        editor.reset();
        ns().clear();
        host.reset();
        Output::TearDown();
    }
    /// The host's workspace table row of `name`: its name and type columns, or nothing.
    QStringList listed(const QString& name) const
    {
        QTreeWidget* table = host->workspaceView()->table();
        for (int i = 0; i < table->topLevelItemCount(); ++i)
            if (table->topLevelItem(i)->text(0) == name)
                return {table->topLevelItem(i)->text(0), table->topLevelItem(i)->text(1)};
        return {};
    }

    std::unique_ptr<orvane::HostWindow> host;
    std::unique_ptr<HostWindow> editor;
    SaveToWorkspace* node = nullptr;
};

TEST_F(HostWorkspace, ASavedValueIsAWorkspaceVariableAndAConsoleName)
{
    ns()["frame"] = pyEval("__import__('numpy').arange(6).reshape(2, 3)");
    node->updateInputWidget("var", ns()["frame"]);
    type(node, "name_input", "frame");
    node->makeControlPanel()->runButton()->click();
    // The comparison is by identity: the workspace and the console hold the very array that was
    // sent, so a change made through one name is visible through the other.
    EXPECT_TRUE(pyEval("workspace()['frame'] is frame").cast<bool>());
    EXPECT_TRUE(pyEval("console['frame'] is frame").cast<bool>());
    EXPECT_EQ(listed("frame"), (QStringList{"frame", "ndarray"}));
    EXPECT_EQ(editor->statusBar()->currentMessage(), QStringLiteral("\u2713 Saved 'frame' to workspace"));

    // Saving under the same name again replaces the entry.
    node->updateInputWidget("var", py::str("second"));
    node->makeControlPanel()->runButton()->click();
    EXPECT_EQ(py::repr(pyEval("(workspace()['frame'], console['frame'])")).cast<std::string>(), "('second', 'second')");
    EXPECT_EQ(listed("frame"), (QStringList{"frame", "str"}));
}

TEST_F(HostWorkspace, TheConsolesOwnNamesAreNeverReplaced)
{
    type(node, "var_input", "1");
    for (const char* name : {"workspace", "exit", "_"}) {
        type(node, "name_input", name);
        node->makeControlPanel()->runButton()->click();
        EXPECT_TRUE(editor->statusBar()->currentMessage().startsWith(QStringLiteral("\u26a0 '"))) << name;
    }
    // Identity shows that the console's own name still leads to the live data. This workspace
    // starts empty, so a length of zero proves that none of the refused names was stored.
    EXPECT_TRUE(pyEval("console['workspace'] is workspace()").cast<bool>());
    EXPECT_EQ(py::len(pyEval("workspace()")), 0u);
}

} // namespace
