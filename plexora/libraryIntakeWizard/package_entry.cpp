/*
 * Converts the wizard's entry to a Python dict, Python values to JSON text and back, and checks
 * include and exclude patterns. documentPatternProblem walks a settings dict and passes its str
 * patterns to patternProblem, stopping at the first text that is not empty. No function here takes
 * the GIL, so the caller must hold it. Python errors that are not turned into a message reach the
 * caller as error_already_set.
 */
#include "libraryIntakeWizard/package_entry.hpp"

namespace py = pybind11;

namespace plexora::intake {

namespace {

py::list toPyList(const QStringList& texts)
{
    py::list list;
    for (const QString& text : texts)
        list.append(py::str(text.toStdString()));
    return list;
}

// The package wrapper's pattern check; None when the wrapper module is not available, and then
// Python's own compile is the only check.
py::object patternCheck()
{
    try {
        return py::module_::import("orvane_ext_plexora.core.library_binder").attr("check_pattern");
    } catch (py::error_already_set& error) {
        // ImportError, with its subclass ModuleNotFoundError, counts as "not available". A module
        // that fails otherwise while loading, or has no check_pattern, raises instead of silently
        // weakening the check.
        if (!error.matches(PyExc_ImportError))
            throw;
    }
    return py::none();
}

} // namespace

QString patternProblem(py::handle pattern)
{
    const py::object reModule = py::module_::import("re");
    try {
        const py::object check = patternCheck();
        if (check.is_none())
            reModule.attr("compile")(pattern);
        else
            check(pattern);
        return {};
    } catch (py::error_already_set& error) {
        // re.error does not derive from ValueError, so it needs its own branch. The ValueError
        // text is passed on unchanged, while re.error gets the pattern's repr put in front.
        if (error.matches(reModule.attr("error")))
            return QStringLiteral("Invalid pattern %1: %2").arg(qtText(py::repr(pattern)), qtText(error.value()));
        if (error.matches(PyExc_ValueError))
            return qtText(error.value());
        throw;
    }
}

QString documentPatternProblem(py::handle document)
{
    if (!py::isinstance<py::dict>(document))
        return {};
    for (auto [key, entry] : py::reinterpret_borrow<py::dict>(document)) {
        // The str test comes first: startswith on a key of another type would raise.
        if (!PyUnicode_Check(key.ptr()) || key.attr("startswith")("_").cast<bool>() || !py::isinstance<py::dict>(entry))
            continue;
        for (const char* setting : {"include_patterns", "exclude_patterns"}) {
            // A missing setting gives None, which is no list and is skipped like a value of a
            // wrong type.
            const py::object patterns = py::reinterpret_borrow<py::dict>(entry).attr("get")(setting);
            if (!py::isinstance<py::list>(patterns))
                continue;
            for (py::handle pattern : patterns) {
                if (!PyUnicode_Check(pattern.ptr()))
                    continue;
                const QString problem = patternProblem(pattern);
                // With Python's own check, the pattern "(" under the key "numpy" gives:
                // include_patterns of 'numpy': Invalid pattern '(': missing ), unterminated
                // subpattern at position 0.
                if (!problem.isEmpty())
                    return QStringLiteral("%1 of '%2': %3").arg(QString::fromLatin1(setting), qtText(key), problem);
            }
        }
    }
    return {};
}

py::dict toPython(const PackageEntry& entry)
{
    py::dict dict;
    // A dict keeps insertion order and json.dumps follows it, so the order of these assignments is
    // the member order in the file.
    dict["package_name"] = entry.packageName.toStdString();
    dict["identifier_base"] = entry.identifierBase.toStdString();
    dict["enabled"] = entry.enabled;
    dict["include_patterns"] = toPyList(entry.includePatterns);
    dict["exclude_patterns"] = toPyList(entry.excludePatterns);
    dict["max_functions"] = entry.maxFunctions;
    dict["category"] = entry.category.toStdString();
    return dict;
}

QString jsonText(py::handle value)
{
    const py::object dumps = py::module_::import("json").attr("dumps");
    return qtText(dumps(value, py::arg("indent") = 2, py::arg("ensure_ascii") = true));
}

py::object parseJson(const QString& text)
{
    return py::module_::import("json").attr("loads")(py::str(text.toStdString()));
}

} // namespace plexora::intake
