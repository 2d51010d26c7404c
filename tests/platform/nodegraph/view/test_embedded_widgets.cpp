// Embedded node widgets announce (name, value) when the user changes them, and stay in step with
// their node's property without echoing it. One whose Qt widgets are left for later is read
// without making them; only make() makes them.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include <functional>

#include "nodegraph/widgets/node_button.hpp"
#include "nodegraph/widgets/node_check_box.hpp"
#include "nodegraph/widgets/node_combo_box.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "nodegraph/widgets/node_line_edit.hpp"
#include "nodegraph/widgets/node_spin_box.hpp"
#include "nodegraph/widgets/node_text_edit.hpp"
#include "view_fixture.hpp"

namespace nodegraph::viewtest {
namespace {

// Drives embedded widgets from both sides, as a user editing them and as code setting their value,
// and records what value_changed reports. Tables pair a factory with an edit or with expected
// values, so one loop covers several kinds. Widgets made with a null node have their Qt widgets at
// once, while those made during a node's build have none until make() is called. The last test
// follows an edit through a graph node to its property, and a property change back to the widget.
struct Announcement {
    QString name;
    QVariant value;
};

// One row of the table. The caller owns what make returns, and userEdit casts to the concrete
// kind, so both must name the same class in a row.
struct WidgetCase {
    const char* kind;
    std::function<NodeBaseWidget*()> make;
    std::function<void(NodeBaseWidget*)> userEdit;
    QVariant expected;
};

const std::vector<WidgetCase>& widgetCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<WidgetCase> cases{
        {"line edit", [] { return new NodeLineEdit(nullptr, "text", "Text", "old"); },
         [](NodeBaseWidget* w) {
             // Setting text from code does not make a QLineEdit emit editingFinished, so the
             // signal is emitted by hand to stand for the user leaving the field. The two steps
             // together must give a single announcement.
             auto* edit = static_cast<NodeLineEdit*>(w)->lineEdit();
             edit->setText("new text");
             Q_EMIT edit->editingFinished();
         },
         QVariant(QStringLiteral("new text"))},
        {"spin box", [] { return new NodeSpinBox(nullptr, "count", "Count", 1, 0, 10); },
         [](NodeBaseWidget* w) { static_cast<QSpinBox*>(w->get_custom_widget())->setValue(7); },
         QVariant(7)},
        {"check box", [] { return new NodeCheckBox(nullptr, "flag", "Flag", "on"); },
         [](NodeBaseWidget* w) { static_cast<NodeCheckBox*>(w)->checkBox()->setChecked(true); },
         QVariant(true)},
        {"button", [] { return new NodeButton(nullptr, "go", "", "Run"); },
         [](NodeBaseWidget* w) { static_cast<NodeButton*>(w)->button()->click(); },
         QVariant(QStringLiteral("Run"))},
        {"combo box", [] { return new NodeComboBox(nullptr, "choice", "Choice", {"a", "b"}, "a"); },
         [](NodeBaseWidget* w) { static_cast<NodeComboBox*>(w)->comboBox()->setCurrentIndex(1); },
         QVariant(QStringLiteral("b"))},
        {"text edit", [] { return new NodeTextEdit(nullptr, "notes", "Notes"); },
         [](NodeBaseWidget* w) { static_cast<NodeTextEdit*>(w)->textEdit()->setPlainText("x\ny"); },
         QVariant(QStringLiteral("x\ny"))},
    };
    return cases;
}

TEST(EmbeddedWidgets, EveryKindAnnouncesItsNameAndTheNewValue)
{
    for (const WidgetCase& c : widgetCases()) {
        std::unique_ptr<NodeBaseWidget> widget(c.make());
        std::vector<Announcement> heard;
        QObject::connect(widget.get(), &NodeBaseWidget::value_changed,
                         [&heard](const QString& name, const QVariant& value) { heard.push_back({name, value}); });
        c.userEdit(widget.get());
        // An assertion that ends the test, because heard[0] below would be out of bounds if
        // nothing had been announced. A second announcement for one edit fails here too.
        ASSERT_EQ(heard.size(), 1u) << c.kind;
        EXPECT_EQ(heard[0].name, widget->get_name()) << c.kind;
        EXPECT_EQ(heard[0].value, c.expected) << c.kind;
        EXPECT_EQ(widget->get_value(), c.expected) << c.kind;
    }
}

TEST(EmbeddedWidgets, SetValueAnnouncesOnlyAChange)
{
    // The value in current must equal the one the factory starts with, or the first set_value
    // would count as a change. For the spin box, made with 3, setting 3 leaves the count at 0 and
    // setting 4 brings it to 1.
    struct Case {
        std::function<NodeBaseWidget*()> make;
        QVariant current;
        QVariant other;
    };
    const Case cases[] = {
        {[] { return new NodeLineEdit(nullptr, "t", "", "a"); }, QStringLiteral("a"), QStringLiteral("b")},
        {[] { return new NodeSpinBox(nullptr, "n", "", 3, 0, 10); }, 3, 4},
        {[] { return new NodeCheckBox(nullptr, "c", "", "", false); }, false, true},
        {[] { return new NodeComboBox(nullptr, "k", "", {"x", "y"}, "x"); }, QStringLiteral("x"), QStringLiteral("y")},
        {[] { return new NodeTextEdit(nullptr, "e", "", "p"); }, QStringLiteral("p"), QStringLiteral("q")},
    };
    for (const Case& c : cases) {
        std::unique_ptr<NodeBaseWidget> widget(c.make());
        int announced = 0;
        // Qt lets a slot take fewer arguments than its signal, so this one drops the name and
        // value and just counts.
        QObject::connect(widget.get(), &NodeBaseWidget::value_changed, [&announced] { ++announced; });
        widget->set_value(c.current);
        EXPECT_EQ(announced, 0) << widget->get_name().toStdString();
        widget->set_value(c.other);
        EXPECT_EQ(announced, 1) << widget->get_name().toStdString();
        EXPECT_EQ(widget->get_value(), c.other);
    }
}

TEST(EmbeddedWidgets, TheBaseKindHasNoValue)
{
    NodeBaseWidget widget(nullptr, QStringLiteral("plain"), QStringLiteral("Plain"));
    // The base class still has a titled group box, but asking it for a value throws instead of
    // returning an empty QVariant.
    EXPECT_THROW(widget.get_value(), std::logic_error);
    EXPECT_EQ(widget.groupBox()->title(), QStringLiteral("Plain"));
    EXPECT_EQ(widget.widget(), widget.groupBox());
}

TEST(EmbeddedWidgets, AWidgetLeftForLaterIsReadWithoutBeingMadeAndMadeOnlyByMake)
{
    struct Case {
        const char* kind;
        std::function<NodeBaseWidget*(NodeItem*)> make;
        /// The kind's typed accessor of its inner widget.
        std::function<QWidget*(const NodeBaseWidget&)> inner;
        // Expected both before and after make(), so a value given to the constructor must survive
        // the change from planned to made.
        QVariant value;
    };
    const Case cases[] = {
        {"line edit", [](NodeItem* node) { return new NodeLineEdit(node, "t", "Text", "typed", "hint"); },
         [](const NodeBaseWidget& w) { return static_cast<const NodeLineEdit&>(w).lineEdit(); }, QStringLiteral("typed")},
        {"text edit", [](NodeItem* node) { return new NodeTextEdit(node, "e", "Notes", "two\nlines"); },
         [](const NodeBaseWidget& w) { return static_cast<const NodeTextEdit&>(w).textEdit(); }, QStringLiteral("two\nlines")},
        {"button", [](NodeItem* node) { return new NodeButton(node, "b", "", "Run"); },
         [](const NodeBaseWidget& w) { return static_cast<const NodeButton&>(w).button(); }, QStringLiteral("Run")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Made while its node is built: its Qt widgets are left for later.
        NodeItem node;
        // Must come before the widget is constructed: being inside the node's build is what leaves
        // the Qt widgets unmade. The cases in the other tables pass a null node and get theirs at
        // once.
        node.beginBuild();
        NodeBaseWidget* widget = c.make(&node);
        int actions = 0;
        // Registered while nothing is made yet, so the action has to wait. The counter stays at 0
        // through the reads below, becomes 1 in make() and must not rise on a second call.
        widget->whenBuilt(QStringLiteral("count"), [&actions] { ++actions; });
        // Every const accessor only reads.
        const NodeBaseWidget& read = *widget;
        EXPECT_EQ(read.get_value(), c.value);
        const QString label = read.get_label();
        EXPECT_FALSE(read.sizeKey().isEmpty());
        EXPECT_EQ(read.groupBox(), nullptr);
        EXPECT_EQ(read.get_custom_widget(), nullptr);
        // The typed accessor gives null too, so callers have to check it or call make() first.
        EXPECT_EQ(c.inner(read), nullptr);
        EXPECT_FALSE(read.isBuilt());
        EXPECT_EQ(read.life(), WidgetLife::Planned);
        EXPECT_EQ(actions, 0);
        // make() makes them, once, and hands back the inner widget; what they show is the same.
        QWidget* made = widget->make();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made, c.inner(read));
        EXPECT_EQ(made, read.get_custom_widget());
        ASSERT_NE(read.groupBox(), nullptr);
        // The inner widget sits somewhere below the group box, not necessarily as its direct
        // child.
        EXPECT_TRUE(read.groupBox()->isAncestorOf(made));
        EXPECT_EQ(read.life(), WidgetLife::Made);
        EXPECT_EQ(actions, 1);
        // A repeated call returns the same pointer, so callers may use make() without asking
        // whether the widget exists.
        EXPECT_EQ(widget->make(), made);
        EXPECT_EQ(actions, 1);
        EXPECT_EQ(read.get_value(), c.value);
        EXPECT_EQ(read.get_label(), label);
    }
}

TEST(EmbeddedWidgets, SpinBoxKeepsItsValueInRangeAndOffersAFloatingKind)
{
    // The arguments after the label are value, minimum and maximum: 150 in the range 0 to 100 is
    // stored as 100.
    NodeSpinBox clamped(nullptr, "n", "", 150, 0, 100);
    EXPECT_EQ(clamped.get_value(), QVariant(100));
    // The trailing true picks the floating kind. The type is checked as well as the number, since
    // the value must come back as a double.
    NodeSpinBox floating(nullptr, "x", "", 0.25, 0, 1, true);
    EXPECT_EQ(floating.get_value().typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(floating.get_value().toDouble(), 0.25);
}

TEST_F(ViewTest, EditingANodeWidgetSetsItsPropertyOnce)
{
    BaseNode* source = make(SourceNode::nodeType(), QStringLiteral("source"), {0, 0});
    // The cast holds only while SourceNode's "value" widget is a line edit; static_cast does not
    // check it.
    auto* edit = static_cast<NodeLineEdit*>(source->get_widget(QStringLiteral("value")));
    QStringList changes;
    graph->property_changed.connect([&](BaseNode*, const QString& name, const PropertyValue& value) {
        changes.append(name + "=" + toQString(value));
    });
    // Typed into: the input of a node not drawn yet is made for it.
    edit->make();
    edit->lineEdit()->setText(QStringLiteral("42"));
    Q_EMIT edit->lineEdit()->editingFinished();
    // The property holds the text "42", not a number, because a line edit reports strings.
    EXPECT_EQ(source->get_property(QStringLiteral("value")), PropertyValue("42"));
    // One entry shows that storing the property did not come back through the widget as a second
    // change.
    EXPECT_EQ(changes, QStringList{"value=42"});

    // From the model to the widget: shown, not announced back.
    source->set_property(QStringLiteral("value"), "7");
    EXPECT_EQ(edit->get_value(), QVariant(QStringLiteral("7")));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(changes, (QStringList{"value=42", "value=7"}));
}

} // namespace
} // namespace nodegraph::viewtest
