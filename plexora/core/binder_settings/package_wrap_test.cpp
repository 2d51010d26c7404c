/*
 * Tries out one package in two stages and gathers the outcome in a single report dict. The first
 * stage imports the package; if that fails, the report is returned at once. The second builds a
 * binder in a scratch or given cache folder, lists the functions and, on request, asks each one
 * for its node class. The helpers fill the same dict as they go, so what was learned before an
 * error stays in the report. Ordinary Python errors in either stage become report entries, while
 * KeyboardInterrupt and SystemExit pass through.
 */
#include "core/binder_settings/package_wrap_test.hpp"

#include "core/binder_settings/auto_wrapper_manager.hpp"
#include "core/binder_settings/py_errors.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <optional>

namespace py = pybind11;

namespace plexora::binder {
namespace {

// Every key is set up front, so an early return still hands the caller a complete report. The
// values describe a run that has achieved nothing, and later steps only overwrite them.
py::dict newReport()
{
    py::dict report;
    report["ok"] = false;
    report["import_ok"] = false;
    report["discovered"] = 0;
    report["created"] = 0;
    report["failed"] = 0;
    report["failures"] = py::list();
    report["message"] = "";
    return report;
}

// Texts built from the caller's values stay Python text: a package name may hold a lone
// surrogate, which has no UTF-8 form.
void addFailure(py::dict& report, py::handle name, py::handle error)
{
    py::dict failure;
    failure["name"] = name;
    failure["error"] = error;
    // The cast yields a new reference to the list already in the report, not a copy, so the append
    // is visible there.
    report["failures"].cast<py::list>().append(failure);
}

// A bare string is refused here; it is a sequence too, and would otherwise be taken for a list of
// one-character patterns.
void requirePatternList(py::handle value, const char* argName)
{
    if (!value.is_none() && !PyList_Check(value.ptr()))
        throw py::type_error(std::string(argName) + " must be a list or None, not "
                             + py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
}

/// Refuses a max_functions that is no number, before anything runs.
void requireNumber(py::handle value)
{
    // numbers.Real covers int, float and also bool, so True passes and later counts as a limit of
    // 1. A numeric string such as "100" is refused.
    const bool isNumber = py::isinstance(value, py::module_::import("numbers").attr("Real"));
    if (!isNumber)
        throw py::type_error("max_functions must be a number, not "
                             + py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
}

/// The limit as an integer (a fraction dropped); a number without one (inf, nan) fails the run
/// like every other error after the import, in the report. Python's integers are unbounded: a
/// limit past the 64-bit range is held at its end (clampedLimit), which no listing reaches.
py::int_ integerLimit(py::handle value)
{
    // The conversion truncates toward zero, so 12.9 becomes 12. Infinity raises OverflowError and
    // nan ValueError; both are turned into one ValueError with a clear text, and other errors pass
    // unchanged.
    try {
        return py::int_(py::reinterpret_borrow<py::object>(value));
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_OverflowError) && !err.matches(PyExc_ValueError))
            throw;
        raise(PyExc_ValueError, "max_functions must be a finite number, not " + py::repr(value).cast<std::string>());
    }
}

long long clampedLimit(const py::int_& limit)
{
    int overflow = 0;
    // Reports an out-of-range value through the overflow flag instead of raising: 2**70 sets it to
    // 1 and gives the largest long long, -2**70 sets it to -1 and gives the smallest.
    const long long value = PyLong_AsLongLongAndOverflow(limit.ptr(), &overflow);
    if (overflow > 0)
        return std::numeric_limits<long long>::max();
    if (overflow < 0)
        return std::numeric_limits<long long>::min();
    return value;
}

// An empty list counts as not given, just like None. For include patterns that means [] turns into
// [".*"] and lists everything; for exclude patterns there is no fallback and the result is an
// empty list. A non-empty list is passed on as the same object, not copied.
py::list patternsOr(py::handle given, const char* fallback)
{
    if (!given.is_none() && py::len(given) > 0)
        return py::reinterpret_borrow<py::list>(given);
    py::list patterns;
    if (fallback)
        patterns.append(fallback);
    return patterns;
}

// Runs the binder part of the test; the caller records any ordinary error it raises.
void wrapAndCount(py::dict& report, py::handle packageName, py::handle identifierBase, py::handle includePatterns,
                  py::handle excludePatterns, const py::int_& maxFunctions, const py::object& cacheDir, bool createNodes)
{
    py::object binderClass = loadBinderClass(false);
    py::object binder = binderClass(py::arg("package_name") = packageName,
                                    py::arg("identifier_base") = identifierBase,
                                    py::arg("include_patterns") = patternsOr(includePatterns, ".*"),
                                    py::arg("exclude_patterns") = patternsOr(excludePatterns, nullptr),
                                    py::arg("max_functions") = clampedLimit(maxFunctions), py::arg("cache_dir") = cacheDir);

    // A fresh listing: no cache file and no state of an earlier initialisation.
    const BinderAccess& access = binderAccess(false);
    // Both resets must come before initialize; otherwise functions found with other patterns or
    // another limit could be counted in this run.
    binder.attr("clear_cache")();
    access.resetListing(binder);

    binder.attr("initialize")();
    const py::dict wrappers = access.lazyWrappers(binder);
    const auto discovered = static_cast<long long>(py::len(wrappers));
    report["discovered"] = discovered;
    if (discovered == 0) {
        // Nothing to wrap is not a working entry, although the import succeeded.
        report["message"] = "Import succeeded but no functions matched the include/exclude patterns (max_functions="
                            + py::str(static_cast<const py::object&>(maxFunctions)).cast<std::string>() + ").";
        return;
    }
    // Without node creation, finding at least one function is enough for success, and the created
    // and failed counts stay 0.
    if (!createNodes) {
        report["ok"] = true;
        report["message"] = "Discovered " + std::to_string(discovered) + " function(s).";
        return;
    }

    long long created = 0;
    long long failed = 0;
    for (auto [name, wrapper] : wrappers) {
        // One function's error is recorded and the loop goes on, so a single run lists all the
        // functions that fail. Only errors outside Exception end it.
        try {
            if (wrapper.attr("get_placeholder_class")().is_none()) {
                ++failed;
                addFailure(report, name, py::str("get_placeholder_class() returned None"));
            } else {
                ++created;
            }
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
            ++failed;
            addFailure(report, name, py::str("{}: {}").format(err.type().attr("__name__"), err.value()));
        }
        // Stored after each function rather than after the loop: if recording a failure itself
        // raises, for instance because the exception's own text cannot be formatted, the counts up
        // to the previous function survive.
        report["created"] = created;
        report["failed"] = failed;
    }
    // A single failure makes the whole run not ok. With 5 functions of which 1 fails, ok is False
    // and the message reads "Discovered 5, created 4, failed 1."
    report["ok"] = failed == 0;
    report["message"] = "Discovered " + std::to_string(discovered) + ", created " + std::to_string(created)
                        + ", failed " + std::to_string(failed) + ".";
}

} // namespace

py::dict testPackageWrap(py::handle packageName, py::handle identifierBase, py::handle includePatterns,
                         py::handle excludePatterns, py::handle maxFunctions, py::handle cacheDir,
                         py::handle createNodes)
{
    // All argument checks run before the import, because importing a package executes its code and
    // cannot be undone.
    requireText(packageName, "package_name");
    requireText(identifierBase, "identifier_base");
    requirePatternList(includePatterns, "include_patterns");
    requirePatternList(excludePatterns, "exclude_patterns");
    requireNumber(maxFunctions);
    requireText(cacheDir, "cache_dir", true);
    const bool makeNodes = pyTruthy(createNodes);

    py::dict report = newReport();
    try {
        py::module_::import("importlib").attr("import_module")(packageName);
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        report["message"] = py::str("Failed to import '{}': {}").format(packageName, err.value());
        addFailure(report, packageName, formatTracebackText(err));
        return report;
    }
    report["import_ok"] = true;

    // Declared outside the try block so that the folder outlives the binder run; its destructor
    // removes the folder on return and also when an exception leaves the function.
    std::optional<QTemporaryDir> scratch;
    py::object folder = py::reinterpret_borrow<py::object>(cacheDir);
    if (folder.is_none()) {
        scratch.emplace(QDir::tempPath() + QStringLiteral("/plexora_wrap_test_XXXXXX"));
        if (!scratch->isValid())
            raise(PyExc_OSError, "Could not create a temporary folder: " + scratch->errorString().toStdString());
        // The path goes through its file-system bytes and os.fsdecode, which gives Python the text
        // form its own file functions expect.
        const QByteArray encoded = QFile::encodeName(scratch->path());
        folder = py::module_::import("os").attr("fsdecode")(py::bytes(encoded.constData(), encoded.size()));
    }

    try {
        // The limit is converted inside the try block, so an infinite limit ends up in the report
        // instead of being raised.
        wrapAndCount(report, packageName, identifierBase, includePatterns, excludePatterns, integerLimit(maxFunctions),
                     folder, makeNodes);
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        report["ok"] = false;
        // Replaces the message but leaves the counts and the failures collected so far; the error
        // is added under the package's name, since it belongs to no single function.
        report["message"] = py::str("Wrapper test failed: {}").format(err.value());
        addFailure(report, packageName, formatTracebackText(err));
    }
    return report;
}

} // namespace plexora::binder
