#pragma once
// IntSlider and FloatSlider: one number picked from the grid start, start + step, ... up to end.
//
// The range comes from the text inputs "start", "step" and "end" (each with an input port of the
// same name that an upstream node may fill); the value is typed into "current_value" or picked
// with the embedded slider, whose positions are step indices. Only the four texts are saved.
// Each update brings the range, the value, the texts and the handle back into agreement, records
// the value under "value" and pushes it downstream. The float twin differs only in conversion,
// defaults, step counting and the ".6g" text of its values.
//
// Beyond the plain rule: a typed value never snaps past the end of the range, a step of 0 is
// refused with a warning (the step becomes 1, or 0.1), and a range whose step count does not fit
// the slider is reported as invalid rather than breaking the slider. An integer range whose ends
// or step lie beyond kMaxIntSliderMagnitude is refused the same way (its arithmetic would leave the
// 64-bit range), and the slider keeps its previous range.

#include "support/export.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"
#include "core/stdblocks/stdblocks.hpp"

#include <QPointer>

namespace plexora::stdblocks {

class SliderWidget;
class SliderNodeWidget;

/// Largest magnitude of an integer slider's start, end and step (2**60): every sum and difference
/// the slider forms then stays well inside 64 bits.
inline constexpr long long kMaxIntSliderMagnitude = 1LL << 60;

template <class Number>
class PLEXORA_API SliderNode : public BuiltinNode,
                   public callable::ValueRecord,
                   public callable::ValueReceiver,
                   public callable::CurrentValue,
                   public SessionRestorable {
public:
    ~SliderNode() override;

    pybind11::dict outputValues() override { return *m_outputValues; }
    /// A pushed value into "start", "step" or "end": shown in that text, then the range update.
    void updateInputWidget(const QString& portName, pybind11::object value) override;
    pybind11::object getValue() override;
    void on_input_connected(nodegraph::Port* in, nodegraph::Port* out) override;
    /// A loaded slider holds its saved texts but not what they mean: the range update, then the
    /// typed-value update, so that the value recorded and pushed is the one the texts show. A
    /// saved value text that already reads as the value it stands for stays as saved ("0.0" for
    /// 0.0), so that a session loaded and saved again is unchanged.
    void restoreFromSession() override;

    /// `_start`, `_step`, `_end`, `_current_value`.
    Number start() const { return m_start; }
    Number step() const { return m_step; }
    Number end() const { return m_end; }
    Number currentValue() const { return m_current; }
    /// The slider, made now if it is not made (NodeBaseWidget::make): for code that needs the
    /// Qt widget itself. Null when the node has none.
    SliderWidget* makeSliderWidget();

    /// A change of "start", "step" or "end" (from any source) is the range update, of
    /// "current_value" the typed-value update; texts an update writes itself cause no second one.
    void onPropertyChanged(const QString& name, const nodegraph::PropertyValue& value) override;
    /// The range update, the typed-value update and the handle update.
    void onRangeChanged();
    void onValueChanged();
    void onSliderValueChanged(int stepIndex);

protected:
    struct Twin {
        nodegraph::NodeType type;
        const char* name;                 ///< "IntSlider" / "FloatSlider", for messages
        QString startText, stepText, endText, valueText;
        Number start, step, end;
        int sliderMaximum, tickInterval;
    };
    explicit SliderNode(const Twin& twin);
    QSet<QString> skippedWidgets() const override { return {QStringLiteral("range_slider")}; }

private:
    Number parse(const QString& text) const;
    QString textOf(Number value) const;
    QString displayOf(const pybind11::object& value) const;
    int numSteps() const;
    /// Raises std::invalid_argument for a range the slider cannot work with.
    void checkRange(Number start, Number step, Number end) const;
    long long stepIndex(Number value) const;
    /// A value of the range's grid as the decimal it stands for: a float is rounded to the
    /// decimals of the step and the start (0 + 3 * 0.1 is 0.3, as its text shows), then to the
    /// six significant digits its text shows (1234567.5 is 1234570). Needs the GIL.
    Number onGrid(Number value) const;
    void createSlider(int maximum, int tickInterval);
    void storeAndPush();

    const char* m_name;
    Number m_start, m_step, m_end, m_current;
    Held<PyKind::Dict> m_outputValues;
    QPointer<SliderNodeWidget> m_slider;
    bool m_updating = false;
    bool m_restoring = false;
};

class PLEXORA_API IntSlider : public SliderNode<long long> {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();
    IntSlider();
};

class PLEXORA_API FloatSlider : public SliderNode<double> {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();
    FloatSlider();
};

} // namespace plexora::stdblocks
