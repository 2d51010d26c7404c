#include "core/stdblocks/slider_widget.hpp"

#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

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

void SliderWidget::set_range(int minimum, int maximum)
{
    m_slider->setMinimum(minimum);
    m_slider->setMaximum(maximum);
    const long long span = static_cast<long long>(maximum) - minimum;
    long long tick = 1;
    if (span > 100)
        tick = span / 10;
    else if (span > 10)
        tick = 10;
    m_slider->setTickInterval(static_cast<int>(tick));
}

void SliderWidget::set_value(int position)
{
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(position);
}

int SliderWidget::get_value() const
{
    return m_slider->value();
}

} // namespace plexora::stdblocks
