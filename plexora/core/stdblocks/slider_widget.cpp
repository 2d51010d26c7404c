/*
 * Keeps one handle over step positions in two forms: a real QSlider inside a QWidget, and plain
 * numbers in the node widget while no such slider exists. The node widget's constructor only
 * queues a build function; when that runs, it copies the numbers into a new slider and forwards
 * its signal. From then on range, moves and reads go to the slider, and keepState copies its state
 * back into the numbers.
 */
#include "core/stdblocks/slider_widget.hpp"

#include "nodegraph/widgets/node_group_box.hpp"

#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace plexora::stdblocks {

SliderWidget::SliderWidget(int maximum, int tickInterval, QWidget* parent)
    : QWidget(parent)
    , m_slider(new QSlider(Qt::Horizontal))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    m_slider->setMinimum(0);
    m_slider->setMaximum(maximum);
    m_slider->setValue(0);
    m_slider->setMinimumWidth(150);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(tickInterval);
    connect(m_slider, &QSlider::valueChanged, this, &SliderWidget::value_changed);
    layout->addWidget(m_slider);
}

int SliderWidget::tickIntervalFor(int minimum, int maximum)
{
    // Widened first because a range such as -1..INT_MAX has a span that does not fit an int. A
    // span of 250 gives ticks every 25, 100 gives 10 and 10 gives 1.
    const long long span = static_cast<long long>(maximum) - minimum;
    long long tick = 1;
    if (span > 100)
        tick = span / 10;
    else if (span > 10)
        tick = 10;
    return static_cast<int>(tick);
}

void SliderWidget::set_range(int minimum, int maximum)
{
    m_slider->setMinimum(minimum);
    m_slider->setMaximum(maximum);
    m_slider->setTickInterval(tickIntervalFor(minimum, maximum));
}

void SliderWidget::set_value(int position)
{
    // Holds back QSlider's valueChanged for this move, so value_changed is not emitted either.
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(position);
}

int SliderWidget::get_value() const
{
    return m_slider->value();
}

SliderNodeWidget::SliderNodeWidget(QGraphicsItem* parent, const QString& name, int maximum, int tickInterval)
    : NodeBaseWidget(parent, name, QString())
    , m_maximum(maximum)
    , m_tickInterval(tickInterval)
{
    buildLater([this] {
        // Made inside its frame: styled once, not again when the frame takes it.
        auto* made = new SliderWidget(m_maximum, m_tickInterval, groupBox());
        // The constructor has already set 0..maximum and the stored tick interval, so only another
        // minimum needs this call.
        if (m_minimum != 0)
            made->set_range(m_minimum, m_maximum);
        made->set_value(m_position);
        // Connected last: with a minimum of 5, set_range moves the new handle from 0 to 5 and
        // emits, which would otherwise go out as a change of position.
        connect(made, &SliderWidget::value_changed, this, &SliderNodeWidget::positionChanged);
        set_custom_widget(made);
    });
}

void SliderNodeWidget::keepState()
{
    // Needs the slider to exist still, since the result is dereferenced unchecked.
    const QSlider* made = slider()->slider();
    m_minimum = made->minimum();
    m_maximum = made->maximum();
    m_tickInterval = made->tickInterval();
    m_position = made->value();
}

SliderWidget* SliderNodeWidget::slider() const
{
    return qobject_cast<SliderWidget*>(get_custom_widget());
}

void SliderNodeWidget::setRange(int minimum, int maximum)
{
    if (isBuilt()) {
        slider()->set_range(minimum, maximum);
        return;
    }
    // As QSlider does: the maximum is never below the minimum, the handle stays inside.
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    m_tickInterval = SliderWidget::tickIntervalFor(minimum, maximum);
    const int clamped = std::clamp(m_position, m_minimum, m_maximum);
    if (clamped != m_position) {
        // Stored before the signal, so a slot that calls position() reads the clamped value: a
        // handle at 80 in a new range 0..50 is already 50.
        m_position = clamped;
        Q_EMIT positionChanged(clamped);
    }
}

void SliderNodeWidget::setPosition(int position)
{
    if (isBuilt())
        slider()->set_value(position);
    else
        m_position = std::clamp(position, m_minimum, m_maximum);
}

int SliderNodeWidget::position() const
{
    return isBuilt() ? slider()->get_value() : m_position;
}

} // namespace plexora::stdblocks
