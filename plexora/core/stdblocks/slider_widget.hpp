#pragma once
// The horizontal slider embedded in a slider node (widget name "range_slider"). It works in step
// positions 0..n, never in values; the node maps positions to values. Programmatic moves
// (`set_value`) are silent; every other change of position is reported by `value_changed`,
// including the clamp Qt makes when `set_range` shrinks the range below the handle.

#include "support/export.hpp"
#include <QWidget>

class QSlider;

namespace plexora::stdblocks {

class PLEXORA_API SliderWidget : public QWidget {
    Q_OBJECT
public:
    /// Range 0..`maximum` with tick marks below, every `tickInterval` positions; handle at 0.
    SliderWidget(int maximum, int tickInterval, QWidget* parent = nullptr);

    /// Sets the range; tick interval 1 up to a span of 10, 10 up to 100, else span / 10.
    void set_range(int minimum, int maximum);
    /// Moves the handle without reporting it.
    void set_value(int position);
    int get_value() const;
    QSlider* slider() const { return m_slider; }

Q_SIGNALS:
    void value_changed(int position);

private:
    QSlider* m_slider;
};

} // namespace plexora::stdblocks
