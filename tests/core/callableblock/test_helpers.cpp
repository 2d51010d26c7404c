// Module helpers: widget text conversion, keyword naming, port painters, widget sizing and port
// alignment, the enumeration menu, the Qt message filter and the shared log calls it logs through.

#include "callable_fixture.hpp"

#include "core/callableblock/enum_menu.hpp"
#include "core/callableblock/module_setup.hpp"
#include "core/callableblock/port_naming.hpp"
#include "core/callableblock/port_shapes.hpp"
#include "core/callableblock/value_conversion.hpp"
#include "core/callableblock/widget_alignment.hpp"

#include "support/py_log.hpp"
#include "tests/support/menu_watch.hpp"

#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/port_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"

#include <QApplication>
#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <thread>
#include <tuple>
#include <vector>

using namespace callable_test;
using namespace plexora::callable;

namespace {

// Calls the helpers directly, often from a table of inputs and expected results, and reads
// outcomes back as Python reprs, pixels, widget state or captured log records. The Python
// functions and enums under test come from source that the fixture runs into the namespace ns; a
// node is built where a helper needs real ports and widgets. Captured records belong to the
// fixture, so a check that the log is empty or holds an exact list first clears it. The original
// Qt message handler is shared beyond one test, so whoever replaces it puts it back.
class Helpers : public CallableTest {};

// The text is read as a literal first, and the annotation decides only what that leaves open. So
// "0" for the bool parameter stays the integer 0, "123" for the str parameter stays 123, and "2"
// for the Color parameter stays 2 although GREEN has that value. "007" is 7 without an annotation
// and 7.0 for float.
TEST_F(Helpers, ConvertValueFollowsLiteralsThenAnnotations)
{
    define("import enum\nclass Color(enum.Enum):\n    RED = 'r'\n    GREEN = 2\n"
           "def f(p, b: bool, s: str, i: int, x: float, c: Color):\n    pass\n",
           "f");
    const py::object f = ns["f"];
    struct Case {
        const char* text;
        const char* param;
        const char* repr;
    };
    // Enum text matches a member's name or its string value, with case respected: "RED" and "r"
    // both give Color.RED, "red" stays text. Blank text becomes None whatever the annotation.
    // "switch" is no parameter of f, and its text is still converted.
    const Case cases[] = {
        {"", "p", "None"},          {"   ", "i", "None"},        {"42", "p", "42"},
        {"4.2", "p", "4.2"},        {"abc", "p", "'abc'"},        {"a.b", "p", "'a.b'"},
        {"inf", "p", "'inf'"},      {"007", "p", "7"},            {"007", "x", "7.0"},
        {"007", "i", "7"},          {"1, 2", "p", "(1, 2)"},      {"yes", "b", "True"},
        {"On", "b", "True"},        {"TRUE", "b", "True"},        {"no", "b", "False"},
        {"0", "b", "0"},            {"123", "s", "123"},          {"None", "s", "None"},
        {"hello", "s", "'hello'"},  {"abc", "i", "'abc'"},        {"RED", "c", "<Color.RED: 'r'>"},
        {"r", "c", "<Color.RED: 'r'>"}, {"2", "c", "2"},          {"red", "c", "'red'"},
        {" 7", "switch", "7"},
    };
    for (const Case& c : cases) {
        // Comparing reprs checks type and value together: 7, 7.0 and '7' would be three different
        // results.
        const py::object value = convertValue(f, "f", QString::fromUtf8(c.text), QString::fromUtf8(c.param));
        EXPECT_EQ(py::repr(value).cast<std::string>(), c.repr) << c.text << " for " << c.param;
    }
    // NaN is unequal to itself, so it is tested with isnan. With the float annotation "nan"
    // becomes a number, whereas "inf" without one stays text in the table above.
    EXPECT_TRUE(std::isnan(convertValue(f, "f", "nan", "x").cast<double>()));
    // These records come from the "abc" and "red" rows, so the loop has to run first. A failed
    // conversion keeps the text as the value: the int failure logs an error, the unmatched enum
    // name only a warning.
    EXPECT_TRUE(logged("ERROR", "Error converting value 'abc' for i: invalid literal for int() with base 10: 'abc'"));
    EXPECT_TRUE(logged("WARNING", "Could not convert 'red' to enum <enum 'Color'>"));
}

// warp has no annotation, so its flag names are resolved through the module in the call path; own
// resolves them through its enum annotation. INTER_LINEAR | WARP_INVERSE_MAP is 1 | 16 = 17,
// INTER_AREA | 16 is 3 | 16 = 19, and A | B is 1 | 4 = 5.
TEST_F(Helpers, FlagsCombinedWithABarAreTheOrOfTheirValues)
{
    define("import cv2, enum\nclass Mode(enum.IntFlag):\n    A = 1\n    B = 4\n"
           "def warp(flags):\n    pass\n"
           "def own(p, m: Mode):\n    pass\n",
           "warp");
    const py::object warp = ns["warp"];
    const py::object own = ns["own"];
    struct Case {
        // A handle holds no reference of its own; the locals warp and own keep the functions alive
        // while the table is used.
        py::handle function;
        const char* callPath; // as the node's type gives it
        const char* text;
        const char* param;
        const char* repr;
    };
    // A row whose text cannot be resolved in full expects the whole text back unchanged, not a
    // partial value. The last row shows that the names A and B mean nothing for a parameter
    // without the enum annotation.
    const Case cases[] = {
        {warp, "cv2.warpAffine", "INTER_LINEAR | WARP_INVERSE_MAP", "flags", "17"},
        {warp, "cv2.warpAffine", " cv2.INTER_AREA|16 ", "flags", "19"},
        {warp, "cv2.warpAffine", "cv2.INTER_AREA", "flags", "3"},
        {warp, "cv2.warpAffine", "INTER_AREA | 0x10", "flags", "19"},
        // Nothing else: integers alone, unknown names, another prefix, code, an empty term.
        {warp, "cv2.warpAffine", "1 | 2", "flags", "'1 | 2'"},
        {warp, "cv2.warpAffine", "INTER_AREA | NO_SUCH_FLAG", "flags", "'INTER_AREA | NO_SUCH_FLAG'"},
        {warp, "cv2.warpAffine", "np.INTER_AREA", "flags", "'np.INTER_AREA'"},
        {warp, "cv2.warpAffine", "INTER_AREA | len('x')", "flags", "\"INTER_AREA | len('x')\""},
        {warp, "cv2.warpAffine", "INTER_AREA |", "flags", "'INTER_AREA |'"},
        {own, "custom.nodes.m", "A | B", "m", "<Mode.A|B: 5>"},
        {own, "custom.nodes.m", "A | B", "p", "'A | B'"},
    };
    for (const Case& c : cases) {
        const py::object value =
            convertValue(c.function, c.callPath, QString::fromUtf8(c.text), QString::fromUtf8(c.param));
        EXPECT_EQ(py::repr(value).cast<std::string>(), c.repr) << c.text << " for " << c.param;
    }
}

// Characters that cannot stand in an identifier become underscores, outer underscores go, and an
// empty rest becomes "var". So "!!" ends as "var" and "__x__" as "x". A leading digit gets "v_" in
// front and a reserved word gets "_var" behind; "match" is reserved only in context, so it stays
// as it is.
TEST_F(Helpers, KeywordNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"My Var", "My_Var"}, {"2nd value", "v_2nd_value"}, {"class", "class_var"}, {"__x__", "x"},
        {"", "var"},          {"for", "for_var"},           {"x-ray 2", "x_ray_2"}, {"3", "v_3"},
        {"  ", "var"},        {"!!", "var"},                {"None", "None_var"},   {"match", "match"},
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(sanitizeKwargKey(QString::fromUtf8(name)), QString::fromUtf8(key)) << name;
    EXPECT_EQ(widgetNameForInputPort("switch"), QStringLiteral("input_switch"));
    EXPECT_EQ(widgetNameForInputPort("sigma"), QStringLiteral("sigma"));
    // The node's own properties keep their names; a parameter named like one has its field apart.
    EXPECT_EQ(widgetNameForInputPort("color"), QStringLiteral("input_color"));
    EXPECT_EQ(widgetNameForInputPort("info"), QStringLiteral("input_info"));
    EXPECT_EQ(widgetNameForInputPort("name"), QStringLiteral("input_name"));
    EXPECT_EQ(widgetNameForInputPort("width"), QStringLiteral("input_width"));
    EXPECT_EQ(widgetNameForInputPort("pos"), QStringLiteral("input_pos"));
    EXPECT_EQ(widgetNameForInputPort("thickness"), QStringLiteral("thickness"));
    // A null node is a valid argument and simply is no builder node.
    EXPECT_FALSE(isKwargsBuilderNode(nullptr));
}

// Strings count as on only when they are one of the accepted words, in any case but without
// trimming, so "YES" is on and " yes" is off. Other values follow Python truth, 2 being on and 0
// off, except None, which is on.
TEST_F(Helpers, SwitchWords)
{
    const std::pair<py::object, bool> cases[] = {
        {py::none(), true},       {py::str("YES"), true}, {py::str("On"), true},  {py::str(" yes"), false},
        {py::str("false"), false}, {py::str("0"), false}, {py::str(""), false},   {py::int_(0), false},
        {py::bool_(false), false}, {py::int_(2), true},
    };
    for (const auto& [value, on] : cases)
        EXPECT_EQ(switchStateOf(value), on) << py::repr(value).cast<std::string>();
}

QImage paint(void (*painter)(QPainter*, const QRectF&, const QVariantMap&), const QRectF& rect, const QVariantMap& info)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    // Starting fully transparent lets a test tell an untouched pixel by its alpha of 0.
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter(&p, rect, info);
    return image;
}

TEST_F(Helpers, PortPaintersUseStateColours)
{
    const QRectF rect(40, 40, 20, 20);
    // Both flags are set here to show that the hover colours win over the connected ones.
    const QImage hovered = paint(drawSquarePort, rect, {{"hovered", true}, {"connected", true}});
    EXPECT_EQ(hovered.pixelColor(50, 50), QColor(14, 45, 59));
    // The rectangle spans x from 40 to 60, so (40, 50) lies on its left border and (50, 50) in its
    // fill.
    EXPECT_EQ(hovered.pixelColor(40, 50), QColor(136, 255, 35));
    const QImage connected = paint(drawSquarePort, rect, {{"connected", true}});
    EXPECT_EQ(connected.pixelColor(50, 50), QColor(195, 60, 60));
    // With neither state flag set, the fill comes from the "color" list, read as red, green, blue
    // and alpha.
    const QImage plain = paint(drawSquarePort, rect, {{"color", QVariantList{10, 20, 30, 255}}});
    EXPECT_EQ(plain.pixelColor(50, 50), QColor(10, 20, 30));
    EXPECT_EQ(plain.pixelColor(40, 50), QColor(255, 255, 255));
    // An empty rectangle must leave the image untouched, even where other cases have their centre.
    const QImage nothing = paint(drawSquarePort, QRectF(), {});
    EXPECT_EQ(nothing.pixelColor(50, 50).alpha(), 0);

    const QImage triangle = paint(drawTrianglePort, QRectF(45, 45, 10, 10), {{"connected", true}});
    EXPECT_EQ(triangle.pixelColor(50, 52), QColor(195, 60, 60));  // inside, below the apex
    EXPECT_EQ(triangle.pixelColor(46, 46).alpha(), 0);             // outside, beside the apex

    // The image is left unfilled because only the painter's pen and the log are looked at here.
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter p(&image);
    const QPen before = p.pen();
    // Two colour components are too few, so drawing fails part way. The painter must still get its
    // pen back and the failure must end in a debug record, since the caller goes on using the same
    // painter.
    drawSquarePort(&p, QRectF(1, 1, 5, 5), {{"color", QVariantList{1, 2}}});
    EXPECT_EQ(p.pen(), before);
    EXPECT_TRUE(loggedContaining("DEBUG", "draw_square_port error (suppressed): "));
}

TEST_F(Helpers, NormalisedWidgetIsOneRowTallAndStyleDoesNotGrow)
{
    CallableBlock* node = addFunctionNode(define("def n(a, b, c):\n    return a\n", "n"));
    // The columns are the row height, the editor's height and the frame's limit. The row is cut to
    // whole pixels for the frame, and the editor takes two less but at least 12: 22.9 gives 22 and
    // 20, 30 gives 30 and 28, while 10 gives 10 and 12.
    const std::tuple<const char*, double, int, int> cases[] = {{"a", 10, 12, 10}, {"b", 30, 28, 30}, {"c", 22.9, 20, 22}};
    for (const auto& [name, row, editor, frame] : cases) {
        nodegraph::NodeBaseWidget* widget = node->get_widget(name);
        normalizeEmbeddedWidgetHeight(widget, row);
        EXPECT_EQ(widget->groupBox()->maximumHeight(), frame) << row;
        const QString fragment = QStringLiteral("min-height: %1px; max-height: %1px; }").arg(editor);
        const QString sheet = widget->get_custom_widget()->styleSheet();
        EXPECT_TRUE(sheet.contains(fragment)) << row;
        // A second call with the same row must leave the style sheet identical; appending the rule
        // again would make it grow with every layout pass.
        normalizeEmbeddedWidgetHeight(widget, row);
        EXPECT_EQ(widget->get_custom_widget()->styleSheet(), sheet) << row;
    }
    EXPECT_EQ(portRowHeight(), 22);
}

TEST_F(Helpers, AlignmentWrapsOnceAndCentresPorts)
{
    CallableBlock* node = addFunctionNode(define("def al(a, b):\n    return a\n", "al"));
    nodegraph::NodeItem* item = node->view();
    // Adding the node has already installed the alignment, and this property marks the item as
    // wrapped. The later call on the same item is therefore a repeated installation.
    EXPECT_TRUE(item->property("_plx_port_widget_align_wrapped").toBool());
    int draws = 0;
    // The capture takes the current hook before replace runs, so previous is the earlier handler
    // and not this lambda, which would otherwise call itself without end.
    item->drawNodeHook().replace([&draws, previous = item->drawNodeHook().current()](nodegraph::NodeItem& i) {
        ++draws;
        previous(i);
    });
    installPortWidgetAlignment(item);
    // Installing again must not draw by itself; the one draw counted below comes from the explicit
    // draw_node call.
    EXPECT_EQ(draws, 0);
    item->draw_node();
    EXPECT_EQ(draws, 1);
    nodegraph::PortItem* port = node->get_input("a")->view();
    nodegraph::NodeBaseWidget* widget = node->get_widget("a");
    // Heights less than 0.75 apart count as equal and the port takes the widget's top. Otherwise
    // it is centred: a widget at y 40 with height 22 and a port of height 12 give 40 + 10 * 0.5 =
    // 45, and the label sits 1.5 higher at 43.5.
    const double expected = std::abs(widget->boundingRect().height() - port->boundingRect().height()) < 0.75
        ? widget->pos().y()
        : widget->pos().y() + (widget->boundingRect().height() - port->boundingRect().height()) * 0.5;
    EXPECT_DOUBLE_EQ(port->pos().y(), expected);
    EXPECT_DOUBLE_EQ(item->labelOf(port)->pos().y(), expected - 1.5);
}

TEST_F(Helpers, SkippedNodeTypes)
{
    nodegraph::NodeItem item;
    // The match ignores case and accepts a longer name, as "PRINT" and "ImageDisplayer" show.
    const std::pair<const char*, bool> cases[] = {
        {"basic.print.Print", true}, {"basic.imagedisplay.ImageDisplay", true}, {"my.thing.PRINT", true},
        {"x.ImageDisplayer", true},  {"dialog.file.Open", true},                {"nodes.custom.func.add", false},
    };
    for (const auto& [type, skip] : cases) {
        item.set_type_(QString::fromUtf8(type));
        EXPECT_EQ(shouldSkipPortWidgetAlignment(&item), skip) << type;
    }
    // A null item is reported as one to skip, so a caller can test this before touching the item.
    EXPECT_TRUE(shouldSkipPortWidgetAlignment(nullptr));
}

// Only an enum class qualifies, including one mixed with str. A member of it does not, nor does an
// ordinary class such as int. Parameter.empty, which inspect uses for a missing annotation, is
// itself a class, so being a class is not enough.
TEST_F(Helpers, EnumAnnotationsAndTheirMemberNames)
{
    define("import enum\nclass Mode(enum.Enum):\n    A = 1\n    B = 2\n    C = 3\n"
           "class Word(str, enum.Enum):\n    X = 'x'\n",
           "Mode");
    EXPECT_TRUE(isEnumType(ns["Mode"]));
    EXPECT_TRUE(isEnumType(ns["Word"]));
    EXPECT_FALSE(isEnumType(ns["Mode"].attr("A")));
    EXPECT_FALSE(isEnumType(py::module_::import("builtins").attr("int")));
    EXPECT_FALSE(isEnumType(py::module_::import("inspect").attr("Parameter").attr("empty")));
    EXPECT_FALSE(isEnumType(py::none()));
    const py::list names = getEnumValues(ns["Mode"]);
    EXPECT_EQ(py::repr(names).cast<std::string>(), "['A', 'B', 'C']");
    // Something that is no enum gives an empty list and a warning rather than an exception.
    EXPECT_EQ(py::len(getEnumValues(py::int_(3))), 0u);
    EXPECT_TRUE(loggedContaining("WARNING", "Could not extract enum values from 3: "));
}

// The menu a left press opens on a hooked field, driven by Qt's events (QTest) in the product's
// lock state (Qt callbacks without the Python lock).
TEST_F(Helpers, EnumMenuOpensOnALeftPressAndWritesTheChosenName)
{
    QLineEdit edit;
    edit.setGeometry(30, 30, 160, 24);
    // A focused line edit finishes its edit on its own when a popup takes the focus; the test
    // counts only what a choice emits.
    edit.setFocusPolicy(Qt::NoFocus);
    edit.show();
    QSignalSpy finished(&edit, &QLineEdit::editingFinished);
    hookEnumMenu(&edit, getEnumValues(define("import enum\nclass Mode(enum.Enum):\n    A = 1\n    B = 2\n    C = 3\n", "Mode")));
    EXPECT_EQ(enumMenuChoices(&edit), (QStringList{"A", "B", "C"}));
    QLineEdit plain;
    // An unhooked field gives no value at all, which keeps it apart from a field hooked with an
    // empty list.
    EXPECT_FALSE(enumMenuChoices(&plain).has_value());
    // The Python work of building the choices has to be finished before this point. The lock stays
    // released to the end of the test and is taken back before the widgets, declared earlier, are
    // destroyed. The later hooks pass a QStringList and so need no Python object here.
    py::gil_scoped_release release;

    // A left press opens the menu at the field's top-right corner (not below it) and places no
    // cursor; Down twice and Return choose the second entry, which finishes the edit once.
    edit.setText("typed");
    edit.setCursorPosition(0);
    {
        // The watch must exist before the click, since its callback is what operates the menu once
        // it is open. The first Down highlights A and the second B.
        plexora::testing::MenuWatch menu([](QMenu* open) {
            QTest::keyClick(open, Qt::Key_Down);
            QTest::keyClick(open, Qt::Key_Down);
            QTest::keyClick(open, Qt::Key_Return);
        });
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(100, 10));
        ASSERT_TRUE(menu.opened);
        // The click was at (100, 10) while the expected corner is (160, 0) in the field, so the
        // position cannot come from the pointer.
        EXPECT_EQ(menu.position, edit.mapToGlobal(QPoint(edit.width(), 0)));
        EXPECT_EQ(menu.entries, (QStringList{"A", "B", "C"}));
        EXPECT_EQ(menu.windowFlags, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        EXPECT_EQ(menu.styleSheet, enumMenuStyleSheet());
    }
    EXPECT_EQ(edit.text(), QStringLiteral("B"));
    // The spy is never cleared, so its counts add up: 1 after this choice, still 1 after Escape, 2
    // after the click on C.
    EXPECT_EQ(finished.count(), 1);

    // Escape dismisses the menu: nothing changes, nothing is emitted, the press moved no cursor;
    // a click on the last entry writes its own name.
    edit.setCursorPosition(0);
    {
        plexora::testing::MenuWatch menu([](QMenu* open) { QTest::keyClick(open, Qt::Key_Escape); });
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(150, 10));
        ASSERT_TRUE(menu.opened);
    }
    EXPECT_EQ(edit.text(), QStringLiteral("B"));
    EXPECT_EQ(edit.cursorPosition(), 0);
    EXPECT_EQ(finished.count(), 1);
    {
        plexora::testing::MenuWatch menu([](QMenu* open) {
            QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(open->actions().at(2)).center());
        });
        QTest::mouseClick(&edit, Qt::LeftButton);
        ASSERT_TRUE(menu.opened);
    }
    EXPECT_EQ(edit.text(), QStringLiteral("C"));
    EXPECT_EQ(finished.count(), 2);

    // Other buttons and every key reach the field: typed text stays as typed.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        plexora::testing::MenuWatch menu([](QMenu* open) { open->close(); });
        QTest::mousePress(&edit, button);
        QTest::mouseRelease(&edit, button);
        QApplication::processEvents();
        // A line edit can show a context menu of its own, so an open menu alone proves nothing;
        // only one with these entries would be the hooked menu.
        EXPECT_FALSE(menu.opened && menu.entries == QStringList({"A", "B", "C"})) << button;
    }
    edit.clear();
    QTest::keyClicks(&edit, "A | B");
    QTest::keyClick(&edit, Qt::Key_Down);
    // Return makes a line edit finish its edit, so the spy's count is not compared from here on.
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.text(), QStringLiteral("A | B"));
    EXPECT_FALSE(QApplication::activePopupWidget());

    // Hooked again, the field opens only the newer menu; an empty choice list gives a menu
    // without entries.
    for (const QStringList& choices : {QStringList{"X", "Y"}, QStringList{}}) {
        // Each round hooks the same field again without unhooking it. If the earlier hook stayed
        // active, the entries seen could still be those of the previous list.
        hookEnumMenu(&edit, choices);
        plexora::testing::MenuWatch menu;
        QTest::mouseClick(&edit, Qt::LeftButton);
        ASSERT_TRUE(menu.opened);
        EXPECT_EQ(menu.entries, choices);
    }
}

TEST_F(Helpers, ChoiceTableMembersPassTheirValues)
{
    // A choice table's member passes the value the library takes; a library's own enumeration
    // passes its member. A default matches a member by identity or by value, never a boolean.
    const py::module_ ndimage = py::module_::import("orvane_ext_plexora.core.ndimage_choices");
    const py::module_ opencv = py::module_::import("orvane_ext_plexora.core.opencv_choices");
    define("import enum\nclass Mode(enum.Enum):\n    A = 1\n    B = 'b'\n", "Mode");
    const py::object boundary = ndimage.attr("BoundaryMode");
    const py::object order = ndimage.attr("InterpolationOrder");
    EXPECT_TRUE(isChoiceTableEnum(boundary));
    EXPECT_FALSE(isChoiceTableEnum(ns["Mode"]));
    const py::object reflect = choicePassed(boundary, boundary.attr("REFLECT"));
    // The exact type check matters because a member of an enum mixed with str would also pass an
    // ordinary string check. The integer check below does the same for an int enum.
    EXPECT_TRUE(PyUnicode_CheckExact(reflect.ptr()));
    EXPECT_EQ(reflect.cast<std::string>(), "reflect");
    const py::object linear = choicePassed(opencv.attr("InterpolationFlags"), opencv.attr("InterpolationFlags").attr("INTER_LINEAR"));
    EXPECT_TRUE(PyLong_CheckExact(linear.ptr()));
    EXPECT_EQ(linear.cast<int>(), 1);
    // For an enum that is no choice table the very same member object comes back, hence the
    // identity test.
    EXPECT_TRUE(choicePassed(ns["Mode"], ns["Mode"].attr("A")).is(ns["Mode"].attr("A")));
    EXPECT_EQ(py::str(memberNameFor(order, py::int_(3))).cast<std::string>(), "CUBIC");
    EXPECT_EQ(py::str(memberNameFor(boundary, py::str("constant"))).cast<std::string>(), "CONSTANT");
    EXPECT_EQ(py::str(memberNameFor(ns["Mode"], ns["Mode"].attr("B"))).cast<std::string>(), "B");
    // True equals 1 in Python, so comparing by value alone could take it for the member with value
    // 1.
    EXPECT_TRUE(memberNameFor(order, py::bool_(true)).is_none());
    EXPECT_TRUE(memberNameFor(order, py::none()).is_none());
    // Without a match the result is None, so callers have to allow for a default that has no
    // member name.
    EXPECT_TRUE(memberNameFor(boundary, py::int_(0)).is_none());
}

// Both failures only warn. No widget is called "x", while "input_switch" is found but holds no
// line edit to hook the menu to.
TEST_F(Helpers, EnumMenuWarnings)
{
    CallableBlock* node = addFunctionNode(define("def e(a):\n    return a\n", "e"));
    node->addEnumContextMenu("x", py::list());
    EXPECT_TRUE(logged("WARNING", "Widget 'x' not found for enum context menu"));
    node->addEnumContextMenu("input_switch", py::list());
    EXPECT_TRUE(logged("WARNING", "Could not access QLineEdit for widget 'input_switch'"));
}

// A Qt message handler is a plain function pointer and cannot capture anything, so the recorder
// leaves what it receives in globals. The type starts as info so that a forwarded warning is a
// visible change.
QtMsgType g_forwardedType = QtInfoMsg;
QString g_forwardedText;
void recordingHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    g_forwardedType = type;
    g_forwardedText = text;
}

TEST_F(Helpers, QtMessageFilter)
{
    const QtMessageHandler saved = originalQtMessageHandler();
    const QMessageLogContext context;
    // Without an original handler the filter writes to the log itself. The checks that follow use
    // EXPECT, which continues after a failure, so the restoring call at the end is still reached.
    plexora::callable::testing::setOriginalQtMessageHandler(nullptr);
    customQtMessageHandler(QtWarningMsg, context, "QPainter::begin: Paint device returned engine == 0, type: 2");
    customQtMessageHandler(QtWarningMsg, context, "QPainter::begin: something else");
    customQtMessageHandler(QtCriticalMsg, context, "broken");
    // The handler is called directly, so the abort that follows a real qFatal does not happen.
    customQtMessageHandler(QtFatalMsg, context, "fatal");
    customQtMessageHandler(QtDebugMsg, context, "dbg");
    customQtMessageHandler(QtInfoMsg, context, "info text");
    EXPECT_FALSE(loggedContaining("WARNING", "Paint device returned engine == 0"));
    EXPECT_TRUE(logged("WARNING", "Qt Warning: QPainter::begin: something else"));
    EXPECT_TRUE(logged("ERROR", "Qt Critical: broken"));
    EXPECT_TRUE(logged("CRITICAL", "Qt Fatal: fatal"));
    EXPECT_TRUE(logged("DEBUG", "Qt Debug: dbg"));
    EXPECT_FALSE(loggedContaining("INFO", "info text"));

    // The records of the first half would make the empty check below fail. With an original
    // handler set, the message goes to that handler and leaves no record.
    clearLogs();
    plexora::callable::testing::setOriginalQtMessageHandler(recordingHandler);
    customQtMessageHandler(QtWarningMsg, context, "forward me");
    EXPECT_EQ(g_forwardedType, QtWarningMsg);
    EXPECT_EQ(g_forwardedText, QStringLiteral("forward me"));
    EXPECT_TRUE(logs().empty());
    plexora::callable::testing::setOriginalQtMessageHandler(saved);
}

TEST_F(Helpers, QtMessagesFromAnotherThreadReachTheLog)
{
    const QtMessageHandler saved = originalQtMessageHandler();
    plexora::callable::testing::setOriginalQtMessageHandler(nullptr);
    {
        // The worker needs the Python lock to log. If this thread kept it while waiting in join,
        // neither could go on. The inner block takes the lock back before the log is read.
        py::gil_scoped_release release;
        std::thread worker([] { customQtMessageHandler(QtWarningMsg, QMessageLogContext(), "from a worker"); });
        worker.join();
    }
    plexora::callable::testing::setOriginalQtMessageHandler(saved);
    EXPECT_TRUE(logged("WARNING", "Qt Warning: from a worker"));
}

// Logging does the %-formatting of the shared log calls' Python arguments, on the logger named;
// a record logging cannot format reaches neither the caller nor the interpreter's error state.
TEST_F(Helpers, SharedLogCallsLeaveFormattingToLogging)
{
    // Its __str__ raises, so formatting it with %s fails inside logging, after the call has been
    // accepted.
    py::exec(R"(
class Unprintable:
    def __str__(self):
        raise RuntimeError("no text")
)",
             ns);
    namespace log = plexora::log;
    clearLogs();
    log::withArgs(log::Level::Critical, "%s items in %s", {py::int_(3), py::str("box")});
    // Without arguments logging leaves the text unformatted, so the bare percent sign does no
    // harm. write gets the same effect by passing "%s" as the format and its text as the argument,
    // which the expected records below show.
    log::withArgs(log::Level::Debug, "100% as it stands", {}, "plexora.test");
    log::write(log::Level::Critical, "50% done", "plexora.test");
    try {
        py::exec("raise ValueError('bad')");
    } catch (py::error_already_set& err) {
        log::withTraceback(log::Level::Error, err, "failed: %s", {err.value()}, "plexora.test");
    }
    EXPECT_NO_THROW(log::withArgs(log::Level::Warning, "cannot show %s", {ns["Unprintable"]()}));
    // An error left set in the interpreter would surface later in some unrelated Python call.
    EXPECT_EQ(PyErr_Occurred(), nullptr);

    using Record = std::tuple<std::string, std::string, std::string, std::string, bool>;
    std::vector<Record> seen;
    for (const LogRecord& record : logs())
        seen.emplace_back(record.logger, record.level, record.format, record.message, record.withTraceback);
    // The comparison covers order and number as well. Five records were attempted and four are
    // expected, since the one that could not be formatted is not captured. The first names no
    // logger and so lands on root.
    const std::vector<Record> expected{
        {"root", "CRITICAL", "%s items in %s", "3 items in box", false},
        {"plexora.test", "DEBUG", "100% as it stands", "100% as it stands", false},
        {"plexora.test", "CRITICAL", "%s", "50% done", false},
        {"plexora.test", "ERROR", "failed: %s", "failed: bad", true},
    };
    EXPECT_EQ(seen, expected);
}

} // namespace
