#pragma once
// The horizontal slider embedded in a slider node (widget name "range_slider"). It works in step
// positions 0..n, never in values; the node maps positions to values. Programmatic moves
// (`set_value`) are silent; every other change of position is reported by `value_changed`,
// including the clamp Qt makes when `set_range` shrinks the range below the handle.
//
// On its node the slider is a SliderNodeWidget, which keeps range, ticks and position as plain
// data and makes the SliderWidget only when it is first drawn, embedded or made (make): a node
// never drawn in full has no Qt widgets for it, and its slider moves, clamps and reports as a
// made one.

#include "support/export.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QWidget>

class QSlider;

namespace plexora::stdblocks {

class PLEXORA_API SliderWidget : public QWidget {
    Q_OBJECT
public:
    /// Range 0..`maximum` with tick marks below, every `tickInterval` positions; handle at 0.
    SliderWidget(int maximum, int tickInterval, QWidget* parent = nullptr);

    /// Sets the range; ticks by tickIntervalFor.
    void set_range(int minimum, int maximum);
    /// Moves the handle without reporting it.
    void set_value(int position);
    int get_value() const;
    QSlider* slider() const { return m_slider; }

    /// Tick interval of a range: 1 up to a span of 10, 10 up to 100, else span / 10.
    static int tickIntervalFor(int minimum, int maximum);

Q_SIGNALS:
    void value_changed(int position);

private:
    QSlider* m_slider;
};

class PLEXORA_API SliderNodeWidget : public nodegraph::NodeBaseWidget {
    Q_OBJECT
public:
    /// Range 0..`maximum`, ticks every `tickInterval` positions, handle at 0.
    SliderNodeWidget(QGraphicsItem* parent, const QString& name, int maximum, int tickInterval);

    /// As SliderWidget::set_range: a handle outside the new range is clamped into it, and that is
    /// reported (positionChanged).
    void setRange(int minimum, int maximum);
    /// Moves the handle without reporting it.
    void setPosition(int position);
    int position() const;
    /// The slider, or null while it is not made (NodeBaseWidget::make).
    SliderWidget* slider() const;

    QString type_() const override { return QStringLiteral("SliderNodeWidget"); }
    /// Every slider has one size.
    QString sizeKey() const override { return type_(); }

Q_SIGNALS:
    /// Every change of position but setPosition's: the user's moves and the clamps of setRange.
    void positionChanged(int position);

protected:
    bool givesWidgetsBack() const override { return true; }
    void keepState() override;

private:
    /// Range, ticks and position until the slider is made, and while it is given back.
    int m_minimum = 0;
    int m_maximum;
    int m_tickInterval;
    int m_position = 0;
};

} // namespace plexora::stdblocks
