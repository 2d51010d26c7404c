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
