// Slider nodes: construction, the slider widget, range and value updates, handle moves and values
// received from upstream.

#include "stdblocks_fixture.hpp"

#include "core/stdblocks/slider_nodes.hpp"
#include "core/stdblocks/slider_widget.hpp"

#include <QSignalSpy>
#include <QSlider>

#include <cmath>

using namespace stdblocks_test;
using plexora::stdblocks::FloatSlider;
using plexora::stdblocks::IntSlider;
using plexora::stdblocks::SliderWidget;

namespace {

// Fixture that creates the slider nodes by their type id and edits them the way a user does, by
// typing into their text fields.
class Sliders : public BuiltinTest {
protected:
    IntSlider* intSlider() { return add<IntSlider>("basic.intslider.IntSlider"); }
    FloatSlider* floatSlider() { return add<FloatSlider>("basic.floatslider.FloatSlider"); }
    // The three texts are typed one after another, and each is an update of its own, so the node
    // passes through mixed ranges on the way. Going from 0,1,100 to -5,5,50 it first holds
    // -5,1,100 and then -5,5,100, and its current value may be moved by these steps in between.
    void range(nodegraph::BaseNode* node, const QString& start, const QString& step, const QString& end)
    {
        type(node, "start", start);
        type(node, "step", step);
        type(node, "end", end);
    }
};

TEST(SliderWidgetTest, TheTickIntervalFollowsTheSpan)
{
    SliderWidget widget(100, 10);
    // Pairs of span and expected tick. Up to a span of 10 the tick is 1. Above that the pairs fit
    // a tenth of the span in whole numbers, but at least 10: 250 gives 25 and 101 gives 10, while
    // 11 gives 10 and not 1.
    const std::vector<std::pair<int, int>> cases{{10, 1}, {11, 10}, {100, 10}, {101, 10}, {250, 25}, {1000, 100}};
    for (const auto& [span, tick] : cases) {
        widget.set_range(0, span);
        EXPECT_EQ(widget.slider()->tickInterval(), tick) << span;
    }
    // An end below the start has a negative span and must still leave a usable tick of 1.
    widget.set_range(5, 0);
    EXPECT_EQ(widget.slider()->tickInterval(), 1);
}

TEST(SliderWidgetTest, ProgrammaticMovesAreSilentAndUserMovesAreReported)
{
    SliderWidget widget(100, 10);
    QSignalSpy spy(&widget, &SliderWidget::value_changed);
    // set_value() is the path for moves made by the program. It must move the handle without
    // emitting value_changed, or a node that updates its widget would hear its own update as a
    // user's move.
    widget.set_value(42);
    EXPECT_EQ(widget.get_value(), 42);
    EXPECT_EQ(spy.count(), 0);
    // Setting the inner QSlider directly stands in for dragging the handle, so this move does have
    // to be reported.
    widget.slider()->setValue(43);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 43);
}

TEST_F(Sliders, NewSlidersShowTheirDefaultRangeAndPushNothing)
{
    IntSlider* ints = intSlider();
    EXPECT_EQ(inputNames(ints), (std::vector<QString>{"start", "step", "end"}));
    EXPECT_EQ(outputNames(ints), (std::vector<QString>{"value"}));
    // Joining the four texts lets one comparison cover the whole default range and the value.
    EXPECT_EQ(text(ints, "start") + "," + text(ints, "step") + "," + text(ints, "end") + "," + text(ints, "current_value"),
              QStringLiteral("0,1,100,0"));
    EXPECT_EQ(recorded(ints, "value").cast<int>(), 0);
    ASSERT_NE(ints->makeSliderWidget(), nullptr);
    // The handle counts steps from the start, not values. The integer default of 0 to 100 by 1 has
    // 100 steps, and the float default further down has (1.0 - 0.0) / 0.1 = 10.
    EXPECT_EQ(ints->makeSliderWidget()->slider()->maximum(), 100);
    EXPECT_EQ(ints->makeSliderWidget()->slider()->tickInterval(), 10);
    EXPECT_FALSE(ints->has_property("range_slider"));

    FloatSlider* floats = floatSlider();
    EXPECT_EQ(text(floats, "start") + "," + text(floats, "step") + "," + text(floats, "end") + "," + text(floats, "current_value"),
              QStringLiteral("0.0,0.1,1.0,0.0"));
    EXPECT_EQ(floats->makeSliderWidget()->slider()->maximum(), 10);
    EXPECT_EQ(floats->makeSliderWidget()->slider()->tickInterval(), 1);
    // The recorded default must already be a Python float, since an int 0 would change the type
    // that later blocks receive.
    EXPECT_TRUE(py::isinstance<py::float_>(recorded(floats, "value")));
}

TEST_F(Sliders, TypedValuesAreClampedAndSnappedToTheGridHalvesToEven)
{
    IntSlider* node = intSlider();
    // Out-of-range text is accepted and pulled to the nearer limit: 150 becomes 100, and -5
    // becomes 0.
    type(node, "current_value", "150");
    EXPECT_EQ(node->currentValue(), 100);
    type(node, "current_value", "-5");
    EXPECT_EQ(node->currentValue(), 0);
    range(node, "0", "2", "10");
    // On the grid 0, 2, ..., 10 the odd numbers lie halfway between two values, and the half goes
    // to the even step count: 3 is 1.5 steps, so 2 steps and 4; 5 is 2.5 steps, so again 2 steps
    // and 4; 7 is 3.5 steps, so 4 steps and 8. Empty text gives 0.
    const std::vector<std::pair<QString, long long>> cases{{"1", 0}, {"3", 4}, {"5", 4}, {"7", 8}, {"", 0}};
    for (const auto& [typed, expected] : cases) {
        type(node, "current_value", "9"); // a different text first, so each case is announced
        type(node, "current_value", typed);
        EXPECT_EQ(node->currentValue(), expected) << typed.toStdString();
        EXPECT_EQ(text(node, "current_value"), QString::number(expected));
    }
}

TEST_F(Sliders, ATypedValueNeverSnapsPastTheEnd)
{
    IntSlider* node = intSlider();
    // The end is off the grid: 11 / 3 is 3.67 steps, and rounding to 4 would give 12, past the
    // end. The value has to stay at the last grid value that fits, 3 * 3 = 9.
    range(node, "0", "3", "11");
    type(node, "current_value", "11");
    EXPECT_EQ(node->currentValue(), 9);
    EXPECT_EQ(text(node, "current_value"), QStringLiteral("9"));
    // The widget reports the handle's position in steps, so 3 here stands for the value 9.
    EXPECT_EQ(node->makeSliderWidget()->get_value(), 3);
}

TEST_F(Sliders, AStepOfZeroIsRefusedWithAWarning)
{
    IntSlider* node = intSlider();
    clearLogs();
    type(node, "step", "0");
    // The node works with 1, while the text keeps the 0 that was typed.
    EXPECT_EQ(node->step(), 1);
    EXPECT_EQ(text(node, "step"), QStringLiteral("0"));
    EXPECT_TRUE(logged("WARNING", "IntSlider: a step of 0 is not allowed; using 1"));
    // The end cannot be parsed while the step text is still 0, so this update fails with a zero
    // among its inputs.
    type(node, "end", "x");
    type(node, "current_value", "7"); // no division by zero after a half-failed update
    EXPECT_EQ(node->currentValue(), 7);
    // Exactly one warning: typing the current value afterwards must not report the bad range a
    // second time.
    EXPECT_EQ(countLogged("WARNING", "Invalid range values: "), 1);
}

TEST_F(Sliders, IntegerRangesPastTheSixtyBitLimitAreRefusedAndTheOldRangeStays)
{
    IntSlider* node = intSlider();
    range(node, "-5", "5", "50");
    // Refused inputs: the two ends of the 64-bit range, the lowest 64-bit number as a step, and
    // the numbers one past the limit on either side.
    const struct {
        const char* widget;
        const char* text;
    } cases[] = {{"end", "9223372036854775807"},  {"start", "-9223372036854775808"},
                 {"step", "-9223372036854775808"}, {"end", "1152921504606846977"},
                 {"start", "-1152921504606846977"}};
    for (const auto& refused : cases) {
        clearLogs();
        type(node, refused.widget, refused.text);
        EXPECT_EQ(countLogged("WARNING", "Invalid range values: an integer slider's start, step and end must lie "
                                         "within -1152921504606846976 and 1152921504606846976"),
                  1)
            << refused.widget << " " << refused.text;
        EXPECT_EQ(node->start(), -5);
        EXPECT_EQ(node->step(), 5);
        EXPECT_EQ(node->end(), 50);
        // The largest 64-bit number checks that the old limits still clamp without overflow: it
        // lands on 50, which is -5 + 11 * 5.
        type(node, "current_value", "9223372036854775807");
        EXPECT_EQ(node->currentValue(), 50);
        // Puts the valid text back, so that the next case has a single bad field and its single
        // warning comes from that field. The std::string makes the comparison look at the
        // characters and not at the pointers.
        type(node, refused.widget, refused.widget == std::string("end") ? "50" : refused.widget == std::string("step") ? "5" : "-5");
    }
    // The limit itself is a range the slider works with.
    range(node, "-1152921504606846976", "1152921504606846976", "1152921504606846976");
    type(node, "current_value", "1152921504606846976");
    EXPECT_EQ(node->currentValue(), 1152921504606846976LL);
    // The span is twice the limit and the step is the limit itself, so the handle has 2 steps.
    EXPECT_EQ(node->makeSliderWidget()->slider()->maximum(), 2);
}

TEST_F(Sliders, RangeUpdatesKeepOrResetTheValueAndPushIt)
{
    IntSlider* node = intSlider();
    Receiver* receiver = addReceiver();
    connect(node, "value", receiver, "in");
    // With start 0 and step 1 the position equals the value, so this is a user's move to 70.
    node->makeSliderWidget()->slider()->setValue(70);
    ASSERT_EQ(node->currentValue(), 70);
    // Drops what the move to 70 sent, so that the list below holds the effects of the range change
    // alone.
    receiver->clear();

    type(node, "end", "50");
    EXPECT_EQ(node->currentValue(), 50);
    std::vector<int> pushed;
    for (std::size_t i = 0; i < receiver->count(); ++i)
        pushed.push_back(receiver->value(i).cast<int>());
    // The number of sends is a lower bound, but none of them may carry the old 70, which lies
    // outside the new range.
    EXPECT_GE(pushed.size(), 2u);
    EXPECT_TRUE(std::all_of(pushed.begin(), pushed.end(), [](int v) { return v == 50; }));
    EXPECT_EQ(node->makeSliderWidget()->slider()->maximum(), 50);

    type(node, "start", "20");
    // The value was still 50 after the start moved to 20. The range 20 to 30 no longer holds it,
    // so it drops to the new end.
    type(node, "end", "30");
    EXPECT_EQ(node->currentValue(), 30);
    type(node, "current_value", "5");
    EXPECT_EQ(node->currentValue(), 20);

    clearLogs();
    type(node, "start", "5");
    // The start typed just before is kept, and the step that cannot be parsed leaves the earlier
    // step of 1 in force.
    type(node, "step", "x");
    EXPECT_EQ(node->start(), 5);
    EXPECT_EQ(node->step(), 1);
    EXPECT_EQ(countLogged("WARNING", "Invalid range values: invalid literal for int()"), 1);
}

TEST_F(Sliders, TheHandlePicksGridValues)
{
    IntSlider* node = intSlider();
    Receiver* receiver = addReceiver();
    connect(node, "value", receiver, "in");
    node->makeSliderWidget()->slider()->setValue(37);
    EXPECT_EQ(node->currentValue(), 37);
    EXPECT_EQ(text(node, "current_value"), QStringLiteral("37"));
    // last() needs at least one received value, so the test stops here if nothing was sent.
    ASSERT_FALSE((receiver->count() == 0));
    EXPECT_EQ(receiver->last().cast<int>(), 37);
    EXPECT_TRUE(logged("INFO", "IntSlider \u2192 Updated " + receiver->name().toStdString() + ".in = 37"));
}

TEST_F(Sliders, TheFloatTwinShowsSixSignificantDigitsAndHoldsTheDecimalItShows)
{
    FloatSlider* node = floatSlider();
    // In doubles 0.35 / 0.1 comes out just below 3.5, so it rounds to 3 steps and not to the even
    // 4. The exact comparison below then requires the double nearest to 0.3, not the product 3 *
    // 0.1.
    type(node, "current_value", "0.35");
    EXPECT_EQ(node->currentValue(), 0.3) << "not 0 + 3 * 0.1 = 0.30000000000000004";
    EXPECT_EQ(text(node, "current_value"), QStringLiteral("0.3"));
    type(node, "current_value", "0.25");
    EXPECT_DOUBLE_EQ(node->currentValue(), 0.2);
    // NaN has no nearest grid value and ends up at the range's end. The text then reads 1, without
    // the .0 of the default text.
    type(node, "current_value", "nan");
    EXPECT_EQ(node->currentValue(), 1.0);
    EXPECT_EQ(text(node, "current_value"), QStringLiteral("1"));
    // 1 / 0.3 is 3.33, and whole steps alone count, so the handle stops at 3.
    type(node, "step", "0.3");
    EXPECT_EQ(node->makeSliderWidget()->slider()->maximum(), 3);
}

TEST_F(Sliders, TheFloatTwinSendsTheNumberItsTextShowsWhereSixDigitsAreTooFew)
{
    FloatSlider* node = floatSlider();
    Receiver* receiver = addReceiver();
    connect(node, "value", receiver, "in");
    range(node, "0", "0.5", "2000000");
    // Both numbers lie on the 0.5 grid and shorten to the same six digits. The node must hold and
    // send what that text reads back as, 1234570, and not the finer number typed.
    for (const char* typed : {"1234567.5", "1234570"}) {
        type(node, "current_value", typed);
        EXPECT_EQ(text(node, "current_value"), QStringLiteral("1.23457e+06")) << typed;
        EXPECT_EQ(node->currentValue(), 1234570.0) << typed;
        ASSERT_NE(receiver->count(), 0u);
        EXPECT_EQ(receiver->last().cast<double>(), 1234570.0) << typed;
    }
    node->makeSliderWidget()->slider()->setValue(2469137); // 1234568.5 on the grid
    EXPECT_EQ(text(node, "current_value"), QStringLiteral("1.23457e+06"));
    EXPECT_EQ(node->currentValue(), 1234570.0);
    EXPECT_EQ(receiver->last().cast<double>(), 1234570.0);
    // A start the text cannot show in full: the handle, held at the new range's end, lands on
    // 0.1234567 + 3 * 0.5, sent as shown.
    range(node, "0.1234567", "0.5", "2");
    EXPECT_EQ(text(node, "current_value"), QStringLiteral("1.62346"));
    EXPECT_EQ(node->currentValue(), 1.62346);
    EXPECT_EQ(receiver->last().cast<double>(), 1.62346);
}

TEST_F(Sliders, TheFloatHandleSendsTheDecimalsOfItsGrid)
{
    struct Grid {
        const char *start, *step, *end;
        // Steps from the start, as the handle counts them.
        int position;
        double value;
        const char* shown;
    };
    // Values are start + position * step as decimals. Plain double arithmetic misses several of
    // them in the last bit, such as 0.05 + 0.1 = 0.15000000000000002, and the exact comparisons
    // below would catch that.
    const Grid grids[] = {
        {"0", "0.1", "1", 3, 0.3, "0.3"},       {"0", "0.1", "1", 7, 0.7, "0.7"},
        {"0.05", "0.1", "1", 1, 0.15, "0.15"},  {"-1", "0.2", "1", 2, -0.6, "-0.6"},
        {"0", "0.25", "2", 3, 0.75, "0.75"},    {"0", "1e-05", "0.001", 3, 3e-05, "3e-05"},
        {"1", "0.1", "2", 9, 1.9, "1.9"},
    };
    for (const Grid& grid : grids) {
        // A new node and receiver for each grid keep the range and the sent values of the previous
        // one out of the check.
        FloatSlider* node = floatSlider();
        Receiver* receiver = addReceiver();
        connect(node, "value", receiver, "in");
        range(node, grid.start, grid.step, grid.end);
        node->makeSliderWidget()->slider()->setValue(grid.position);
        EXPECT_EQ(node->currentValue(), grid.value) << grid.step << " x " << grid.position;
        EXPECT_EQ(text(node, "current_value"), QString::fromLatin1(grid.shown));
        ASSERT_NE(receiver->count(), 0u);
        EXPECT_EQ(receiver->last().cast<double>(), grid.value) << "the value sent downstream";
    }
}

TEST_F(Sliders, UpstreamValuesFillTheRangeTexts)
{
    IntSlider* ints = intSlider();
    // A float from upstream is cut to a whole number for the integer slider, so 7.9 becomes 7 and
    // is not rounded to 8.
    ints->updateInputWidget("end", py::float_(7.9));
    EXPECT_EQ(text(ints, "end"), QStringLiteral("7"));
    EXPECT_EQ(ints->end(), 7);
    clearLogs();
    // Text that is no number is still shown as it came, but the range keeps its old start.
    ints->updateInputWidget("start", py::str("abc"));
    EXPECT_EQ(text(ints, "start"), QStringLiteral("abc"));
    EXPECT_EQ(ints->start(), 0);
    EXPECT_GE(countLogged("WARNING", "Invalid range values: "), 1);

    FloatSlider* floats = floatSlider();
    // Six significant digits apply to upstream values too, even when a whole number arrives.
    floats->updateInputWidget("end", py::int_(1234567));
    EXPECT_EQ(text(floats, "end"), QStringLiteral("1.23457e+06"));

    // An upstream node that has produced nothing empties the text: the default comes back.
    plexora::callable::CallableBlock* source = addFunction("def source():\n    return 3\n", "source");
    // Replaces the abc left by the step above, so the range is valid again before the end is
    // connected.
    type(ints, "start", "0");
    type(ints, "end", "40");
    connect(source, "result", ints, "end");
    EXPECT_EQ(text(ints, "end"), QString());
    // The default end of 100 returns, not the 40 that was typed before the connection.
    EXPECT_EQ(ints->end(), 100);
    source->on_run_clicked();
    EXPECT_EQ(text(ints, "end"), QStringLiteral("3"));
}

} // namespace
