// An AutoRun button looks the same wherever it sits: in a function node's run controls or in a
// button row (If-Else, For Loop, the dialogs), on and off.

#include "stdblocks_fixture.hpp"

#include "core/callableblock/control_panel.hpp"
#include "core/stdblocks/button_row.hpp"

#include <QColor>
#include <QImage>
#include <QPushButton>

#include <functional>
#include <memory>

using namespace stdblocks_test;

namespace {

/// The colour the button fills itself with, left of its text.
QColor fillOf(QPushButton* button)
{
    const QImage picture = button->grab().toImage();
    return picture.pixelColor(4, picture.height() / 2);
}

} // namespace

TEST_F(BuiltinTest, AnAutoRunButtonShowsItsStateInTheSameColoursInRunControlsAndInButtonRows)
{
    using plexora::stdblocks::ButtonSpec;
    struct Case {
        const char* holder;
        bool on;
        QColor fill;
    };
    const Case cases[] = {
        {"run controls", false, QColor(0x3a, 0x3a, 0x3a)},
        {"run controls", true, QColor(0x4a, 0x7a, 0x4a)},
        {"button row", false, QColor(0x3a, 0x3a, 0x3a)},
        {"button row", true, QColor(0x4a, 0x7a, 0x4a)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> holder;
        QPushButton* button = nullptr;
        if (QLatin1String(c.holder) == QLatin1String("run controls")) {
            auto* panel = new plexora::callable::BaseFuncControlPanel(nullptr, QStringLiteral("Run"), c.on);
            holder.reset(panel);
            button = panel->autorunButton();
        } else {
            ButtonSpec autoRun(QStringLiteral("AutoRun"), QString(), true);
            const bool on = c.on;
            autoRun.on = [on] { return on; };
            auto* panel = new plexora::stdblocks::ButtonRowPanel({{autoRun, "Run"}});
            holder.reset(panel);
            button = panel->named(QStringLiteral("AutoRun"));
        }
        ASSERT_NE(button, nullptr) << c.holder;
        EXPECT_EQ(button->isChecked(), c.on) << c.holder;
        EXPECT_EQ(button->text(), plexora::callable::autorunText(c.on)) << c.holder;
        EXPECT_EQ(fillOf(button).name(), c.fill.name()) << c.holder << (c.on ? " on" : " off");
    }
}
