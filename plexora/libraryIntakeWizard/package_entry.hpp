#pragma once
// One entry of the package wrapper settings file as the add-package wizard produces it, and the
// JSON text form that the wizard and the package manager share for their views and the file:
// Python's json.dumps with indent 2 and ASCII escapes (members in stored order, "\u00fc" for "ü",
// no line break after the last bracket). The JSON functions hold Python values: GIL required.

#include "support/export.hpp"
#include "support/qt_text.hpp"

#include <pybind11/pybind11.h>

#include <QString>
#include <QStringList>

namespace plexora::intake {

/// The seven members of a settings entry, in the file's member order.
struct PackageEntry {
    QString packageName;
    QString identifierBase;
    bool enabled = true;
    QStringList includePatterns;
    QStringList excludePatterns;
    int maxFunctions = 1000;
    QString category;
};

/// The entry as a dict with its members in order.
PLEXORA_API pybind11::dict toPython(const PackageEntry& entry);

/// The JSON text form of `value`.
PLEXORA_API QString jsonText(pybind11::handle value);

/// Parses JSON text with Python's json.loads (members keep their order). Raises what json.loads
/// raises (json.JSONDecodeError for a syntax error; its str() is the parser's message).
PLEXORA_API pybind11::object parseJson(const QString& text);

/// Why `pattern` (a str) cannot be an include or exclude pattern, naming it: Python's `re` refuses
/// it ("Invalid pattern '...': ..."), or the package wrapper cannot match it as Python's `re` does
/// ("Pattern '...' cannot be matched as Python's re matches it: ..."); empty when it can be used.
PLEXORA_API QString patternProblem(pybind11::handle pattern);

/// The first problem of the include and exclude patterns of the package entries of a settings
/// document (keys beginning with "_" and members that are not objects are no entries), as
/// "<setting> of '<key>': <problem>"; empty when there is none.
PLEXORA_API QString documentPatternProblem(pybind11::handle document);

} // namespace plexora::intake
