// A function node's choice field on the canvas, driven by Qt's mouse and key events (QTest) on an X display
// in the product's lock state (Qt callbacks run without the Python lock): a left click opens the
// menu of member names at the field's top-right corner, a chosen entry (by keys or by the mouse) is
// written and finishes the edit once, Escape changes nothing, other buttons and typing reach the
// field. A custom node's parameter annotated with its own enumeration shows, stores and offers the
// member names.

#include "shown_window_fixture.hpp"

#include "core/callableblock/callable_block.hpp"
#include "core/callableblock/enum_menu.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "tests/support/menu_watch.hpp"

#include <QLineEdit>
#include <QSignalSpy>

#include <functional>

namespace window_test {
namespace {

using plexora::callable::CallableBlock;
using plexora::testing::MenuWatch;
using plexora::testing::SeenMenu;

constexpr const char* kThresholdAndCustomClasses = R"(
import os
from orvane_ext_plexora.core.library_binder import LibraryBinder
from orvane_ext_plexora.core.user_block_loader import UserBlockLoader
function_classes = LibraryBinder("cv2", "cv2.functions", ["^threshold$"], [], 10, None).get_node_classes()
folder = os.path.join(os.environ["HOME"], "choice_nodes")
os.makedirs(folder, exist_ok=True)
with open(os.path.join(folder, "plx_modes.py"), "w") as source:
    source.write("import enum\n\n"
                 "class Mode(enum.Enum):\n    ALPHA = 1\n    BETA = 2\n    GAMMA = 3\n\n"
                 "def pick_mode(mode: Mode = Mode.ALPHA):\n    return (mode, isinstance(mode, Mode))\n")
function_classes += UserBlockLoader(folder, "custom.nodes").get_all_node_classes()
)";

class ChoiceMenuTest : public ShownWindowTest {
protected:
    ChoiceMenuTest()
        : ShownWindowTest(true, kThresholdAndCustomClasses)
    {
    }

    CallableBlock* create(const QString& kind)
    {
        const QString type = nodeTypeContaining(kind);
        EXPECT_FALSE(type.isEmpty()) << kind.toStdString();
        return dynamic_cast<CallableBlock*>(graph->create_node(type, {}, false, QPointF(0, 0)));
    }

    /// The shown choice field `name` of `node`, with the node in view at zoom 1.
    QLineEdit* field(CallableBlock* node, const QString& name)
    {
        nodegraph::NodeBaseWidget* widget = node->view()->get_widget(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        if (!widget)
            return nullptr;
        viewer->resetTransform();
        viewer->centerOn(widget->mapToScene(widget->boundingRect().center()) + QPointF(150, 150));
        pump(50);
        auto* edit = qobject_cast<QLineEdit*>(widget->get_custom_widget());
        EXPECT_TRUE(edit && edit->isVisible() && plexora::callable::enumMenuChoices(edit));
        return edit;
    }

    /// Where the view shows point `at` of an embedded field `edit`.
    QPoint inView(const QLineEdit* edit, QPoint at) const
    {
        const auto* widget = qobject_cast<const nodegraph::NodeBaseWidget*>(edit->window()->graphicsProxyWidget());
        return viewer->mapFromScene(widget->mapToScene(QPointF(edit->mapTo(widget->groupBox(), at))));
    }

    /// A press and release of `button` on the field as the user does it (the view takes the
    /// events), without the Python lock; `inMenu` acts on a menu that the press opens.
    SeenMenu clickField(const QLineEdit* edit, Qt::MouseButton button,
                                 const std::function<void(QMenu*)>& inMenu = {})
    {
        MenuWatch watch(inMenu);
        const QPoint at = inView(edit, QPoint(edit->width() / 3, edit->height() / 2));
        {
            pybind11::gil_scoped_release unlocked;
            QTest::mouseClick(viewer->viewport(), button, {}, at);
        }
        pump(20);
        return watch.result();
    }
};

/// Counts the values a widget reports as changed, by value.
int reported(const QSignalSpy& changes, const QString& value)
{
    int count = 0;
    for (const QList<QVariant>& change : changes)
        count += change.at(1).toString() == value ? 1 : 0;
    return count;
}

/// Keys sent to the open menu, as a user types them.
std::function<void(QMenu*)> keys(std::vector<Qt::Key> sequence)
{
    return [sequence](QMenu* menu) {
        for (const Qt::Key key : sequence)
            QTest::keyClick(menu, key);
    };
}

TEST_F(ChoiceMenuTest, ALeftClickOpensTheMemberNamesAtTheCornerAndAChoiceIsWrittenOnce)
{
    CallableBlock* node = create(QStringLiteral("threshold"));
    ASSERT_NE(node, nullptr);
    QLineEdit* edit = field(node, QStringLiteral("type_param"));
    ASSERT_NE(edit, nullptr);
    const QStringList members = *plexora::callable::enumMenuChoices(edit);
    ASSERT_GE(members.size(), 3);
    EXPECT_EQ(members.first(), QStringLiteral("THRESH_BINARY"));
    QSignalSpy changes(node->view()->get_widget(QStringLiteral("type_param")), &nodegraph::NodeBaseWidget::value_changed);

    // Down twice, then Return: the second entry.
    const QPoint corner = viewer->viewport()->mapToGlobal(inView(edit, QPoint(edit->width(), 0)));
    SeenMenu menu = clickField(edit, Qt::LeftButton, keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}));
    ASSERT_TRUE(menu.opened);
    EXPECT_EQ(menu.entries, members);
    EXPECT_EQ(menu.windowFlags, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    EXPECT_EQ(menu.styleSheet, plexora::callable::enumMenuStyleSheet());
    EXPECT_EQ(menu.position, corner) << "at the field's top-right corner, not below it";
    EXPECT_EQ(edit->text(), members.at(1));
    EXPECT_EQ(node->get_property(QStringLiteral("type_param")).get<std::string>(), members.at(1).toStdString());
    EXPECT_EQ(reported(changes, members.at(1)), 1) << "the choice finishes the edit once";

    // Escape: nothing changes, nothing is reported.
    changes.clear();
    menu = clickField(edit, Qt::LeftButton, keys({Qt::Key_Down, Qt::Key_Escape}));
    ASSERT_TRUE(menu.opened);
    EXPECT_EQ(edit->text(), members.at(1));
    EXPECT_EQ(reported(changes, members.first()), 0);

    // A click on the third entry.
    menu = clickField(edit, Qt::LeftButton, [](QMenu* open) {
        QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(open->actions().at(2)).center());
    });
    ASSERT_TRUE(menu.opened);
    EXPECT_EQ(edit->text(), members.at(2));
    EXPECT_EQ(reported(changes, members.at(2)), 1);
    {
        pybind11::gil_scoped_acquire gil;
        EXPECT_EQ(node->inputValues()["type_param"].cast<int>(), 2) << "THRESH_TRUNC";
    }
}

TEST_F(ChoiceMenuTest, OtherButtonsAndKeysReachTheFieldAndTypedTextStaysAsTyped)
{
    CallableBlock* node = create(QStringLiteral("threshold"));
    ASSERT_NE(node, nullptr);
    QLineEdit* edit = field(node, QStringLiteral("type_param"));
    ASSERT_NE(edit, nullptr);
    const QStringList members = *plexora::callable::enumMenuChoices(edit);
    // The right button reaches the line edit, which offers its own menu. (A middle press on the
    // canvas is a left press to what lies under it, the canvas's selection gesture.)
    const SeenMenu own = clickField(edit, Qt::RightButton, [](QMenu* open) { open->close(); });
    EXPECT_TRUE(own.opened);
    EXPECT_NE(own.entries, members);

    // Typed into the field: a blank, "|", Down and Return open nothing and the text stays as
    // typed; the edit reaches the conversion, which reads the OR of the flags.
    const SeenMenu chosen
        = clickField(edit, Qt::LeftButton, keys({Qt::Key_Down, Qt::Key_Return})); // THRESH_BINARY
    ASSERT_TRUE(chosen.opened);
    // A click and Escape leave the field with the keyboard.
    ASSERT_TRUE(clickField(edit, Qt::LeftButton, keys({Qt::Key_Escape})).opened);
    ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
    MenuWatch watch;
    {
        pybind11::gil_scoped_release unlocked;
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, " | THRESH_OTSU");
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    pump(20);
    EXPECT_FALSE(watch.result().opened);
    EXPECT_EQ(edit->text(), QStringLiteral("THRESH_BINARY | THRESH_OTSU"));
    EXPECT_EQ(node->get_property(QStringLiteral("type_param")).get<std::string>(), "THRESH_BINARY | THRESH_OTSU");
    pybind11::gil_scoped_acquire gil;
    EXPECT_EQ(node->inputValues()["type_param"].cast<int>(), 8);
}

TEST_F(ChoiceMenuTest, ACustomNodesOwnEnumerationShowsAndStoresMemberNames)
{
    CallableBlock* node = create(QStringLiteral("pick_mode"));
    ASSERT_NE(node, nullptr);
    node->toggleOptionalParameters();
    QLineEdit* edit = field(node, QStringLiteral("mode"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("ALPHA"));
    EXPECT_EQ(node->get_property(QStringLiteral("mode")).get<std::string>(), "ALPHA");
    {
        pybind11::gil_scoped_acquire gil;
        node->on_run_clicked();
        EXPECT_EQ(pybind11::repr(node->outputValues()["result"]).cast<std::string>(), "(<Mode.ALPHA: 1>, True)");
    }
    const SeenMenu menu = clickField(edit, Qt::LeftButton, [](QMenu* open) {
        QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(open->actions().at(2)).center());
    });
    ASSERT_TRUE(menu.opened);
    EXPECT_EQ(menu.entries, (QStringList{"ALPHA", "BETA", "GAMMA"}));
    EXPECT_EQ(node->get_property(QStringLiteral("mode")).get<std::string>(), "GAMMA");
    pybind11::gil_scoped_acquire gil;
    node->on_run_clicked();
    EXPECT_EQ(pybind11::repr(node->outputValues()["result"]).cast<std::string>(), "(<Mode.GAMMA: 3>, True)");
}

} // namespace
} // namespace window_test
