/*
 * Keeps a dict of wrapper settings per Python package and turns the enabled entries into
 * LibraryBinder objects, whose node classes it collects. Settings come from a JSON file or,
 * without a usable one, from builtinConfigs(), and saveConfig writes them back. getAllNodeClasses
 * walks the enabled keys and lets createWrapper build a binder for each or reuse the one in the
 * wrappers dict. Clearing a single package's cache file also needs its binder in that dict.
 * Methods that catch Python errors log those derived from Exception and let others, such as
 * KeyboardInterrupt, through.
 */
#include "core/binder_settings/auto_wrapper_manager.hpp"

#include "core/binder_settings/package_wrapper_config.hpp"
#include "core/binder_settings/py_errors.hpp"
#include "support/json_file.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>
#include <stdexcept>

namespace py = pybind11;

namespace plexora::binder {
namespace {

constexpr const char* kBinderModule = "orvane_ext_plexora.core.library_binder";
constexpr const char* kTopLevelBinderModule = "library_binder";

// The file names the binders give their metadata caches: <package>_<md5 hex>.json.
const QRegularExpression& cacheFileName()
{
    // The greedy start allows underscores in the package name. `my_pkg_` followed by 32 lowercase
    // hex digits and `.json` matches; `settings.json` does not, and neither does a name with
    // uppercase hex digits.
    static const QRegularExpression pattern(QStringLiteral("^.+_[0-9a-f]{32}\\.json$"));
    return pattern;
}

// Goes through os.fsencode so that the bytes are those Python itself would use for the file name,
// including undecodable ones it keeps as surrogates.
QString toQPath(py::handle path)
{
    const std::string bytes = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// The type test must come first: py::len() raises for None, which callers pass here to mean "not
// given".
bool isNonEmptyText(py::handle value) { return PyUnicode_Check(value.ptr()) && py::len(value) > 0; }

py::object osPath() { return py::module_::import("os").attr("path"); }

// Raises ValueError naming the first include or exclude pattern of `mapping` (key -> entry dict)
// that the package wrapper cannot match as Python's `re` does (re.error when Python refuses it),
// so that no such pattern is written. Patterns that are not text are left to the wrapper.
void refuseUnusablePatterns(const py::dict& mapping)
{
    // With `false`, only an ImportError leads to the second module name; another failure while
    // importing ends the check, and with it the save.
    const py::object check = loadBinderModule(false).attr("check_pattern");
    const py::object reError = py::module_::import("re").attr("error");
    for (auto [key, entry] : mapping) {
        for (const char* setting : {"include_patterns", "exclude_patterns"}) {
            // A missing setting comes back as None, which is not a list and is skipped like other
            // non-list values.
            const py::object patterns = entry.attr("get")(setting);
            if (!py::isinstance<py::list>(patterns))
                continue;
            for (py::handle pattern : patterns) {
                if (!PyUnicode_Check(pattern.ptr()))
                    continue;
                try {
                    check(pattern);
                } catch (py::error_already_set& err) {
                    if (!err.matches(PyExc_ValueError) && !err.matches(reError))
                        throw;
                    // re.error does not derive from ValueError, so both are tested, and its
                    // message gets the pattern added. If "(" under include_patterns of 'numpy' is
                    // refused with re.error, the text reads: include_patterns of 'numpy': Invalid
                    // pattern '(': missing ), unterminated subpattern at position 0.
                    const py::str detail = err.matches(reError)
                                               ? py::str("Invalid pattern {}: {}").format(py::repr(pattern), err.value())
                                               : py::str(err.value());
                    raise(PyExc_ValueError,
                          py::str("{} of {}: {}").format(setting, py::repr(key), detail).cast<std::string>());
                }
            }
        }
    }
}


} // namespace

// Python objects of the manager; hidden like the pybind11 types they hold.
struct PLEXORA_INTERNAL AutoWrapperManager::State {
    // May be None, in which case saveConfig needs a path of its own.
    py::object configPath;
    py::object cacheDir;
    // Maps a package key to its settings record.
    py::dict configs;
    // Maps a package name to the binder built for it; createWrapper fills it, and clearOneCache
    // asks its binders for their cache paths.
    py::dict wrappers;
};

// A binder lists functions up to its entry's `max_functions`, a number it cuts to a whole one: an
// infinite or undefined one (JSON's Infinity and NaN) would make it fail and wrap nothing.
void requireCountableLimit(const py::handle& limit)
{
    // Only floats are tested: 1000 and 1000.0 pass, inf and nan raise, and values of other types
    // are not judged here.
    if (PyFloat_Check(limit.ptr()) && !std::isfinite(PyFloat_AsDouble(limit.ptr())))
        raise(PyExc_ValueError, "its max_functions is " + py::repr(limit).cast<std::string>()
                                    + ", but it must be a whole number of functions (such as 1000)");
}

// Tries the packaged module name first, then the top-level one. `anyError` widens what counts as a
// failed first try from ImportError to every Exception; an error from the second import goes to
// the caller.
py::module_ loadBinderModule(bool anyError)
{
    try {
        return py::module_::import(kBinderModule);
    } catch (py::error_already_set& err) {
        if (!(anyError ? err.matches(PyExc_Exception) : err.matches(PyExc_ImportError)))
            throw;
    }
    return py::module_::import(kTopLevelBinderModule);
}

py::object loadBinderClass(bool anyError) { return loadBinderModule(anyError).attr("LibraryBinder"); }

const BinderAccess& binderAccess(bool anyError)
{
    const py::object capsule = loadBinderModule(anyError).attr(kBinderAccessAttribute);
    // PyCapsule_GetPointer compares the capsule's name and, on a mismatch, returns null with a
    // Python error set, which the throw below carries on.
    const void* access = PyCapsule_GetPointer(capsule.ptr(), kBinderAccessCapsuleName);
    if (!access)
        throw py::error_already_set();
    // The local capsule handle is released on return, so the table it points to must live on
    // independently of that handle.
    return *static_cast<const BinderAccess*>(access);
}

// Only None selects the default cache folder under the home directory; an empty text is kept as
// given, and clearAllCaches then does nothing. The settings file is read only if it exists,
// otherwise the built-in entries are used.
AutoWrapperManager::AutoWrapperManager(py::handle configPath, py::handle cacheDir)
    : m_state(std::make_unique<State>())
{
    requireText(configPath, "config_path", true);
    requireText(cacheDir, "cache_dir", true);
    m_state->configPath = py::reinterpret_borrow<py::object>(configPath);
    if (cacheDir.is_none())
        m_state->cacheDir = osPath().attr("join")(osPath().attr("expanduser")("~"), ".orvane", "plexora_cache");
    else
        m_state->cacheDir = py::reinterpret_borrow<py::object>(cacheDir);

    if (isNonEmptyText(configPath) && osPath().attr("exists")(configPath).cast<bool>())
        loadConfig(configPath);
    else
        initDefaultConfigs();
}

// Defaulted here, where State is a complete type, because destroying the object behind `m_state`
// needs its definition.
AutoWrapperManager::~AutoWrapperManager() = default;

py::object AutoWrapperManager::configPath() const { return m_state->configPath; }
void AutoWrapperManager::setConfigPath(py::object path) { m_state->configPath = std::move(path); }
py::object AutoWrapperManager::cacheDir() const { return m_state->cacheDir; }
void AutoWrapperManager::setCacheDir(py::object dir) { m_state->cacheDir = std::move(dir); }
// Copying a py::dict copies the reference, not the contents, so a caller who edits the returned
// dict edits the manager's own. The same holds for wrappers().
py::dict AutoWrapperManager::configs() const { return m_state->configs; }
py::dict AutoWrapperManager::wrappers() const { return m_state->wrappers; }

// Adds to the entries already present: a key in the file replaces the entry of that name, and
// other entries stay. A file that fails as a whole is logged and the built-in entries are put in;
// a single bad entry costs only itself.
void AutoWrapperManager::loadConfig(py::handle path)
{
    requireText(path, "path");
    py::object recordClass = configClass();
    try {
        py::object file = py::module_::import("builtins").attr("open")(path);
        py::object data;
        try {
            data = loadJsonFile(file, "it");
        } catch (...) {
            // Closes the file on the failing path too, then lets the outer handler deal with the
            // error.
            file.attr("close")();
            throw;
        }
        file.attr("close")();
        if (!PyDict_Check(data.ptr()))
            raise(PyExc_TypeError, "the settings file does not hold a JSON object at its top level");
        for (auto [key, value] : py::reinterpret_borrow<py::dict>(data)) {
            // Keys with a leading underscore, such as "_comment", are not packages and are passed
            // over without a warning.
            if (key.attr("startswith")("_").cast<bool>())
                continue;
            try {
                py::object record = recordClass.attr("from_dict")(value);
                // Checked before the record is stored, so an entry with an infinite or NaN limit
                // never reaches the dict.
                requireCountableLimit(record.attr("max_functions"));
                m_state->configs[key] = record;
            } catch (py::error_already_set& err) {
                if (!err.matches(PyExc_Exception))
                    throw;
                log::withArgs(log::Level::Warning, "Could not load config for '%s' from %s: %s", {key, path, err.value()});
            }
        }
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        log::withArgs(log::Level::Error, "Error loading config from %s: %s", {path, err.value()});
        printTraceback(err);
        initDefaultConfigs();
    }
}

void AutoWrapperManager::saveConfig(py::handle path)
{
    requireText(path, "path", true);
    // An explicit non-empty path wins but is used for this call only; the stored config path is
    // not changed by it.
    py::object target = isNonEmptyText(path) ? py::reinterpret_borrow<py::object>(path) : m_state->configPath;
    if (target.is_none() || !pyTruthy(target)) {
        log::withArgs(log::Level::Warning, "No config path specified");
        return;
    }
    try {
        py::dict mapping;
        for (auto [key, config] : m_state->configs)
            mapping[key] = config.attr("to_dict")();
        // Runs before the folder or file is touched. One refused pattern stops the whole save: the
        // error is logged below and the file on disk stays as it was.
        refuseUnusablePatterns(mapping);
        // json.dumps escapes non-ASCII characters by default, so the text is plain ASCII and its
        // byte count equals its character count.
        const std::string text = py::module_::import("json").attr("dumps")(mapping, py::arg("indent") = 2).cast<std::string>();

        py::object folder = osPath().attr("dirname")(target);
        // A bare name such as "wrappers.json" has an empty folder part, and makedirs would raise
        // for that.
        if (py::len(folder) > 0)
            py::module_::import("os").attr("makedirs")(folder, py::arg("exist_ok") = true);

        // Written beside the old file and renamed over it, so a failed write keeps the old one.
        QSaveFile file(toQPath(target));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(file.errorString().toStdString());
        // A short count, or -1 for an error, throws before commit(); a QSaveFile destroyed without
        // a commit discards what was written.
        if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
            throw std::runtime_error(file.errorString().toStdString());
        if (!file.commit())
            throw std::runtime_error(file.errorString().toStdString());
    } catch (py::error_already_set& err) {
        // This handler has to stand before the one for std::exception, which is a base of
        // pybind11's error type. What is rethrown here leaves the function and is not taken by the
        // next handler.
        if (!err.matches(PyExc_Exception))
            throw;
        log::withArgs(log::Level::Error, "Error saving config to %s: %s", {target, err.value()});
    } catch (const std::exception& err) {
        log::withArgs(log::Level::Error, "Error saving config to %s: %s", {target, py::str(err.what())});
    }
}

// Does not empty the dict first: built-in entries replace those with the same key, and the rest
// remain.
void AutoWrapperManager::initDefaultConfigs()
{
    for (auto [key, config] : builtinConfigs())
        m_state->configs[key] = config;
}

// Files the record under its own `package_name`, replacing an earlier entry. A binder already
// built under that name stays in the wrappers dict.
void AutoWrapperManager::addPackage(py::handle config)
{
    m_state->configs[config.attr("package_name")] = config;
}

void AutoWrapperManager::addConfig(py::handle key, py::handle config)
{
    requireText(key, "key");
    addPackage(config);
}

// Gives the stored record itself, or None for an unknown key, so changes the caller makes to it
// count in the manager.
py::object AutoWrapperManager::getConfig(py::handle key) const
{
    requireText(key, "key");
    return m_state->configs.attr("get")(key);
}

// An unknown key is ignored, as in enablePackage and disablePackage. Python truthiness decides the
// value, so 1 is stored as True and 0 as False.
void AutoWrapperManager::setEnabled(py::handle key, py::handle enabled)
{
    requireText(key, "key");
    if (m_state->configs.contains(key))
        py::setattr(m_state->configs[key], "enabled", py::bool_(pyTruthy(enabled)));
}

void AutoWrapperManager::enablePackage(py::handle packageName)
{
    requireText(packageName, "package_name");
    if (m_state->configs.contains(packageName))
        py::setattr(m_state->configs[packageName], "enabled", py::bool_(true));
}

void AutoWrapperManager::disablePackage(py::handle packageName)
{
    requireText(packageName, "package_name");
    if (m_state->configs.contains(packageName))
        py::setattr(m_state->configs[packageName], "enabled", py::bool_(false));
}

py::list AutoWrapperManager::getEnabledConfigs() const
{
    py::list result;
    for (auto [key, config] : m_state->configs)
        if (isEntryEnabled(config))
            result.append(config);
    return result;
}

// Returns the keys where getEnabledConfigs returns the records, in the same order. The list is a
// new one, so getAllNodeClasses can run Python code while walking it without disturbing an
// iteration over the dict.
py::list AutoWrapperManager::getEnabledPackages() const
{
    py::list result;
    for (auto [key, config] : m_state->configs)
        if (isEntryEnabled(config))
            result.append(key);
    return result;
}

namespace {

// Errors from the import, from a missing record attribute or from the constructor all leave here
// as Python exceptions; both callers log them and return None.
py::object buildBinder(py::handle config, py::handle cacheDir)
{
    py::object binderClass = loadBinderClass(true);
    return binderClass(py::arg("package_name") = config.attr("package_name"),
                       py::arg("identifier_base") = config.attr("identifier_base"),
                       py::arg("include_patterns") = config.attr("include_patterns"),
                       py::arg("exclude_patterns") = config.attr("exclude_patterns"),
                       py::arg("max_functions") = config.attr("max_functions"),
                       py::arg("cache_dir") = cacheDir);
}

} // namespace

py::object AutoWrapperManager::createWrapper(py::handle packageName)
{
    requireText(packageName, "package_name");
    // A binder built earlier is handed out before the entry is looked at, so later changes to the
    // entry do not affect it.
    if (m_state->wrappers.contains(packageName))
        return m_state->wrappers[packageName];
    py::object config = m_state->configs.attr("get")(packageName);
    if (config.is_none() || !isEntryEnabled(config))
        return py::none();
    try {
        py::object binder = buildBinder(config, m_state->cacheDir);
        // Stored only after a successful build, so a package that failed is tried again at the
        // next call.
        m_state->wrappers[packageName] = binder;
        return binder;
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        log::withArgs(log::Level::Error, "Error creating wrapper for %s: %s", {packageName, err.value()});
    }
    return py::none();
}

// Neither looks at the record's enabled flag nor keeps the binder: each call builds a new one, and
// clearOneCache does not know of it.
py::object AutoWrapperManager::createWrapperFromConfig(py::handle config)
{
    try {
        return buildBinder(config, m_state->cacheDir);
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        log::withArgs(log::Level::Error, "Error creating wrapper from config: %s", {err.value()});
    }
    return py::none();
}

py::list AutoWrapperManager::getAllNodeClasses()
{
    py::list result;
    for (py::handle key : getEnabledPackages()) {
        py::object binder = createWrapper(key);
        if (binder.is_none())
            continue;
        // Each package has its own handler, so one failing binder does not stop the others.
        // Classes it delivered before failing remain in the result.
        try {
            for (py::handle item : binder.attr("get_node_classes")())
                result.append(item);
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
            log::withArgs(log::Level::Error, "Error loading nodes from %s: %s", {key, err.value()});
        }
    }
    return result;
}

// None and empty text both mean all packages.
void AutoWrapperManager::clearCache(py::handle packageName)
{
    requireText(packageName, "package_name", true);
    if (isNonEmptyText(packageName))
        clearOneCache(py::reinterpret_borrow<py::str>(packageName));
    else
        clearAllCaches();
}

void AutoWrapperManager::clearOneCache(const py::str& key)
{
    // The binder is what knows its cache path, so a package without one in the dict is left alone,
    // even if a cache file from an earlier run exists.
    if (!m_state->wrappers.contains(key))
        return;
    try {
        py::object path = binderAccess(true).cachePath(m_state->wrappers[key]);
        const QString file = QDir::cleanPath(toQPath(path));
        const QString folder = QDir::cleanPath(QDir(toQPath(m_state->cacheDir)).absolutePath());
        // The file must lie directly in the cache folder, not in a subfolder. cleanPath has
        // already folded ".." away: with the folder /tmp/cache, a path /tmp/cache/../a.json
        // becomes /tmp/a.json, whose folder /tmp differs, and nothing is deleted.
        if (QFileInfo(file).absoluteDir().absolutePath() != folder)
            throw std::runtime_error("the cache file path lies outside the cache folder");
        // A cache file that was never written, or is already gone, is no error and is not logged.
        if (!QFileInfo(file).isFile())
            return;
        if (!QFile::remove(file))
            throw std::runtime_error("could not delete " + file.toStdString());
        log::withArgs(log::Level::Info, "Cleared cache for %s", {key});
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        log::withArgs(log::Level::Error, "Error clearing cache for %s: %s", {key, err.value()});
    } catch (const std::exception& err) {
        log::withArgs(log::Level::Error, "Error clearing cache for %s: %s", {key, py::str(err.what())});
    }
}

void AutoWrapperManager::clearAllCaches()
{
    if (!isNonEmptyText(m_state->cacheDir))
        return;
    const QDir folder(toQPath(m_state->cacheDir));
    if (!folder.exists())
        return;
    // Only the metadata cache files the binders write; other JSON files in the folder stay.
    QStringList files;
    for (const QString& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        if (cacheFileName().match(name).hasMatch())
            files.append(name);
    // Stops at the first file that cannot be deleted; those before it in name order are already
    // gone, and the closing message with the count is not logged. The binders in memory are not
    // touched.
    for (const QString& name : files) {
        if (!QFile::remove(folder.filePath(name))) {
            log::error("Error clearing all caches: could not delete " + folder.filePath(name).toStdString());
            return;
        }
    }
    log::info("Cleared all wrapper caches (" + std::to_string(files.size()) + " files)");
}

} // namespace plexora::binder
