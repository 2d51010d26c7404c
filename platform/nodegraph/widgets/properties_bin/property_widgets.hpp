#pragma once
// The editing widgets of the properties panel. Each edits one property of a node: it knows the
// property's name (`set_name`), shows a value (`set_value`) and announces the user's edits as
// `value_changed(name, value)`. Values are QVariant (texts, numbers, bools, lists of numbers).
// `set_value` never announces: the panel uses it to show what the model holds.
//
// NodePropertyWidgetFactory makes them by NodePropWidgetEnum kind.

#include <QStringList>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTextEdit;

namespace nodegraph {

class PropertyWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    QString get_name() const { return m_name; }
    void set_name(const QString& name) { m_name = name; }
    virtual QVariant get_value() const = 0;
    virtual void set_value(const QVariant& value) = 0;
    /// Choices (combo boxes); other kinds ignore them.
    virtual void set_items(const QStringList&) {}
    /// Range (numbers and sliders); other kinds ignore it.
    virtual void set_min(double) {}
    virtual void set_max(double) {}

Q_SIGNALS:
    void value_changed(const QString& name, const QVariant& value);

protected:
    /// Announces the current value.
    void announce() { Q_EMIT value_changed(m_name, get_value()); }

private:
    QString m_name;
};

/// Read-only text.
class PropLabel : public PropertyWidget {
    Q_OBJECT
public:
    explicit PropLabel(QWidget* parent = nullptr);
    QVariant get_value() const override;
    void set_value(const QVariant& value) override;

private:
    QLabel* m_label;
};

/// Single-line text, announced when editing finishes.
/// A single line of text, announced when an edit finishes. Like a node's fields, it keeps its value
/// whole and shows a text longer than it can show shortened and read-only.
class PropLineEdit : public PropertyWidget {
    Q_OBJECT
public:
    explicit PropLineEdit(QWidget* parent = nullptr);
    QVariant get_value() const override;
    void set_value(const QVariant& value) override;

private:
    QLineEdit* m_edit;
    /// The value, whole, and what the field showed of it (see NodeTextField).
    QString m_text;
    QString m_shown;
};

/// Multi-line plain text, announced when the field loses focus.
class PropTextEdit : public PropertyWidget {
    Q_OBJECT
public:
    explicit PropTextEdit(QWidget* parent = nullptr);
    QVariant get_value() const override;
    void set_value(const QVariant& value) override;
    QTextEdit* textEdit() const { return m_edit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextEdit* m_edit;
    /// The value, whole, and what the field showed of it (see NodeTextField).
    QString m_text;
    QString m_shown;
};

/// One choice among the items.
class PropComboBox : public PropertyWidget {
    Q_OBJECT
public:
    explicit PropComboBox(QWidget* parent = nullptr);
    QVariant get_value() const override;
    void set_value(const QVariant& value) override;
    void set_items(const QStringList& items) override;

private:
    QComboBox* m_combo;
};

class PropCheckBox : public PropertyWidget {
    Q_OBJECT
public:
    explicit PropCheckBox(QWidget* parent = nullptr);
    QVariant get_value() const override;
    void set_value(const QVariant& value) override;

private:
    QCheckBox* m_check;
};

class PropSpinBox : public PropertyWidget {
    Q_OBJECT
public:
    explicit PropSpinBox(QWidget* parent = nullptr);
    QVariant get_value() const override;
    void set_value(const QVariant& value) override;
    void set_min(double value) override;
    void set_max(double value) override;

private:
    QSpinBox* m_spin;
};

class PropDoubleSpinBox : public PropertyWidget {
    Q_OBJECT
public:
    explicit PropDoubleSpinBox(QWidget* parent = nullptr);
    QVariant get_value() const override;
    void set_value(const QVariant& value) override;
    void set_min(double value) override;
    void set_max(double value) override;

private:
    QDoubleSpinBox* m_spin;
};

} // namespace nodegraph
