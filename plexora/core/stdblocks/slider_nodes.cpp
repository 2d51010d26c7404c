/*
 * Runs one slider node for two number types, where a slider position counts the steps from start.
 * Text edits arrive through onPropertyChanged, slider moves through onSliderValueChanged, and
 * piped values through updateInputWidget, which writes the field and then re-reads the range. An
 * accepted change ends in storeAndPush, which records the current value and sends it on. While an
 * update writes texts of its own, m_updating keeps onPropertyChanged from starting another. The
 * specialised members hold what differs between long long and double; much of their parsing and
 * formatting uses Python's built-ins, so callers must hold the GIL.
 */
#include "core/stdblocks/slider_nodes.hpp"

#include "core/stdblocks/slider_widget.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <climits>
#include <stdexcept>
#include <type_traits>

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

const QString kValueText = QStringLiteral("current_value");
const QString kValue = QStringLiteral("value");

bool isRangePort(const QString& name)
{
    return name == kStart || name == kStep || name == kEnd;
}

/// A conversion Python rejects as a value or type error (also what cannot be held here).
bool isConversionError(const std::exception& error)
{
    // OverflowError is listed on its own because in Python it derives from ArithmeticError, not
    // from ValueError. Errors outside this set are rethrown by the range and value updates.
    if (const auto* pyError = dynamic_cast<const py::error_already_set*>(&error))
        return pyError->matches(PyExc_ValueError) || pyError->matches(PyExc_TypeError)
            || pyError->matches(PyExc_OverflowError);
    return dynamic_cast<const std::invalid_argument*>(&error) || dynamic_cast<const py::cast_error*>(&error);
}

// Division rounding down, as Python's // does, where C++ rounds towards zero. For -7 and 2, C++
// gives -3 with a remainder; the signs differ, so the result becomes -4. b must not be 0, which
// onRangeChanged ensures for the step.
long long floorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Digits after the point of the shortest text that reads back as `value` (Python's repr):
// 0.1 has 1, 0.25 has 2, 1e-05 has 5, 2.0 has 1; never fewer than 0.
int decimalsOf(double value)
{
    const std::string text = py::repr(py::float_(value)).cast<std::string>();
    const std::size_t point = text.find('.');
    const std::size_t exponent = text.find_first_of("eE");
    // Counts the digits between the point and the exponent or the end: "0.25" has 4 characters
    // with the point at 1, so 4 - 1 - 1 = 2.
    long long decimals = 0;
    if (point != std::string::npos)
        decimals = static_cast<long long>((exponent == std::string::npos ? text.size() : exponent) - point - 1);
    // A negative exponent adds places and a positive one removes them: 1.5e-07 has 1 + 7 = 8,
    // while 1e+16 gives -16, which the clamp raises to 0.
    if (exponent != std::string::npos)
        decimals -= std::stoll(text.substr(exponent + 1));
    return static_cast<int>(std::clamp(decimals, 0LL, 400LL));
}

QString sliderDescription(const char* kind)
{
    return QStringLiteral(
               "A node that outputs %1 value from a specified range.\n"
               "\n"
               "This node has:\n"
               "- Input ports + text widgets for start, step, and end (connected ports\n"
               "  update the matching line editors)\n"
               "- A slider to visually select a value within the range\n"
               "- One output port that outputs the current %2 value\n"
               "\n"
               "The user can either:\n"
               "- Type values directly into the text inputs to define the range\n"
               "- Connect upstream nodes into the start/step/end ports\n"
               "- Use the slider to select a value within the range")
        .arg(QString::fromLatin1(kind) == QLatin1String("integer") ? QStringLiteral("an integer")
                                                                    : QStringLiteral("a float"),
             QString::fromLatin1(kind));
}

} // namespace

// --- the twins' differences ------------------------------------------------------------------

template <>
long long SliderNode<long long>::parse(const QString& text) const
{
    // Python's int accepts surrounding spaces and underscores ("1_000") and raises ValueError for
    // "3.5". Its result has no size limit, so the cast can fail as well; that becomes
    // invalid_argument with the text in the message.
    const py::object number = pyBuiltin("int")(py::str(text.toStdString()));
    try {
        return number.cast<long long>();
    } catch (const py::cast_error&) {
        throw std::invalid_argument("integer out of range: " + text.trimmed().toStdString());
    }
}

template <>
double SliderNode<double>::parse(const QString& text) const
{
    return pyBuiltin("float")(py::str(text.toStdString())).cast<double>();
}

template <>
QString SliderNode<long long>::textOf(long long value) const
{
    return QString::number(value);
}

// Six significant digits: 0.30000000000000004 shows as 0.3, and 1234567.0 as 1.23457e+06.
template <>
QString SliderNode<double>::textOf(double value) const
{
    return QString::fromStdString(py::str(pyBuiltin("format")(value, ".6g")).cast<std::string>());
}

// Stays with Python numbers throughout, so a value too big for long long can still be shown; parse
// rejects it later. A float is cut, 3.7 to "3".
template <>
QString SliderNode<long long>::displayOf(const py::object& value) const
{
    return QString::fromStdString(pyStr(pyBuiltin("int")(value)));
}

template <>
QString SliderNode<double>::displayOf(const py::object& value) const
{
    return textOf(pyBuiltin("float")(value).cast<double>());
}

// Whole steps between start and end: 0 to 100 by 30 gives 3, so the last position stands for 90.
// The count must fit an int, since that is what the slider takes.
template <>
int SliderNode<long long>::numSteps() const
{
    const long long steps = std::llabs(floorDiv(m_end - m_start, m_step));
    if (steps > INT_MAX)
        throw std::invalid_argument("the range has more steps than the slider can hold");
    return static_cast<int>(steps);
}

template <>
int SliderNode<double>::numSteps() const
{
    const double steps = std::trunc(std::fabs((m_end - m_start) / m_step));
    // Tested before the cast, because converting an infinite, NaN or too large double to int is
    // undefined in C++.
    if (!std::isfinite(steps) || steps > INT_MAX)
        throw std::invalid_argument("the range has more steps than the slider can hold");
    return static_cast<int>(steps);
}

// The exception names the first of the three that breaks the limit, and onRangeChanged logs it as
// an invalid range.
template <>
void SliderNode<long long>::checkRange(long long start, long long step, long long end) const
{
    for (const long long value : {start, step, end}) {
        if (value > kMaxIntSliderMagnitude || value < -kMaxIntSliderMagnitude)
            throw std::invalid_argument("an integer slider's start, step and end must lie within -"
                                        + std::to_string(kMaxIntSliderMagnitude) + " and "
                                        + std::to_string(kMaxIntSliderMagnitude) + ", not "
                                        + std::to_string(value));
    }
}

template <>
void SliderNode<double>::checkRange(double, double, double) const
{
}

template <>
long long SliderNode<long long>::stepIndex(long long value) const
{
    return floorDiv(value - m_start, m_step);
}

template <>
long long SliderNode<double>::stepIndex(double value) const
{
    const double index = std::trunc((value - m_start) / m_step);
    // A quotient that is not finite counts as position 0, and the clamp keeps the cast inside long
    // long.
    return std::isfinite(index) ? static_cast<long long>(std::clamp(index, -1e18, 1e18)) : 0;
}

// Integer arithmetic leaves no rounding noise, so there is nothing to correct.
template <>
long long SliderNode<long long>::onGrid(long long value) const
{
    return value;
}

// Removes the noise of binary fractions. With start 0.0 and step 0.1, three steps give
// 0.30000000000000004; both numbers have one decimal, so the result is rounded to 0.3. The finer
// of the two decides: start 0.25 with step 0.1 keeps two decimals.
template <>
double SliderNode<double>::onGrid(double value) const
{
    const int decimals = std::max(decimalsOf(m_step), decimalsOf(m_start));
    const double rounded = pyBuiltin("round")(value, decimals).cast<double>();
    // The number the value's text shows (six significant digits): what the node sends is what a
    // saved session loads and what the generated script passes.
    return parse(textOf(rounded));
}

// --- construction ----------------------------------------------------------------------------

template <class Number>
SliderNode<Number>::SliderNode(const Twin& twin)
    : BuiltinNode(twin.type)
    , m_name(twin.name)
    , m_start(twin.start)
    , m_step(twin.step)
    , m_end(twin.end)
    , m_current(twin.start)
{
    py::gil_scoped_acquire gil;
    for (const QString& port : {kStart, kStep, kEnd})
        add_input(port, false, true);
    // Twin carries each default both as text and as number. Nothing here parses the texts, so the
    // two must agree.
    add_text_input(kStart, QString(), twin.startText);
    add_text_input(kStep, QString(), twin.stepText);
    add_text_input(kEnd, QString(), twin.endText);
    add_text_input(kValueText, QStringLiteral("Value"), twin.valueText);
    add_output(kValue);
    // The output record is filled at once, so a node connected before any edit finds the start
    // value there.
    createSlider(twin.sliderMaximum, twin.tickInterval);
    (*m_outputValues)[pyText(kValue)] = py::cast(m_current);
}

template <class Number>
SliderNode<Number>::~SliderNode() = default;

template <class Number>
void SliderNode<Number>::createSlider(int maximum, int tickInterval)
{
    nodegraph::NodeItem* item = view();
    if (!item)
        return; // no views: the node works without a slider
    try {
        auto* slider = new SliderNodeWidget(item, QStringLiteral("range_slider"), maximum, tickInterval);
        item->add_widget(slider);
        item->draw_node();
        QObject::connect(slider, &SliderNodeWidget::positionChanged, context(), [this](int position) {
            runSlot("slider on_slider_value_changed", [this, position] { onSliderValueChanged(position); });
        });
        // Set only after the widget is added and connected. After an exception m_slider is null,
        // and the updates skip their slider part.
        m_slider = slider;
    } catch (const std::exception& error) {
        log::error(std::string("Error creating slider widget: ") + error.what());
        m_slider = nullptr;
    }
}

template <class Number>
SliderWidget* SliderNode<Number>::makeSliderWidget()
{
    // Null when there is no view or creating the slider failed.
    return m_slider ? qobject_cast<SliderWidget*>(m_slider->make()) : nullptr;
}

// --- updates -----------------------------------------------------------------------------------

template <class Number>
void SliderNode<Number>::onPropertyChanged(const QString& name, const nodegraph::PropertyValue&)
{
    // An update in progress shows its own texts: it finishes the work itself.
    if (m_updating)
        return;
    if (isRangePort(name))
        runSlot("slider on_range_changed", [this] { onRangeChanged(); });
    else if (name == kValueText)
        runSlot("slider on_value_changed", [this] { onValueChanged(); });
}

template <class Number>
void SliderNode<Number>::onRangeChanged()
{
    py::gil_scoped_acquire gil;
    const QScopedValueRollback<bool> updating(m_updating, true);
    try {
        const QString startText = inputText(kStart);
        const QString stepText = inputText(kStep);
        const QString endText = inputText(kEnd);
        // Empty fields mean start 0, step 1 and end 100 for integers, or 0, 0.1 and 1.0 for
        // floats.
        const Number defaultStep = std::is_floating_point_v<Number> ? Number(0.1) : Number(1);
        const Number start = startText.isEmpty() ? Number(0) : parse(startText);
        Number step = stepText.isEmpty() ? defaultStep : parse(stepText);
        // The step is a divisor in numSteps, stepIndex and onValueChanged, so 0 is replaced before
        // it can be stored.
        if (step == 0) {
            log::warning(std::string(m_name) + ": a step of 0 is not allowed; using "
                             + textOf(defaultStep).toStdString());
            step = defaultStep;
        }
        const Number end = endText.isEmpty() ? (std::is_floating_point_v<Number> ? Number(1.0) : Number(100)) : parse(endText);
        // All three numbers are parsed and checked before any member changes, so a text that does
        // not parse leaves the former range in place. The members must then be set before
        // numSteps, which reads them.
        checkRange(start, step, end);
        m_start = start;
        m_step = step;
        m_end = end;
        if (m_slider) {
            m_slider->setRange(0, numSteps());
            // A current value inside the new range is kept: going from 0..100 to 0..50 leaves 40
            // alone, while 80 falls back to the start.
            if (m_start <= m_current && m_current <= m_end) {
                m_slider->setPosition(static_cast<int>(stepIndex(m_current)));
            } else {
                m_current = onGrid(m_start);
                m_slider->setPosition(0);
                setInputText(kValueText, textOf(m_current));
            }
        }
        storeAndPush();
    } catch (const std::exception& error) {
        // Only rejected input ends here as a warning; any other error goes on to the caller.
        if (!isConversionError(error))
            throw;
        log::warning("Invalid range values: " + errorText(error));
    }
}

template <class Number>
void SliderNode<Number>::onValueChanged()
{
    py::gil_scoped_acquire gil;
    const QScopedValueRollback<bool> updating(m_updating, true);
    try {
        const QString valueText = inputText(kValueText);
        Number value = valueText.isEmpty() ? m_start : parse(valueText);
        // Limited to the end first and the start second, so the start wins if the two are
        // reversed. An empty field means the start.
        value = value < m_end ? value : m_end;
        value = value > m_start ? value : m_start;
        // Rounds to the nearest step, and in the default rounding mode a tie goes to the even
        // count: with 0..10 by 4, typing 10 gives 2.5, then 2, so the value becomes 8.
        const double count = std::nearbyint(static_cast<double>(value - m_start) / static_cast<double>(m_step));
        if (!std::isfinite(count))
            throw std::invalid_argument("the value lies off the range's grid");
        Number snapped = m_start + static_cast<Number>(count) * m_step;
        // A grid value past the end (end - start no multiple of the step) steps back inside.
        const Number stride = m_step < 0 ? -m_step : m_step;
        // With 0..100 by 60, typing 100 rounds to 2 steps, or 120, and one step back gives 60. For
        // floats a billionth of a step is tolerated; otherwise 0.30000000000000004 would count as
        // past an end of 0.3 and lose a step.
        const bool past = std::is_floating_point_v<Number> ? snapped - m_end > stride * 1e-9 : snapped > m_end;
        if (m_end >= m_start && past)
            snapped -= stride;
        m_current = onGrid(snapped);
        // While a session is restored, a text that already reads as the same number is left as
        // written, so "0.50" is not rewritten to "0.5".
        if (!(m_restoring && !valueText.isEmpty() && parse(valueText) == m_current))
            setInputText(kValueText, textOf(m_current));
        if (m_slider) {
            const long long steps = numSteps();
            // Held between 0 and numSteps(), the range onRangeChanged gives the slider.
            long long index = stepIndex(m_current);
            index = index < steps ? index : steps;
            index = index > 0 ? index : 0;
            m_slider->setPosition(static_cast<int>(index));
        }
        storeAndPush();
    } catch (const std::exception& error) {
        if (!isConversionError(error))
            throw;
        log::warning("Invalid value: " + errorText(error));
    }
}

template <class Number>
void SliderNode<Number>::onSliderValueChanged(int stepIndex)
{
    py::gil_scoped_acquire gil;
    const QScopedValueRollback<bool> updating(m_updating, true);
    try {
        // Computed from the start each time rather than added to the last value, so errors do not
        // build up. Position 7 with step 0.1 gives 0.7000000000000001, which onGrid turns into
        // 0.7.
        m_current = onGrid(m_start + static_cast<Number>(stepIndex) * m_step);
        setInputText(kValueText, textOf(m_current));
        storeAndPush();
    } catch (const std::exception& error) {
        log::error("Error updating slider value: " + errorText(error));
    }
}

// Recorded before it is pushed, so a receiver that consults the record during the push finds the
// new value. It sends even when the number is unchanged.
template <class Number>
void SliderNode<Number>::storeAndPush()
{
    try {
        (*m_outputValues)[pyText(kValue)] = py::cast(m_current);
    } catch (const std::exception& error) {
        log::error("Error updating output value: " + errorText(error));
    }
    pushToConnected(kValue, py::cast(m_current),
                    {std::string(m_name) + " \u2192 Updated ", "Error propagating output: "});
}

template <class Number>
void SliderNode<Number>::restoreFromSession()
{
    // The range is read first because onValueChanged limits and snaps the value against m_start,
    // m_step and m_end.
    const QScopedValueRollback<bool> restoring(m_restoring, true);
    onRangeChanged();
    onValueChanged();
}

// --- value protocol ----------------------------------------------------------------------------

template <class Number>
void SliderNode<Number>::updateInputWidget(const QString& portName, py::object value)
{
    if (!isRangePort(portName))
        return;
    py::gil_scoped_acquire gil;
    // Where there is a view, a port without its text field is ignored. Without a view there are no
    // fields to find, so the update goes on.
    if (nodeView() && !get_widget(portName))
        return;
    QString display;
    // None leaves the text empty, and onRangeChanged then uses that port's default. A value that
    // is no number is shown as its plain text, so the user sees what arrived even though the range
    // rejects it.
    if (!value.is_none()) {
        try {
            display = displayOf(value);
        } catch (const std::exception& error) {
            if (!isConversionError(error))
                throw;
            display = QString::fromStdString(pyStr(value));
        }
    }
    {
        // The range update follows once, below. The field mirrors the value that arrived: no
        // undo step of its own.
        const QScopedValueRollback<bool> updating(m_updating, true);
        try {
            // If the field cannot show the text, the property of the same name is set instead.
            showDisplayText(portName, display);
        } catch (const std::exception&) {
            try {
                set_property(portName, nodegraph::fromQString(display));
            } catch (const std::exception&) {
            }
        }
    }
    try {
        onRangeChanged();
    } catch (const std::exception&) {
    }
}

template <class Number>
py::object SliderNode<Number>::getValue()
{
    py::gil_scoped_acquire gil;
    // Made from m_current on each call, not taken from the output record.
    return py::cast(m_current);
}

template <class Number>
void SliderNode<Number>::on_input_connected(nodegraph::Port* in, nodegraph::Port* out)
{
    if (!in || !out || !isRangePort(in->name()))
        return;
    runSlot(m_name, [&] {
        try {
            // The record is passed on without a test for None, which updateInputWidget treats as
            // an empty field.
            updateInputWidget(in->name(), callable::recordedValue(out->node(), out->name()));
        } catch (const std::exception& error) {
            log::error(std::string(m_name) + " on_input_connected error: " + errorText(error));
        }
    });
}

// The template bodies live in this source file, so both versions are instantiated here for other
// files to link against. The specialisations above must stay ahead of these lines.
template class SliderNode<long long>;
template class SliderNode<double>;

// --- the two node types ------------------------------------------------------------------------

nodegraph::NodeType IntSlider::nodeType()
{
    return {QStringLiteral("basic.intslider"), QStringLiteral("IntSlider"), QStringLiteral("IntSlider")};
}

const QString& IntSlider::description()
{
    static const QString text = sliderDescription("integer");
    return text;
}

IntSlider::IntSlider()
    : SliderNode({nodeType(), "IntSlider", QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("100"),
                  QStringLiteral("0"), 0, 1, 100, 100, 10})
{
}

nodegraph::NodeType FloatSlider::nodeType()
{
    return {QStringLiteral("basic.floatslider"), QStringLiteral("FloatSlider"), QStringLiteral("FloatSlider")};
}

const QString& FloatSlider::description()
{
    static const QString text = sliderDescription("float");
    return text;
}

FloatSlider::FloatSlider()
    : SliderNode({nodeType(), "FloatSlider", QStringLiteral("0.0"), QStringLiteral("0.1"), QStringLiteral("1.0"),
                  QStringLiteral("0.0"), 0.0, 0.1, 1.0, 10, 1})
{
}

} // namespace plexora::stdblocks
