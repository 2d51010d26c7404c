// The choice line edit and the choice node widget: menu opening by mouse and keys, choosing,
// dismissing, and the node widget's value round trip with its change notifications.

// Python before Qt: Qt's "slots" keyword clashes with Python's headers.
#include <pybind11/embed.h>

#include <gtest/gtest.h>

#include "core/choice_entry/enum_line_edit.hpp"
#include "core/choice_entry/node_choice_entry.hpp"
#include "core/canvas_patches/canvas_patches.hpp"
#include "tests/support/menu_watch.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using plexora::choice_entry::EnumLineEdit;
using plexora::choice_entry::NodeChoiceEntry;
using plexora::testing::MenuWatch;

namespace {

// The texts come back in action order with duplicates kept, so comparing the list checks the order
// and number of entries as well as their names.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

/// Chooses the entry at `index` of the menu that opens.
std::function<void(QMenu*)> choose(int index)
{
    // The index is captured by value because the callback runs later, after choose() has returned.
    // QList::at() does not accept an index outside the list, so the menu must hold more than
    // `index` entries.
    return [index](QMenu* menu) { menu->actions().at(index)->trigger(); };
}

// The edit is a parentless window on the stack, so it closes and dies with the test that holds it.
class ShownEdit {
public:
    explicit ShownEdit(const QStringList& values) : edit(nullptr, values)
    {
        // A field that never has focus cannot emit editingFinished on its own when it loses
        // focus (the offscreen platform drops focus when a popup closes); the tests count only
        // the emissions of a menu choice.
        edit.setFocusPolicy(Qt::NoFocus);
        edit.setGeometry(20, 20, 120, 24);
        edit.show();
        // Delivers the pending show and resize events first, so the clicks and the mapToGlobal()
        // calls that follow meet a field that is already laid out.
        QApplication::processEvents();
    }
    EnumLineEdit edit;
};

} // namespace

// With an empty list menu() is null, so the click and the keys take the ordinary QLineEdit path:
// Space types one blank, Return emits returnPressed once, and Down adds no text.
TEST(EnumLineEdit, WithoutChoicesItIsAPlainLineEdit)
{
    for (const QStringList& values : {QStringList(), QStringList{}}) {
        ShownEdit shown(values);
        EXPECT_EQ(shown.edit.menu(), nullptr);
        QSignalSpy returned(&shown.edit, &QLineEdit::returnPressed);
        MenuWatch watch;
        QTest::mouseClick(&shown.edit, Qt::LeftButton);
        QTest::keyClick(&shown.edit, Qt::Key_Space);
        QTest::keyClick(&shown.edit, Qt::Key_Return);
        QTest::keyClick(&shown.edit, Qt::Key_Down);
        EXPECT_FALSE(watch.opened);
        EXPECT_EQ(shown.edit.text(), " ");
        EXPECT_EQ(returned.count(), 1);
    }
}

TEST(EnumLineEdit, MenuHoldsTheChoicesInOrderWithPopupFlags)
{
    // The repeated "b" must come back as its own entry: the choices are neither sorted nor merged.
    EnumLineEdit edit(nullptr, {"b", "a", "b"});
    ASSERT_NE(edit.menu(), nullptr);
    // As a child of the edit, the menu is deleted together with it.
    EXPECT_EQ(edit.menu()->parent(), &edit);
    EXPECT_EQ(actionTexts(edit.menu()), (QStringList{"b", "a", "b"}));
    // The whole flag set is compared, so an extra window flag fails the test just as a lost one
    // does.
    EXPECT_EQ(edit.menu()->windowFlags(), Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(edit.menu()->styleSheet().contains("background-color: rgb(45, 45, 45)"));
}

TEST(EnumLineEdit, LeftClickOpensAtTheTopRightCornerAndAChoiceFinishesTheEdit)
{
    ShownEdit shown({"INTER_NEAREST", "INTER_LINEAR"});
    shown.edit.setText("typed");
    QSignalSpy finished(&shown.edit, &QLineEdit::editingFinished);
    // The watch has to exist before the click, because the menu opens and is answered while
    // mouseClick() runs; the checks right after it already read the result.
    MenuWatch watch(choose(1));
    QTest::mouseClick(&shown.edit, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(watch.opened);
    // The click lands at (5, 5), yet the menu belongs at (width, 0) of the field, which is (120,
    // 0) for a field 120 pixels wide. The position therefore follows the field and not the mouse
    // pointer.
    EXPECT_EQ(watch.position, shown.edit.mapToGlobal(QPoint(shown.edit.width(), 0)));
    EXPECT_EQ(shown.edit.text(), "INTER_LINEAR");
    EXPECT_EQ(finished.count(), 1);
}

// Choosing "A" while "A" is shown leaves the text unchanged, but the edit must still finish.
// Skipping the signal when the old and new texts match would break this.
TEST(EnumLineEdit, ChoosingTheShownTextStillFinishesTheEditOnce)
{
    ShownEdit shown({"A", "B"});
    shown.edit.setText("A");
    QSignalSpy finished(&shown.edit, &QLineEdit::editingFinished);
    MenuWatch watch(choose(0));
    QTest::mouseClick(&shown.edit, Qt::LeftButton);
    ASSERT_TRUE(watch.opened);
    EXPECT_EQ(shown.edit.text(), "A");
    EXPECT_EQ(finished.count(), 1);
}

TEST(EnumLineEdit, DismissingChangesNothingAndEmitsNothing)
{
    ShownEdit shown({"A", "B"});
    shown.edit.setText("mine");
    QSignalSpy finished(&shown.edit, &QLineEdit::editingFinished);
    // No callback is given, so no entry is triggered and the menu goes away without a choice.
    MenuWatch watch;
    QTest::mouseClick(&shown.edit, Qt::LeftButton);
    ASSERT_TRUE(watch.opened);
    EXPECT_EQ(shown.edit.text(), "mine");
    EXPECT_EQ(finished.count(), 0);
}

TEST(EnumLineEdit, OtherMouseButtonsGoToTheLineEdit)
{
    ShownEdit shown({"A"});
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        // A new watch for each button keeps a menu seen for one button from counting for the next.
        MenuWatch watch;
        QTest::mousePress(&shown.edit, button);
        QTest::mouseRelease(&shown.edit, button);
        EXPECT_FALSE(watch.opened) << button;
        if (auto* popup = QApplication::activePopupWidget())
            popup->close(); // a context menu the line edit itself may open
    }
}

TEST(EnumLineEdit, FourKeysOpenTheMenuAndAreNotTyped)
{
    ShownEdit shown({"A"});
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down}) {
        MenuWatch watch;
        QTest::keyClick(&shown.edit, key);
        EXPECT_TRUE(watch.opened) << key;
    }
    // Space is among the keys sent, so an empty text shows that the key which opens the menu is
    // consumed and not also inserted.
    EXPECT_EQ(shown.edit.text(), "");
    MenuWatch watch;
    QTest::keyClicks(&shown.edit, "ab");
    EXPECT_FALSE(watch.opened);
    EXPECT_EQ(shown.edit.text(), "ab");
}

TEST(EnumLineEdit, NewChoicesRebuildTheMenuAndKeepTheText)
{
    EnumLineEdit edit(nullptr, {"A", "B"});
    edit.setText("A");
    edit.set_enum_values({"C", "D", "E"});
    EXPECT_EQ(actionTexts(edit.menu()), (QStringList{"C", "D", "E"}));
    // "A" is no longer among the choices, yet it stays: replacing the list never touches what the
    // field shows.
    EXPECT_EQ(edit.text(), "A");
    // The pointer is taken after the first rebuild, so the comparison below covers only the call
    // with the empty list. After that call enumValues() is empty while menu() is still set, so a
    // non-null menu does not prove that there are choices.
    QMenu* built = edit.menu();
    edit.set_enum_values({});
    EXPECT_EQ(edit.menu(), built); // an empty list leaves the menu as it was
    EXPECT_TRUE(edit.enumValues().isEmpty());
}

TEST(NodeChoiceEntry, StyleSheetTextForACanvasColour)
{
    // The text is compared to the character. The alpha of 255 in both colours does not appear in
    // the result: the background gets 20 and the border uses rgb(). The text channels are 215,
    // which equals 255 - 40.
    EXPECT_EQ(NodeChoiceEntry::styleSheetFor({40, 40, 40, 255}, {65, 65, 65, 255}),
              "QLineEdit {\n  background:rgba(40,40,40,20);\n  border:1px solid rgb(65,65,65);\n"
              "  border-radius:3px;\n  color:rgba(215,215,215,230);\n"
              "  selection-background-color:rgba(215,215,215,100);\n  padding:2px 5px;\n}\n");
}

TEST(NodeChoiceEntry, ConstructionBuildsTheStyledField)
{
    NodeChoiceEntry widget(nullptr, "interpolation", "Interpolation", "", {"INTER_NEAREST", "INTER_LINEAR"});
    auto* edit = qobject_cast<EnumLineEdit*>(widget.get_custom_widget());
    // Fatal on purpose, since the pointer is dereferenced in the checks that follow.
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(widget.type_(), "ChoiceEntryNodeWidget");
    EXPECT_EQ(widget.get_name(), "interpolation");
    EXPECT_EQ(widget.get_label(), "Interpolation");
    EXPECT_EQ(edit->placeholderText(), "Click to select...");
    // An empty initial value stays empty; the first choice is not selected in its place.
    EXPECT_EQ(widget.get_value().toString(), "");
    EXPECT_EQ(edit->alignment(), Qt::AlignCenter);
    // Both sides use styleSheetFor(), so this checks which two colours the constructor passes,
    // while the exact text is covered by the test above.
    EXPECT_EQ(edit->styleSheet(), NodeChoiceEntry::styleSheetFor(nodegraph::ViewerEnum::BACKGROUND_COLOR,
                                                                 nodegraph::ViewerEnum::ITEM_BORDER_COLOR));
    EXPECT_EQ(actionTexts(edit->menu()), (QStringList{"INTER_NEAREST", "INTER_LINEAR"}));
    EXPECT_EQ(widget.widget()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(widget.widget()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    // The default arguments give no choices, hence a field without a menu.
    NodeChoiceEntry plain;
    EXPECT_EQ(qobject_cast<EnumLineEdit*>(plain.get_custom_widget())->menu(), nullptr);
    EXPECT_TRUE(plain.get_enum_values().isEmpty());
}

TEST(NodeChoiceEntry, ValueRoundTripNotifiesOnlyOnChange)
{
    NodeChoiceEntry widget(nullptr, "mode", "", "reflect", {"reflect", "wrap"});
    EXPECT_EQ(widget.get_value().toString(), "reflect");
    // The spy starts after construction, so setting the initial value is not counted.
    QSignalSpy changed(&widget, &nodegraph::NodeBaseWidget::value_changed);
    widget.set_value(QString("reflect"));
    EXPECT_EQ(changed.count(), 0);
    // The choices do not restrict the value: any text is accepted, stored and reported. The signal
    // carries the widget name first and the value second.
    widget.set_value(QString("not a choice"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "mode");
    EXPECT_EQ(changed.at(0).at(1).toString(), "not a choice");
    EXPECT_EQ(widget.get_value().toString(), "not a choice");
    // Without an argument the value is cleared. The spy keeps adding up, so 2 means one further
    // notification.
    widget.set_value();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(widget.get_value().toString(), "");
}

TEST(NodeChoiceEntry, TypedTextIsTheValueAndTheFrameworkHearsWhenTheEditEnds)
{
    NodeChoiceEntry widget(nullptr, "mode");
    auto* edit = qobject_cast<QLineEdit*>(widget.get_custom_widget());
    QSignalSpy changed(&widget, &nodegraph::NodeBaseWidget::value_changed);
    QTest::keyClicks(edit, "wr");
    // get_value() reads the field's current text, so it is already "wr" before the signal has
    // reported anything.
    EXPECT_EQ(widget.get_value().toString(), "wr");
    EXPECT_EQ(changed.count(), 0);
    // Emitted by hand because the widget is never shown here and so cannot lose focus; this is the
    // signal that turns typed text into a notification.
    Q_EMIT edit->editingFinished();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(1).toString(), "wr");
}

TEST(NodeChoiceEntry, MenuChoiceNotifiesEvenForTheShownText)
{
    NodeChoiceEntry widget(nullptr, "mode", "", "wrap", {"reflect", "wrap"});
    auto* edit = qobject_cast<EnumLineEdit*>(widget.get_custom_widget());
    QSignalSpy changed(&widget, &nodegraph::NodeBaseWidget::value_changed);
    // Triggering the action directly runs the choice without opening the menu. "wrap" is already
    // shown, and unlike set_value() with an equal value, a menu choice still notifies.
    edit->menu()->actions().at(1)->trigger();
    EXPECT_EQ(changed.count(), 1);
    edit->menu()->actions().at(0)->trigger();
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(1).toString(), "reflect");
}

TEST(NodeChoiceEntry, NewChoicesRebuildTheMenuAndKeepTheText)
{
    NodeChoiceEntry widget(nullptr, "mode", "", "x", {"a"});
    QSignalSpy changed(&widget, &nodegraph::NodeBaseWidget::value_changed);
    // The value "x" is in neither list. New choices leave it alone and send no notification,
    // because the value itself did not change.
    widget.set_enum_values({"b", "c"});
    EXPECT_EQ(widget.get_enum_values(), (QStringList{"b", "c"}));
    auto* edit = qobject_cast<EnumLineEdit*>(widget.get_custom_widget());
    EXPECT_EQ(actionTexts(edit->menu()), (QStringList{"b", "c"}));
    EXPECT_EQ(widget.get_value().toString(), "x");
    EXPECT_EQ(changed.count(), 0);
}

TEST(ChoiceEntryModule, LoadingItPutsTheCanvasAdaptationInForce)
{
    // The adaptation is state of the whole process, so this must hold before the import: if
    // something had applied it earlier, the check after the import would prove nothing. The import
    // also needs a running interpreter, which this test does not start.
    ASSERT_FALSE(plexora::canvas::testing::applied());
    pybind11::module_::import("orvane_ext_plexora.core.choice_entry");
    EXPECT_TRUE(plexora::canvas::testing::applied());
}
