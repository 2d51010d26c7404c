/*
 * Turns a binder's settings into a hashed file name and moves function records to and from the
 * JSON file of that name. Loading, saving and clearing each work out the path afresh through
 * cachePath, cacheKey and cacheKeyText, so a changed setting or package version leads to another
 * file and leaves the old one in place. The file holds what each record's to_dict gives; on
 * loading, the package is imported again and handed to FunctionMetadata::fromDict with each entry.
 * Exceptions outside Python's Exception, such as KeyboardInterrupt, pass through the handlers of
 * all three operations.
 */
#include "core/library_binder/metadata_cache.hpp"

#include "core/library_binder/package_inspector.hpp"
#include "core/library_binder/text_helpers.hpp"

#include "support/log.hpp"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace py = pybind11;

namespace plexora::binder {
namespace {

// os.fsencode takes str, bytes and path-like objects alike and gives the bytes the file system
// uses; decodeName is Qt's counterpart for such bytes.
QString toQPath(py::handle path)
{
    const std::string bytes = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Importing the package means that even asking for a cache key runs its import code. A package
// that fails to import or has no __version__ still gets a key, with "unknown" in the version's
// place.
std::string packageVersion(py::handle packageName)
{
    try {
        py::object module = py::module_::import("importlib").attr("import_module")(packageName);
        if (!py::hasattr(module, "__version__"))
            return "unknown";
        return escapedText(module.attr("__version__"));
    } catch (py::error_already_set&) {
        return "unknown";
    }
}

// None and an empty list give the same text, so both settings share one cache file. The include
// fallback ".*" is the one the inspector uses for the same two cases. Order counts: ["a", "b"]
// gives "a,b" and ["b", "a"] gives another key.
std::string joinedPatterns(py::handle patterns, const char* fallback)
{
    py::object list = (patterns.is_none() || py::len(patterns) == 0)
                          ? (fallback ? py::object(py::make_tuple(fallback)) : py::object(py::tuple()))
                          : py::reinterpret_borrow<py::object>(patterns);
    return py::str(",").attr("join")(list).cast<std::string>();
}

// Only a dotted identifier may name a cache file: no separators, no "..", no absolute path.
void requireDottedIdentifier(py::handle packageName)
{
    bool valid = PyUnicode_Check(packageName.ptr()) && py::len(packageName) > 0;
    if (valid) {
        // Splitting at the dots leaves empty parts for "a..b" or a leading dot, and an empty
        // string is not an identifier, so those names fail along with names that hold a slash.
        for (py::handle part : py::str(packageName).attr("split")("."))
            valid = valid && part.attr("isidentifier")().cast<bool>();
    }
    if (!valid)
        throw py::value_error("package name " + py::repr(packageName).cast<std::string>()
                              + " is not a dotted identifier");
}

void writeAtomically(const QString& path, const std::string& content)
{
    QSaveFile file(path);
    // A short write counts as a failure. If commit() is not reached or fails, QSaveFile drops its
    // temporary file and an earlier cache file stays as it was.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(content.data(), static_cast<qint64>(content.size())) != static_cast<qint64>(content.size())
        || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

py::object readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(file.errorString().toStdString());
    const QByteArray content = file.readAll();
    // Bytes that are not UTF-8 or not JSON raise here, and loadCache turns that into a miss.
    return py::module_::import("json").attr("loads")(py::str(content.constData(), static_cast<std::size_t>(content.size())));
}

} // namespace

std::string cacheKeyText(const CacheSettings& settings)
{
    // For package demo.ops without a __version__, identifier base demo, no patterns and a limit of
    // 1000 the text is "demo.ops_unknown_demo_incl:.*_excl:_max:1000_wrapper_v:2.9.1". Raising
    // kWrapperVersion therefore makes every existing file a miss.
    return escapedText(settings.packageName) + "_" + packageVersion(settings.packageName) + "_"
           + escapedText(settings.identifierBase) + "_incl:" + joinedPatterns(settings.includePatterns, ".*")
           + "_excl:" + joinedPatterns(settings.excludePatterns, nullptr) + "_max:" + escapedText(settings.maxFunctions)
           + "_wrapper_v:" + kWrapperVersion;
}

std::string cacheKey(const CacheSettings& settings)
{
    const std::string keyText = cacheKeyText(settings);
    // Hashing keeps characters such as "*" and "|" from the patterns out of the file name and
    // fixes its length.
    return QCryptographicHash::hash(QByteArray::fromStdString(keyText), QCryptographicHash::Md5).toHex().toStdString();
}

py::str cachePath(const CacheSettings& settings)
{
    // The check comes first because cacheKey imports the package under this name. With demo.ops
    // the file becomes demo_ops_, the 32 digits and .json.
    requireDottedIdentifier(settings.packageName);
    py::str fileName = py::str(settings.packageName).attr("replace")(".", "_").attr("__add__")("_" + cacheKey(settings) + ".json");
    return py::module_::import("os").attr("path").attr("join")(settings.cacheDir, fileName);
}

void saveCache(const CacheSettings& settings, py::handle functions)
{
    // Stands outside the try block, so a wrong argument type reaches the caller while a failed
    // write is only logged.
    if (!PyDict_Check(functions.ptr()))
        throw py::type_error("functions must be a dict");
    const std::string package = escapedText(settings.packageName);
    try {
        py::str path = cachePath(settings);
        py::dict content;
        content["package_name"] = settings.packageName;
        content["identifier_base"] = settings.identifierBase;
        content["wrapper_version"] = kWrapperVersion;
        content["timestamp"] = py::module_::import("time").attr("time")();
        py::dict entries;
        // A record whose to_dict fails ends the whole save, whereas loading skips a bad entry and
        // goes on. The content is complete and serialised before the file is opened, so such a
        // failure leaves the old file alone.
        for (auto [name, record] : py::reinterpret_borrow<py::dict>(functions))
            entries[name] = record.attr("to_dict")();
        content["functions"] = entries;
        const std::string json = py::module_::import("json").attr("dumps")(content, py::arg("indent") = 2).cast<std::string>();
        writeAtomically(toQPath(path), json);
        log::info("Saved wrapper cache for " + package + " with " + std::to_string(py::len(functions)) + " functions");
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        log::warning("Failed to save cache for " + package + ": " + escapedText(err.value()));
    } catch (const std::exception& err) {
        log::warning("Failed to save cache for " + package + ": " + err.what());
    }
}

py::object loadCache(const CacheSettings& settings)
{
    const std::string package = escapedText(settings.packageName);
    try {
        const QString path = toQPath(cachePath(settings));
        if (!QFile::exists(path)) {
            log::debug("No cache found for " + package);
            return py::none();
        }
        py::object content = readJson(path);
        if (!PyDict_Check(content.ptr()))
            throw py::type_error("the cache file does not hold a JSON object");
        // "a.b" and "a_b" give the same file name prefix, so the name stored inside is compared as
        // well as the hash in the file name.
        if (!content.attr("get")("package_name").equal(settings.packageName)) {
            log::warning("Cache package mismatch for " + package);
            return py::none();
        }
        py::object module;
        try {
            module = py::module_::import("importlib").attr("import_module")(settings.packageName);
        } catch (py::error_already_set& err) {
            // Errors other than ImportError raised while the package loads go to the outer
            // handler, which also answers None but logs the error's text.
            if (!err.matches(PyExc_ImportError))
                throw;
            log::warning("Cannot import " + package + ", cache invalid");
            return py::none();
        }
        // A file without a "functions" entry gives an empty dict, which counts as a hit and not as
        // a miss.
        py::object functions = content.attr("get")("functions", py::dict());
        if (!PyDict_Check(functions.ptr()))
            throw py::type_error("the cache file's functions are not a JSON object");
        py::dict restored;
        // An unusable max_functions raises here and so makes the load a miss.
        const long long limit = maxFunctionsLimit(settings.maxFunctions);
        for (auto [name, entry] : py::reinterpret_borrow<py::dict>(functions)) {
            // Only restored records count. With a limit of 2 and entries a, b, c, d where a fails,
            // b and c are restored and d stops the loop. A file with exactly as many good entries
            // as the limit loads without the warning.
            if (static_cast<long long>(py::len(restored)) >= limit) {
                // A cache stands for an inspection and is held to its limit.
                log::warning("Reached max_functions limit (" + std::to_string(limit) + ") for " + package);
                break;
            }
            try {
                restored[name] = py::cast(FunctionMetadata::fromDict(entry, module));
            } catch (py::error_already_set& err) {
                if (!err.matches(PyExc_Exception))
                    throw;
                log::warning("Failed to deserialize " + escapedText(name) + ": " + escapedText(err.value()));
            }
        }
        log::info("Loaded wrapper cache for " + package + " with " + std::to_string(py::len(restored)) + " functions");
        return restored;
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        log::warning("Failed to load cache for " + package + ": " + escapedText(err.value()));
    } catch (const std::exception& err) {
        log::warning("Failed to load cache for " + package + ": " + err.what());
    }
    return py::none();
}

// False covers both a file that was not there and a deletion that failed; only the second leaves
// an error in the log.
bool clearCache(const CacheSettings& settings)
{
    const std::string package = escapedText(settings.packageName);
    try {
        const QString path = toQPath(cachePath(settings));
        if (!QFile::exists(path))
            return false;
        if (!QFile::remove(path))
            throw std::runtime_error("could not delete " + path.toStdString());
        log::info("Cleared cache for " + package);
        return true;
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        log::error("Error clearing cache for " + package + ": " + escapedText(err.value()));
    } catch (const std::exception& err) {
        log::error("Error clearing cache for " + package + ": " + err.what());
    }
    return false;
}

} // namespace plexora::binder
