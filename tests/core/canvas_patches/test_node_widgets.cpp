// Embedded widgets after the adjustments: frame, look, values and the multi-line text input.

#include "canvas_fixture.hpp"

#include "core/canvas_patches/style_sheet.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/widgets/node_button.hpp"
#include "nodegraph/widgets/node_check_box.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "nodegraph/widgets/node_spin_box.hpp"
#include "nodegraph/widgets/node_text_edit.hpp"

#include <QCheckBox>
#include <QEvent>
#include <QDoubleSpinBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace canvastest {
namespace {

using namespace nodegraph;

// Builds embedded widgets one at a time and reads back what is left on them: layout margins, style
// sheet text, values and the value_changed signal. The frame tests drive a group box directly,
// since its sheet depends on both its title and the last alignment, and they use an event filter
// to count restyles. The widget tests then pass a null parent and need no graph. The closing tests
// add text inputs to a node from the fixture instead, so they can follow a value from the widget
// into the node's property.
TEST(NodeGroupBoxFrame, MarginsFollowTheTitle)
{
    NodeGroupBox titled(QStringLiteral("Label"));
    EXPECT_EQ(titled.layout()->spacing(), 0);
    // QMargins takes left, top, right, bottom, so a titled frame differs from an untitled one just
    // in its 2 pixels at the top.
    EXPECT_EQ(titled.layout()->contentsMargins(), QMargins(0, 2, 0, 0));
    EXPECT_EQ(titled.title(), QStringLiteral("Label"));
    EXPECT_TRUE(titled.styleSheet().isEmpty()) << "the look comes with the first alignment";

    // The braces matter: with parentheses around QString() this line would declare a function
    // instead of a box.
    NodeGroupBox untitled{QString()};
    EXPECT_EQ(untitled.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    // Aligning while the title is still empty writes a sheet with no room for a title, which the
    // next steps rely on.
    untitled.setTitleAlign();
    untitled.setTitle(QStringLiteral("Now titled"));
    EXPECT_EQ(untitled.layout()->contentsMargins(), QMargins(0, 2, 0, 0));
    // A new title updates the margins at once but leaves the sheet alone. The top padding stays at
    // 0px until the next setTitleAlign call, which reads the title again and writes 14px.
    EXPECT_TRUE(untitled.styleSheet().contains(QStringLiteral("padding-top:0px"))) << "until aligned again";
    untitled.setTitleAlign(QStringLiteral("left"));
    EXPECT_TRUE(untitled.styleSheet().contains(QStringLiteral("padding-top:14px")));
    EXPECT_TRUE(untitled.styleSheet().contains(QStringLiteral("subcontrol-position:top left")));
}

TEST(NodeGroupBoxFrame, ADeferredLookTakesTheLastAlignmentWhenTheDeferralEnds)
{
    NodeGroupBox box(QStringLiteral("Label"));
    box.deferLook(true);
    box.setTitleAlign(QStringLiteral("right"));
    // Neither call writes a sheet while deferred. The second replaces the first, so ending the
    // deferral yields "top left" and not "top right".
    box.setTitleAlign(QStringLiteral("left"));
    EXPECT_TRUE(box.styleSheet().isEmpty()) << "nothing is styled while deferred";
    box.deferLook(false);
    EXPECT_TRUE(box.styleSheet().contains(QStringLiteral("subcontrol-position:top left")));
    EXPECT_TRUE(box.styleSheet().contains(QStringLiteral("padding-top:14px")));
    box.setTitleAlign(QStringLiteral("right"));
    EXPECT_TRUE(box.styleSheet().contains(QStringLiteral("subcontrol-position:top right"))) << "aligned at once again";
}

/// Counts the style changes a widget receives.
class StyleChanges : public QObject {
public:
    // Runs on for the life of the filter and is never reset, so a test has to install the filter
    // after its own setup.
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // Returning false passes the event on to the widget. Returning true would keep the watched
        // widget from handling its own style change.
        return false;
    }
};

TEST(NodeGroupBoxFrame, AligningAgainTheSameWayLeavesTheFrameAndItsInputUnstyled)
{
    NodeLineEdit widget(nullptr, QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("abc"));
    NodeGroupBox* box = widget.groupBox();
    // The first alignment sets the sheet, so it has to come before the filters are installed, or
    // its own restyle would be counted.
    box->setTitleAlign(QStringLiteral("center"));
    const QString sheet = box->styleSheet();
    StyleChanges frame;
    StyleChanges input;
    box->installEventFilter(&frame);
    // Qt passes a style sheet set on a parent down to its children, so the input is watched too:
    // restyling the frame would reach it as well.
    widget.lineEdit()->installEventFilter(&input);

    box->setTitleAlign(QStringLiteral("center"));
    EXPECT_EQ(box->styleSheet(), sheet);
    EXPECT_EQ(frame.count, 0) << "a node lays out its widgets often: the same sheet is not set again";
    EXPECT_EQ(input.count, 0);

    box->setTitleAlign(QStringLiteral("left"));
    EXPECT_TRUE(box->styleSheet().contains(QStringLiteral("subcontrol-position:top left")));
    // Guards the zero counts above: it shows that the filter does see a restyle when one happens.
    // The exact number is left open because Qt decides how many events it sends.
    EXPECT_GT(frame.count, 0) << "a changed alignment restyles the frame";
}

TEST(EmbeddedWidgets, LineEditLookAndEditingFinished)
{
    NodeLineEdit widget(nullptr, QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("abc"));
    using namespace plexora::canvas;
    // The expected text comes from the same helpers, so this checks that the widget uses them with
    // the current colours. The wording of the sheet itself is pinned in the StyleSheet tests.
    EXPECT_EQ(widget.lineEdit()->styleSheet(),
              dictToStylesheet(textInputStyle(QStringLiteral("QLineEdit"), backgroundRgb(), borderColorRgb())));
    EXPECT_EQ(widget.lineEdit()->alignment(), Qt::AlignCenter);
    // QWIDGETSIZE_MAX is Qt's value for no maximum, so together with the expanding policy the
    // input can fill the width of the node.
    EXPECT_EQ(widget.lineEdit()->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(widget.lineEdit()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QStringList announced;
    QObject::connect(&widget, &NodeBaseWidget::value_changed,
                     [&](const QString&, const QVariant& value) { announced.append(value.toString()); });
    widget.lineEdit()->setText(QStringLiteral("abcd"));
    EXPECT_TRUE(announced.isEmpty()) << "typing alone does not announce";
    // Emitting the signal directly stands for Return or loss of focus, neither of which is needed
    // here. The widget then announces its current text, "abcd", once.
    Q_EMIT widget.lineEdit()->editingFinished();
    EXPECT_EQ(announced, QStringList{QStringLiteral("abcd")});
}

TEST(EmbeddedWidgets, SpinBoxesShareTheSpinBoxBlockAndClampTheValue)
{
    NodeSpinBox integer(nullptr, QStringLiteral("n"), QString(), 150);
    // No range is passed, and 150 reads back as 100, so the widget sets its own upper bound: a
    // bare QSpinBox would stop at 99.
    EXPECT_EQ(integer.get_value().toInt(), 100);
    NodeSpinBox real(nullptr, QStringLiteral("r"), QString(), 0.5, 0, 1, true);
    auto* box = qobject_cast<QDoubleSpinBox*>(real.spinBox());
    // The cast gives null if the widget built some other kind of box, and the assertion stops the
    // test before that null is used.
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->styleSheet().startsWith(QStringLiteral("QSpinBox {")));
}

TEST(EmbeddedWidgets, CheckBoxAnnouncesEveryToggle)
{
    NodeCheckBox widget(nullptr, QStringLiteral("c"), QString(), QStringLiteral("On"), true);
    QCheckBox* check = widget.checkBox();
    EXPECT_TRUE(check->isChecked());
    EXPECT_GE(check->minimumWidth(), 80);
    EXPECT_EQ(check->font().pointSize(), 10);
    int announced = 0;
    QObject::connect(&widget, &NodeBaseWidget::value_changed, [&] { ++announced; });
    // The box starts checked, so false and then true are two real changes. Qt emits nothing when
    // the state stays the same, so starting with true would leave just one announcement.
    check->setChecked(false);
    check->setChecked(true);
    EXPECT_EQ(announced, 2);
}

TEST(EmbeddedWidgets, ButtonColoursBecomeNearlyOpaque)
{
    NodeButton widget(nullptr, QStringLiteral("b"), QString(), QStringLiteral("Run"));
    const QString sheet = widget.button()->styleSheet();
    // Both checks look for the end of an rgba() text, where the alpha stands. 230 of 255 is about
    // 90 percent, against about 59 percent for 150.
    EXPECT_FALSE(sheet.contains(QStringLiteral(",150)")));
    EXPECT_TRUE(sheet.contains(QStringLiteral(",230)")));
}

TEST(EmbeddedWidgets, TextEditIsPlainTextAndTall)
{
    NodeTextEdit widget(nullptr, QStringLiteral("t"), QStringLiteral("T"), QStringLiteral("line 1\nline 2"));
    EXPECT_EQ(widget.type_(), QStringLiteral("TextEditNodeWidget"));
    EXPECT_GE(widget.widget()->minimumHeight(), 72);
    EXPECT_EQ(widget.get_value().toString(), QStringLiteral("line 1\nline 2"));
    EXPECT_TRUE(widget.textEdit()->styleSheet().startsWith(QStringLiteral("QTextEdit {")));
    EXPECT_TRUE(widget.textEdit()->placeholderText().isEmpty());
    // Rich content can still be inserted, but the value is read as plain text, so the tags must
    // not show up in it.
    widget.textEdit()->insertHtml(QStringLiteral("<b>bold</b>"));
    EXPECT_FALSE(widget.get_value().toString().contains(QLatin1Char('<')));
}

class TextInputKinds : public GraphTest {};

TEST_F(TextInputKinds, SingleLineKindsStayLineEditsOthersBecomeMultiLine)
{
    BaseNode* node = make(BareNode::nodeType(), QStringLiteral("n"));
    struct Case {
        QString type;
        bool multiLine;
    };
    // "LINE" and "Line" give the same result, as does an empty type. The spelling "qlinedit" stays
    // single-line, while "qlineedit" and "QLineEdit" become multi-line like the other words in the
    // table.
    const std::vector<Case> cases = {
        {QString(), false},           {QStringLiteral("LINE"), false},     {QStringLiteral("Line"), false},
        {QStringLiteral("qlinedit"), false}, {QStringLiteral("qlineedit"), true}, {QStringLiteral("QLineEdit"), true},
        {QStringLiteral("text"), true}, {QStringLiteral("rich"), true},
    };
    int index = 0;
    for (const Case& c : cases) {
        // The cases share one node, so each needs a property name of its own: p0, p1 and so on up
        // to p7.
        const QString name = QStringLiteral("p%1").arg(index++);
        NodeBaseWidget* returned =
            node->add_text_input(name, QStringLiteral("Label"), QStringLiteral("hello"), {}, {}, {}, c.type);
        // The widget is looked up by name because the call returns null for the multi-line kinds.
        // The lookup has to work for both.
        NodeBaseWidget* widget = node->get_widget(name);
        ASSERT_NE(widget, nullptr) << c.type.toStdString();
        EXPECT_EQ(widget->type_() == QStringLiteral("TextEditNodeWidget"), c.multiLine) << c.type.toStdString();
        EXPECT_EQ(returned == nullptr, c.multiLine) << "a multi-line input returns nothing";
        EXPECT_EQ(node->model().get_widget_type(name),
                  c.multiLine ? NodePropWidgetEnum::QTEXT_EDIT : NodePropWidgetEnum::QLINE_EDIT);
        EXPECT_EQ(node->get_property(name), "hello");
    }
}

TEST_F(TextInputKinds, TypingIntoAMultiLineInputSetsThePropertyAtOnce)
{
    BaseNode* node = make(BareNode::nodeType(), QStringLiteral("n"));
    node->add_text_input(QStringLiteral("notes"), QString(), QStringLiteral("ab"), {}, {}, {}, QStringLiteral("text"));
    auto* widget = dynamic_cast<NodeTextEdit*>(node->get_widget(QStringLiteral("notes")));
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->toolTip().isEmpty());
    // A text edit's cursor starts at the beginning of its text, so without this move the result
    // would be "cab".
    widget->textEdit()->moveCursor(QTextCursor::End);
    widget->textEdit()->insertPlainText(QStringLiteral("c"));
    // Nothing signals the end of editing here, unlike the line edit, which waits for
    // editingFinished before it announces.
    EXPECT_EQ(node->get_property(QStringLiteral("notes")), "abc");
}

} // namespace
} // namespace canvastest
