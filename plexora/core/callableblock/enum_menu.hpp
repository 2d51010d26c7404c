#pragma once
// Enumeration parameters: recognising an enumeration annotation, listing its member names, and the
// choice menu of the parameter's line edit, which a left click opens. Choosing an entry writes the
// member name into the field and commits it like a finished edit.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;

namespace plexora::callable {

/// `_is_enum_type`: a class derived from `enum.Enum`; None and the empty-annotation marker are not.
PLEXORA_API bool isEnumType(pybind11::handle annotation);

/// `_get_enum_values`: member names in iteration order; on failure a warning and an empty list.
PLEXORA_API pybind11::list getEnumValues(pybind11::handle enumClass);

/// True for the enumerations of the editor's own choice tables (OpenCV, scipy.ndimage, Pillow),
/// which name values the libraries take, as opposed to a library's own enumeration type.
PLEXORA_API bool isChoiceTableEnum(pybind11::handle enumClass);

/// What a chosen `member` of `enumClass` passes to the wrapped callable: for a choice table's
/// enumeration the member's value (the int or text the library accepts), else the member itself.
PLEXORA_API pybind11::object choicePassed(pybind11::handle enumClass, pybind11::handle member);

/// The name of the member of `enumClass` that `value` is, or whose value equals `value`; None
/// when there is none (booleans never match a number).
PLEXORA_API pybind11::object memberNameFor(pybind11::handle enumClass, pybind11::handle value);

/// The fixed style sheet of every choice menu.
const QString& enumMenuStyleSheet();

/// `_add_enum_context_menu`'s hook: a left press on `lineEdit` opens a popup menu (popup,
/// frameless, on top, enumMenuStyleSheet) listing the choices' texts in order, at the field's
/// top-right corner as the canvas shows it (screenPointOf); the press places no cursor. Choosing an
/// entry writes its text into the field and emits editingFinished once; closing the menu without a
/// choice changes nothing. Other buttons and every key reach the field as usual, so any text can
/// still be typed. Each press builds a new menu, deleted when it closes. Hooking a field again
/// stacks: a left press opens only the newest menu.
PLEXORA_API void hookEnumMenu(QLineEdit* lineEdit, pybind11::list choices);
/// The same with the choices' texts made already; needs no GIL.
PLEXORA_API void hookEnumMenu(QLineEdit* lineEdit, const QStringList& choices);

/// The choices' texts, in order, that `choices` gives the menu.
PLEXORA_API QStringList enumChoiceTexts(pybind11::list choices);

/// The choices of the newest menu hooked onto `lineEdit`; nothing for a field not hooked.
PLEXORA_API std::optional<QStringList> enumMenuChoices(const QLineEdit* lineEdit);

} // namespace plexora::callable
