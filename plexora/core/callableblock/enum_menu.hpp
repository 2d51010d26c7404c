#pragma once
// Enumeration parameters: recognising an enumeration annotation, listing its member names, and the
// choice menu that a left press into the parameter's line edit opens. Choosing an entry writes the
// member name into the field and commits it like a finished edit.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QMenu;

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

/// The text a choice menu shows for the empty choice, which leaves the parameter out of the call.
inline constexpr const char* kLibraryDefaultChoice = "(library default)";

/// The fixed style sheet of every choice menu.
const QString& enumMenuStyleSheet();

/// Hooks `lineEdit`: a left press opens a menu of `choices` (read when the menu opens, so later
/// changes of the same list show) at the field's top-right corner instead of placing the cursor;
/// other buttons reach the field as usual. Hooking a field again stacks: the newest hook consumes
/// the left press. The hook lives as long as the line edit.
PLEXORA_API void hookEnumMenu(QLineEdit* lineEdit, pybind11::list choices);

/// Builds the menu a left press on a hooked field shows (exposed for tests, which cannot run a
/// modal menu): entries in list order, each writing its element's text and emitting
/// `editingFinished` once.
PLEXORA_API QMenu* buildEnumMenu(QLineEdit* lineEdit, pybind11::list choices);

} // namespace plexora::callable
