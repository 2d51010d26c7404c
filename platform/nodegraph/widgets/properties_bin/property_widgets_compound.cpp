/*
 * Builds four property editors from plain Qt controls, each laid out in a single row. An edit by
 * the user updates the controls (for a colour, `m_rgba`) and then calls `announce()`, which reads
 * the value back through `get_value()`, so the state must be complete before that call. Values
 * coming in through `set_value` take the opposite path and must not reach `announce()`: the slider
 * and the vector block their controls' signals, while the colour and the path use calls that
 * trigger no announcement.
 */
#include "nodegraph/widgets/properties_bin/property_widgets_compound.hpp"

#include <QColorDialog>
#include <algorithm>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "nodegraph/dialogs.hpp"

namespace nodegraph {

namespace {

// Giving `owner` to the layout installs it there, so controls added later become children of
// `owner` and are deleted with it. That is why the constructors can create them without a parent.
QHBoxLayout* row(QWidget* owner)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

} // namespace

PropColorPicker::PropColorPicker(bool withAlpha, QWidget* parent)
    : PropertyWidget(parent)
    , m_withAlpha(withAlpha)
    , m_swatch(new QPushButton())
    , m_text(new QLabel())
{
    QHBoxLayout* layout = row(this);
    m_swatch->setFixedSize(36, 20);
    m_swatch->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_swatch);
    layout->addWidget(m_text, 1);
    connect(m_swatch, &QPushButton::clicked, this, [this] { pickColour(); });
    showColour();
}

QVariant PropColorPicker::get_value() const
{
    QVariantList value;
    for (int i = 0; i < (m_withAlpha ? 4 : 3); ++i) {
        value.append(m_rgba[i]);
    }
    return value;
}

void PropColorPicker::set_value(const QVariant& value)
{
    // Parts are clamped one by one, and missing ones keep their old number: (300, -5, 20) gives
    // 255, 0, 20 and leaves alpha as it was. A value that is no list changes nothing.
    const QVariantList parts = value.toList();
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        m_rgba[i] = std::clamp(parts[i].toInt(), 0, 255);
    }
    showColour();
}

void PropColorPicker::showColour()
{
    const QColor colour(m_rgba[0], m_rgba[1], m_rgba[2], m_rgba[3]);
    // The HexArgb form puts alpha first, so the swatch shows translucency: 255, 0, 0 with alpha
    // 128 becomes #80ff0000.
    m_swatch->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid "
                                           "rgb(90,90,90); border-radius: 2px; }")
                                .arg(colour.name(QColor::HexArgb)));
    QStringList numbers;
    for (const QVariant& part : get_value().toList()) {
        numbers.append(part.toString());
    }
    m_text->setText(QStringLiteral("(%1)").arg(numbers.join(QStringLiteral(", "))));
}

void PropColorPicker::pickColour()
{
    const QColorDialog::ColorDialogOptions options =
        m_withAlpha ? QColorDialog::ShowAlphaChannel : QColorDialog::ColorDialogOptions();
    const QColor picked = QColorDialog::getColor(QColor(m_rgba[0], m_rgba[1], m_rgba[2], m_rgba[3]),
                                                 this, tr("Pick a colour"), options);
    // A cancelled dialog returns an invalid colour; the old one stays and nothing is announced.
    if (!picked.isValid()) {
        return;
    }
    m_rgba = {picked.red(), picked.green(), picked.blue(), picked.alpha()};
    showColour();
    announce();
}

PropSlider::PropSlider(QWidget* parent)
    : PropertyWidget(parent)
    , m_slider(new QSlider(Qt::Horizontal))
    , m_spin(new QSpinBox())
{
    QHBoxLayout* layout = row(this);
    layout->addWidget(m_slider, 1);
    layout->addWidget(m_spin);
    m_spin->setKeyboardTracking(false);
    // While the slider moves, the spin box follows silently, so its own handler does not announce
    // every step. By the time of release it already holds the final number, which is what
    // `get_value` reads.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        const QSignalBlocker blocker(m_spin);
        m_spin->setValue(value);
    });
    // The drag announces once, when the slider is let go.
    connect(m_slider, &QSlider::sliderReleased, this, [this] { announce(); });
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int value) {
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(value);
        announce();
    });
}

QVariant PropSlider::get_value() const
{
    return m_spin->value();
}

void PropSlider::set_value(const QVariant& value)
{
    // Both controls are blocked, or the spin box's handler would announce a value the user did not
    // enter. Each control clamps to its range, so the range has to be set first: with Qt's default
    // of 0 to 99, 250 would become 99.
    const QSignalBlocker spinBlock(m_spin);
    const QSignalBlocker sliderBlock(m_slider);
    m_spin->setValue(value.toInt());
    m_slider->setValue(value.toInt());
}

void PropSlider::set_min(double value)
{
    // The cast drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
    m_spin->setMinimum(static_cast<int>(value));
    m_slider->setMinimum(static_cast<int>(value));
}

void PropSlider::set_max(double value)
{
    m_spin->setMaximum(static_cast<int>(value));
    m_slider->setMaximum(static_cast<int>(value));
}

PropFilePath::PropFilePath(bool forSaving, QWidget* parent)
    : PropertyWidget(parent)
    , m_forSaving(forSaving)
    , m_edit(new QLineEdit())
{
    QHBoxLayout* layout = row(this);
    auto* button = new QPushButton(QStringLiteral("…"));
    button->setFixedWidth(28);
    button->setToolTip(forSaving ? tr("Choose where to save") : tr("Choose a file"));
    layout->addWidget(m_edit, 1);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this] { browse(); });
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        // `editingFinished` comes on Return and again on focus loss, even without a change. The
        // modified flag limits this to one announcement per edit, and it is cleared first in case
        // a listener moves the focus. `setText` also clears it, so values set by code are not
        // announced later.
        if (m_edit->isModified()) {
            m_edit->setModified(false);
            announce();
        }
    });
}

QVariant PropFilePath::get_value() const
{
    return m_edit->text();
}

void PropFilePath::set_value(const QVariant& value)
{
    m_edit->setText(value.toString());
}

void PropFilePath::browse()
{
    // The dialog starts in the folder of the current path: /a/b/c.png opens /a/b.
    const QString start = QFileInfo(m_edit->text()).absolutePath();
    const QString path = m_forSaving
        ? dialogs().saveFile(this, tr("Save File"), start, QString())
        : dialogs().openFile(this, tr("Open File"), start, QString());
    if (!path.isEmpty()) {
        m_edit->setText(path);
        announce();
    }
}

PropVector::PropVector(int size, QWidget* parent)
    : PropertyWidget(parent)
{
    QHBoxLayout* layout = row(this);
    for (int i = 0; i < size; ++i) {
        auto* field = new QDoubleSpinBox();
        field->setRange(-1e12, 1e12);
        field->setDecimals(3);
        // Typing is reported when it is finished, not at each key. Whichever field changes, the
        // whole list is announced.
        field->setKeyboardTracking(false);
        connect(field, &QDoubleSpinBox::valueChanged, this, [this] { announce(); });
        layout->addWidget(field, 1);
        m_fields.append(field);
    }
}

QVariant PropVector::get_value() const
{
    QVariantList value;
    for (const QDoubleSpinBox* field : m_fields) {
        value.append(field->value());
    }
    return value;
}

void PropVector::set_value(const QVariant& value)
{
    const QVariantList parts = value.toList();
    // Surplus parts are ignored and fields without a part keep their number. Fields round to three
    // decimals, so 1.23456 reads back as 1.235.
    for (qsizetype i = 0; i < m_fields.size() && i < parts.size(); ++i) {
        const QSignalBlocker blocker(m_fields[i]);
        m_fields[i]->setValue(parts[i].toDouble());
    }
}

} // namespace nodegraph
