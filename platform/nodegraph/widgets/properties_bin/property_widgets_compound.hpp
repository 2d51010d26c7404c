#pragma once
// Editing widgets made of several controls: colour, slider, file path and number vectors.
// Colours and vectors are QVariantLists of numbers.

#include <QList>

#include "nodegraph/widgets/properties_bin/property_widgets.hpp"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace nodegraph {

/// RGB or RGBA colour: a swatch that opens the colour dialog, and the numbers.
class PropColorPicker : public PropertyWidget {
    Q_OBJECT
public:
    explicit PropColorPicker(bool withAlpha, QWidget* parent = nullptr);
    QVariant get_value() const override;
    void set_value(const QVariant& value) override;

private:
    void showColour();
    void pickColour();

    bool m_withAlpha;
    QList<int> m_rgba{0, 0, 0, 255};
    QPushButton* m_swatch;
    QLabel* m_text;
};

/// A whole number within a range: slider and spin box together.
class PropSlider : public PropertyWidget {
    Q_OBJECT
public:
    explicit PropSlider(QWidget* parent = nullptr);
    QVariant get_value() const override;
    void set_value(const QVariant& value) override;
    void set_min(double value) override;
    void set_max(double value) override;

private:
    QSlider* m_slider;
    QSpinBox* m_spin;
};

/// A file path, typed or picked with the open or save dialog.
class PropFilePath : public PropertyWidget {
    Q_OBJECT
public:
    PropFilePath(bool forSaving, QWidget* parent = nullptr);
    QVariant get_value() const override;
    void set_value(const QVariant& value) override;

private:
    void browse();

    bool m_forSaving;
    QLineEdit* m_edit;
};

/// Two, three or four numbers.
class PropVector : public PropertyWidget {
    Q_OBJECT
public:
    PropVector(int size, QWidget* parent = nullptr);
    QVariant get_value() const override;
    void set_value(const QVariant& value) override;

private:
    QList<QDoubleSpinBox*> m_fields;
};

} // namespace nodegraph
