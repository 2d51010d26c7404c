#pragma once
// EnumLineEdit: a single-line text field that offers a list of choice strings in a popup menu.
//
// A left click on the field, or Space, Return, keypad Enter or Down, opens the menu at the
// field's top-right corner (not below it); on a canvas, where Qt shows the menu (the field's child)
// in the scene, that is the corner as the canvas shows it at any zoom. Choosing an entry writes
// that string into the field and emits editingFinished once, also when the text was already
// shown. This gives a combo-box choice while staying a plain line edit, so it keeps working inside
// the zoomed node canvas. The field stays freely editable: typed text is kept as typed and never
// compared with the choices.
//
// Without choices (none, or an empty list, given) there is no menu and the field behaves as a
// plain line edit. Each non-empty list builds a fresh menu, a hidden child of the field between
// openings; an empty list given later leaves an earlier menu in place. GUI thread only.

#include <QLineEdit>
#include <QStringList>

class QMenu;

namespace plexora::choice_entry {

class EnumLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit EnumLineEdit(QWidget* parent = nullptr, const QStringList& enumValues = {});

    /// Replaces the choices (order and duplicates kept) and rebuilds the menu; the text stays.
    void set_enum_values(const QStringList& values);

    /// The choices, in menu order.
    QStringList enumValues() const { return m_enumValues; }

    /// The popup menu, or nullptr while no non-empty list was given.
    QMenu* menu() const { return m_menu; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Builds a new menu from the choices; stops without touching the old menu when there are none.
    void setupMenu();
    /// Runs the menu modally at the field's top-right corner.
    void openMenu();
    /// A chosen entry: the whole text becomes `value`, then editingFinished is emitted.
    void setEnumValue(const QString& value);

    QStringList m_enumValues;
    QMenu* m_menu = nullptr;
};

} // namespace plexora::choice_entry
