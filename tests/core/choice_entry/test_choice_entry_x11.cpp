// The choice node widget on a zoomed canvas, driven by Qt's mouse and key events (QTest) on an X display
// without the Python lock: a left click and Space, Return, keypad Enter and Down open the menu at
// the field's top-right corner as the view shows it (Qt shows the menu, the field's child, in the
// scene); a choice by keys or by the mouse, given to the view as a user gives them, is written and
// reported once; Escape changes nothing.

// Python before Qt: Qt's "slots" keyword clashes with Python's headers.
#include <pybind11/embed.h>

#include <gtest/gtest.h>

#include "core/choice_entry/enum_line_edit.hpp"
#include "core/choice_entry/node_choice_entry.hpp"
#include "nodegraph/widgets/node_group_box.hpp"
#include "tests/support/menu_watch.hpp"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using plexora::choice_entry::EnumLineEdit;
using plexora::choice_entry::NodeChoiceEntry;
using plexora::testing::MenuWatch;
using plexora::testing::SeenMenu;

const QStringList kChoices{"reflect", "wrap", "nearest"};

class ChoiceEntryOnCanvas : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "real X events: the choice_entry_x11 entry runs these";
        widget = new NodeChoiceEntry(nullptr, "mode", "", "wrap", kChoices);
        scene.addItem(widget);
        widget->embed();
        view = std::make_unique<QGraphicsView>(&scene);
        view->resize(700, 400);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        edit = qobject_cast<EnumLineEdit*>(widget->get_custom_widget());
        ASSERT_NE(edit, nullptr);
    }

    /// Zooms the view and puts the field near its top left.
    void zoomTo(double zoom)
    {
        view->resetTransform();
        view->scale(zoom, zoom);
        const QPointF fieldAt = widget->mapToScene(QPointF(0, 0));
        view->centerOn(fieldAt + QPointF(view->viewport()->rect().center() - QPoint(30, 40)) / zoom);
        QApplication::processEvents();
    }

    /// Where the view shows point `at` of the field.
    QPoint inView(QPoint at) const
    {
        return view->mapFromScene(widget->mapToScene(QPointF(edit->mapTo(widget->groupBox(), at))));
    }

    /// Runs `gesture` without the Python lock while watching for the menu it opens.
    SeenMenu watching(const std::function<void()>& gesture, std::function<void(QMenu*)> inMenu = {})
    {
        MenuWatch watch(std::move(inMenu), edit->menu());
        {
            pybind11::gil_scoped_release unlocked;
            gesture();
            QApplication::processEvents();
        }
        return watch.result();
    }

    SeenMenu clickField(std::function<void(QMenu*)> inMenu = {})
    {
        const QPoint at = inView(edit->rect().center());
        return watching([&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at); }, std::move(inMenu));
    }

    /// Keys typed while the menu is open: the view hands them to it.
    std::function<void(QMenu*)> keys(std::vector<Qt::Key> sequence) const
    {
        return [this, sequence](QMenu*) {
            for (const Qt::Key key : sequence)
                QTest::keyClick(view->viewport(), key);
        };
    }

    /// A click on entry `index` of the open menu where the view shows it.
    std::function<void(QMenu*)> clickEntry(int index) const
    {
        return [this, index](QMenu* open) {
            const QPointF inMenu = open->actionGeometry(open->actions().at(index)).center();
            const QPoint at = view->mapFromScene(open->graphicsProxyWidget()->mapToScene(inMenu));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        };
    }

    QGraphicsScene scene;
    NodeChoiceEntry* widget = nullptr; // owned by the scene
    std::unique_ptr<QGraphicsView> view;
    EnumLineEdit* edit = nullptr;
};


TEST_F(ChoiceEntryOnCanvas, ALeftClickOpensTheMenuAtTheCornerTheViewShowsAtAnyZoom)
{
    for (const double zoom : {0.8, 1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        zoomTo(zoom);
        const QPointF corner = widget->mapToScene(QPointF(edit->mapTo(widget->groupBox(), QPoint(edit->width(), 0))));
        const SeenMenu menu = clickField(keys({Qt::Key_Escape}));
        ASSERT_TRUE(menu.opened);
        ASSERT_TRUE(menu.embedded);
        EXPECT_EQ(menu.entries, kChoices);
        EXPECT_LE((view->mapFromScene(menu.scenePosition) - view->mapFromScene(corner)).manhattanLength(), 1)
            << "menu at " << menu.scenePosition.x() << "," << menu.scenePosition.y() << ", corner at " << corner.x()
            << "," << corner.y() << " in the scene";
        EXPECT_EQ(edit->text(), QStringLiteral("wrap")) << "Escape changes nothing";
    }
}

TEST_F(ChoiceEntryOnCanvas, FourKeysOpenTheMenuAndAChoiceIsReportedOnce)
{
    zoomTo(1.0);
    QSignalSpy reported(widget, &NodeChoiceEntry::value_changed);
    // Each key opens the menu, is not typed, and a choice made in it is written and reported.
    const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> openers{
        {Qt::Key_Space, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier},
        {Qt::Key_Down, Qt::NoModifier}};
    int index = 0;
    for (const auto& [key, modifiers] : openers) {
        SCOPED_TRACE(key);
        const QString expected = kChoices.at(index % kChoices.size());
        reported.clear();
        std::vector<Qt::Key> moves(std::size_t(index % kChoices.size()) + 1, Qt::Key_Down);
        moves.push_back(Qt::Key_Return);
        const SeenMenu menu = watching([&, key = key, modifiers = modifiers] { QTest::keyClick(edit, key, modifiers); },
                                       keys(moves));
        ASSERT_TRUE(menu.opened);
        EXPECT_EQ(edit->text(), expected);
        ASSERT_EQ(reported.count(), 1);
        EXPECT_EQ(reported.first().at(1).toString(), expected);
        ++index;
    }

    // A click on an entry with the mouse; Escape then leaves it and reports nothing new. (The
    // click gives the field the keyboard, which the open menu takes: the line edit itself then
    // finishes its edit with the text it shows.)
    reported.clear();
    ASSERT_TRUE(clickField(clickEntry(2)).opened);
    EXPECT_EQ(edit->text(), QStringLiteral("nearest"));
    const auto reportsOf = [&](const QString& value) {
        return std::count_if(reported.begin(), reported.end(),
                             [&](const QList<QVariant>& change) { return change.at(1).toString() == value; });
    };
    EXPECT_EQ(reportsOf(QStringLiteral("nearest")), 1);
    EXPECT_EQ(reportsOf(QStringLiteral("reflect")), reported.count() - 1);
    reported.clear();
    ASSERT_TRUE(watching([&] { QTest::keyClick(edit, Qt::Key_Down); }, keys({Qt::Key_Down, Qt::Key_Escape})).opened);
    EXPECT_EQ(edit->text(), QStringLiteral("nearest"));
    EXPECT_EQ(reportsOf(QStringLiteral("wrap")), 0);

    // Other keys type as in any line edit.
    const SeenMenu typed = watching([&] { QTest::keyClicks(edit, "_x"); });
    EXPECT_FALSE(typed.opened);
    EXPECT_EQ(edit->text(), QStringLiteral("nearest_x"));
}

} // namespace
