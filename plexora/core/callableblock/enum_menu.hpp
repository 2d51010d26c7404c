#pragma once
// Enumeration parameters: recognising an enumeration annotation, listing its member names, and the
// choice list of the parameter's line edit, which completes what is typed from the whole
// enumeration. Choosing an entry writes the member name into the field and commits it like a
// finished edit.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCompleter;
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

/// The text the choice list shows for the empty choice, which leaves the parameter out of the call.
inline constexpr const char* kLibraryDefaultChoice = "(library default)";

/// Rows the choice list shows at a time; it scrolls through the rest.
inline constexpr int kChoiceListRows = 12;

/// The fixed style sheet of every choice list.
const QString& enumListStyleSheet();

/// The entries a choice list offers for `choices`, in order: each element's text, the empty one
/// as kLibraryDefaultChoice.
PLEXORA_API QStringList enumChoiceEntries(pybind11::list choices);

/// Hooks `lineEdit` as a choice field that stays a text field: typing shows the members that
/// contain the typed text (in any case) in a scrolling list under the field, a left click shows
/// the whole enumeration (Down: the members matching the text); while open, the list has the
/// keyboard (Down, Up, Page Down and Page Up move, Escape closes, other keys go on to the field);
/// picking an entry (a click, or Return on it) writes its text (the library-default entry empties
/// the field) and finishes the edit once. Any text may still be typed and committed as usual.
/// The list (and the completer that drives it) is made when the field first opens it.
PLEXORA_API void hookEnumMenu(QLineEdit* lineEdit, pybind11::list choices);
/// The same with the entries made already (enumChoiceEntries); needs no GIL.
PLEXORA_API void hookEnumMenu(QLineEdit* lineEdit, const QStringList& entries);

/// The completer that drives the choice list of a field hooked by hookEnumMenu (owned by the
/// hook, which the line edit owns), made now if it was not yet; null for a field not hooked.
PLEXORA_API QCompleter* enumMenuCompleter(QLineEdit* lineEdit);

} // namespace plexora::callable
