/*
 * Wraps Qt input controls as property widgets that share one interface. Each constructor embeds
 * its control and, where it can be edited, routes the control's change to announce(). set_value
 * shows a model value without announcing it, either by blocking the control's signals or because
 * the trigger reacts only to user edits. The text widgets also hold the full text next to its
 * shown form, so a display that differs from the value is not taken for an edit.
 */
#include "nodegraph/widgets/properties_bin/property_widgets.hpp"

#include "nodegraph/widgets/node_line_edit.hpp"
#include "nodegraph/widgets/node_text_edit.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>
#include <limits>

namespace nodegraph {

namespace {

// Puts `inner` into `outer` edge to edge.
template <typename Inner>
Inner* fill(QWidget* outer, Inner* inner)
{
    // Constructing the layout on `outer` installs it there, and addWidget makes `inner` a child of
    // `outer`, which then owns it.
    auto* layout = new QHBoxLayout(outer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inner);
    return inner;
}

} // namespace

PropLabel::PropLabel(QWidget* parent)
    : PropertyWidget(parent)
    , m_label(fill(this, new QLabel()))
{
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

QVariant PropLabel::get_value() const
{
    return m_label->text();
}

void PropLabel::set_value(const QVariant& value)
{
    m_label->setText(value.toString());
}

PropLineEdit::PropLineEdit(QWidget* parent)
    : PropertyWidget(parent)
    , m_edit(fill(this, new QLineEdit()))
{
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        // Return and focus loss both end editing; the flag, cleared before announcing, lets one
        // edit through once.
        if (m_edit->isModified()) {
            m_edit->setModified(false);
            announce();
        }
    });
}

QVariant PropLineEdit::get_value() const
{
    // While the field still holds what set_value put there, the stored full text is the value;
    // once it differs, the user's text is.
    return m_edit->text() != m_shown ? m_edit->text() : m_text;
}

void PropLineEdit::set_value(const QVariant& value)
{
    m_text = value.toString();
    const QString shown = NodeTextField::shownForm(m_text, NodeLineEdit::kShownLimit);
    // Skipping an equal text leaves the cursor where it is.
    if (m_edit->text() != shown)
        m_edit->setText(shown);
    // Read back from the field, so get_value compares with what the field really holds.
    m_shown = m_edit->text();
    // Above the limit the text can only be viewed, because an edit would replace the full text
    // with one based on the shown form. A text exactly at the limit stays editable.
    m_edit->setReadOnly(m_text.size() > NodeLineEdit::kShownLimit);
}

PropTextEdit::PropTextEdit(QWidget* parent)
    : PropertyWidget(parent)
    , m_edit(fill(this, new QTextEdit()))
{
    m_edit->setAcceptRichText(false);
    m_edit->setMinimumHeight(60);
    // QTextEdit has no editingFinished signal, so leaving the field is noticed through its
    // FocusOut event.
    m_edit->installEventFilter(this);
}

QVariant PropTextEdit::get_value() const
{
    const QString plain = m_edit->toPlainText();
    return plain != m_shown ? plain : m_text;
}

void PropTextEdit::set_value(const QVariant& value)
{
    m_text = value.toString();
    const QString shown = NodeTextField::shownForm(m_text, NodeTextEdit::kShownLimit);
    if (m_edit->toPlainText() != shown) {
        const QSignalBlocker blocker(m_edit);
        m_edit->setPlainText(shown);
    }
    // The field shows line ends its own way: compared with that, only the user's edits count.
    m_shown = m_edit->toPlainText();
    m_edit->setReadOnly(m_text.size() > NodeTextEdit::kShownLimit);
}

bool PropTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Whole edits, not keystrokes, reach the node: announce when the field is left.
    if (watched == m_edit && event->type() == QEvent::FocusOut && m_edit->toPlainText() != m_shown) {
        // Both copies are updated before announcing, so get_value already gives the new text and
        // leaving the field again without typing announces nothing.
        m_text = m_shown = m_edit->toPlainText();
        announce();
    }
    return PropertyWidget::eventFilter(watched, event);
}

PropComboBox::PropComboBox(QWidget* parent)
    : PropertyWidget(parent)
    , m_combo(fill(this, new QComboBox()))
{
    // This signal also fires for changes made by code, which is why set_value and set_items block
    // it.
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { announce(); });
}

QVariant PropComboBox::get_value() const
{
    return m_combo->currentText();
}

void PropComboBox::set_value(const QVariant& value)
{
    const QSignalBlocker blocker(m_combo);
    const int index = m_combo->findText(value.toString());
    // A value missing from the list leaves the selection as it was.
    if (index >= 0) {
        m_combo->setCurrentIndex(index);
    }
}

void PropComboBox::set_items(const QStringList& items)
{
    // Clearing and refilling move the current index, and each move would otherwise be announced as
    // an edit. With "b" selected and new items "a", "b", "c", the selection returns to index 1; if
    // "b" is gone, the first new item is selected.
    const QSignalBlocker blocker(m_combo);
    const QString current = m_combo->currentText();
    m_combo->clear();
    m_combo->addItems(items);
    if (const int index = m_combo->findText(current); index >= 0) {
        m_combo->setCurrentIndex(index);
    }
}

PropCheckBox::PropCheckBox(QWidget* parent)
    : PropertyWidget(parent)
    , m_check(fill(this, new QCheckBox()))
{
    connect(m_check, &QCheckBox::toggled, this, [this] { announce(); });
}

QVariant PropCheckBox::get_value() const
{
    return m_check->isChecked();
}

void PropCheckBox::set_value(const QVariant& value)
{
    // toggled also fires on setChecked, so it is blocked while the model's value is shown.
    const QSignalBlocker blocker(m_check);
    m_check->setChecked(value.toBool());
}

PropSpinBox::PropSpinBox(QWidget* parent)
    : PropertyWidget(parent)
    , m_spin(fill(this, new QSpinBox()))
{
    // QSpinBox starts with a range of 0 to 99, which would turn a value of 250 into 99.
    m_spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // Typing 120 reports one change when the entry is finished, instead of 1, 12 and 120.
    m_spin->setKeyboardTracking(false);
    connect(m_spin, &QSpinBox::valueChanged, this, [this] { announce(); });
}

QVariant PropSpinBox::get_value() const
{
    return m_spin->value();
}

void PropSpinBox::set_value(const QVariant& value)
{
    const QSignalBlocker blocker(m_spin);
    m_spin->setValue(value.toInt());
}

void PropSpinBox::set_min(double value)
{
    // The cast drops the fraction, so 2.7 becomes 2. A current value outside the new bound is
    // moved to it and, with signals not blocked, announced; defaultReadNode therefore sets bounds
    // before connecting.
    m_spin->setMinimum(static_cast<int>(value));
}

void PropSpinBox::set_max(double value)
{
    m_spin->setMaximum(static_cast<int>(value));
}

PropDoubleSpinBox::PropDoubleSpinBox(QWidget* parent)
    : PropertyWidget(parent)
    , m_spin(fill(this, new QDoubleSpinBox()))
{
    m_spin->setRange(-1e12, 1e12);
    // Values are rounded to four decimals when set: 0.123456 is shown, and returned by get_value,
    // as 0.1235.
    m_spin->setDecimals(4);
    m_spin->setKeyboardTracking(false);
    connect(m_spin, &QDoubleSpinBox::valueChanged, this, [this] { announce(); });
}

QVariant PropDoubleSpinBox::get_value() const
{
    return m_spin->value();
}

void PropDoubleSpinBox::set_value(const QVariant& value)
{
    const QSignalBlocker blocker(m_spin);
    m_spin->setValue(value.toDouble());
}

void PropDoubleSpinBox::set_min(double value)
{
    // As in PropSpinBox, a bound that moves the current value triggers announce(), but here the
    // fraction is kept.
    m_spin->setMinimum(value);
}

void PropDoubleSpinBox::set_max(double value)
{
    m_spin->setMaximum(value);
}

} // namespace nodegraph
