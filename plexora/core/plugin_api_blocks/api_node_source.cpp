/*
 * Turns the API functions of installed extension packages into node classes, or into factories
 * when called off the GUI thread. For a package, the source text of its API file is parsed, the
 * definitions get lazy callables, and these become function records that the user block loader
 * wraps. Ordinary Python errors are contained at the level where they occur, so a bad function or
 * package is left out while the rest go on. Errors outside Exception, such as KeyboardInterrupt,
 * pass through.
 */
#include "core/plugin_api_blocks/api_node_source.hpp"

#include "core/plugin_api_blocks/api_stub.hpp"
#include "core/plugin_api_blocks/extension_discovery.hpp"
#include "core/user_block_loader/python_tools.hpp"
#include "core/user_block_loader/user_block_loader.hpp"
#include "support/gui_thread.hpp"
#include "support/py_convert.hpp"
#include "support/py_log.hpp"

namespace py = pybind11;
using plexora::userblocks::requireType;

namespace plexora::pluginapi {
namespace {

bool isTextOrNone(py::handle value) { return value.is_none() || PyUnicode_Check(value.ptr()); }

// Gives None for a missing key or a non-dict, so that building a log message inside an error
// handler does not raise over a malformed record.
py::object lenient(py::handle mapping, const char* key)
{
    return PyDict_Check(mapping.ptr()) ? mapping.attr("get")(key) : py::object(py::none());
}

} // namespace

// Unlike lenient, indexing is strict here: a record without short_name or import_name raises
// KeyError, although None is accepted as the value of either.
py::dict funcInfo(py::handle record, py::handle name, py::handle callable, py::handle sourcePath)
{
    requireType(PyDict_Check(record.ptr()), "record", "dict", record);
    requireType(PyUnicode_Check(name.ptr()), "name", "str", name);
    requireType(isTextOrNone(sourcePath), "source_path", "str or None", sourcePath);
    const py::object className = record[py::str("short_name")];
    const py::object moduleName = record[py::str("import_name")];
    requireType(isTextOrNone(className), "class_name", "str or None", className);
    requireType(isTextOrNone(moduleName), "module_name", "str or None", moduleName);
    py::dict info = userblocks::functionRecord(name, name, callable, className, moduleName, false);
    info["source_path"] = sourcePath;
    return info;
}

py::list collectExtensionApiFunctions(py::handle record)
{
    requireType(PyDict_Check(record.ptr()), "record", "dict", record);
    const py::object importName = record[py::str("import_name")];
    py::list definitions;
    py::object chosenPath = py::none();
    // The first file that yields definitions wins and later ones are not read: if the second of
    // three holds functions, the third is ignored. A read or parse error leaves the function, and
    // the caller then skips the package.
    for (py::handle path : apiSourceFiles(importName)) {
        definitions = parseApiFunctionDefs(readText(path));
        if (py::len(definitions) > 0) {
            chosenPath = py::str(path);
            break;
        }
    }
    py::list records;
    if (chosenPath.is_none())
        return records;
    py::set taken;
    for (py::handle definition : definitions) {
        const py::object name = definition.attr("name");
        if (taken.contains(name))
            continue;
        py::object callable;
        try {
            callable = makeLazyApiCallable(importName, name, definition);
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
            log::withTraceback(log::Level::Debug, err, "Could not build lazy wrapper for %s.%s", {importName, name},
                               kLoggerName);
            continue;
        }
        try {
            records.append(funcInfo(record, name, callable, chosenPath));
            // Marked only after the record is stored, so a later definition of the same name gets
            // its chance if this one fails. With f, g, f, the second f is used only when the first
            // could not be built.
            taken.add(name);
        } catch (py::error_already_set& err) {
            // Only these two errors drop a single definition. A KeyError from an incomplete record
            // is rethrown, which ends the collection for the whole package.
            if (!err.matches(PyExc_TypeError) && !err.matches(PyExc_ValueError))
                throw;
        }
    }
    return records;
}

py::list wrapPluginApiBlocks()
{
    const userblocks::UserBlockLoader loader(py::str(""), py::str("ext"));
    // Asked once, as the loop stays on this thread; the result therefore holds either classes or
    // factories, not a mixture.
    const bool guiThread = onGuiThread();
    py::list result;
    for (py::handle record : iterInstalledOrvaneExtPackages()) {
        py::list records;
        try {
            records = collectExtensionApiFunctions(record);
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
            log::withTraceback(log::Level::Debug, err, "Failed to collect API methods from %s",
                               {lenient(record, "import_name")}, kLoggerName);
            continue;
        }
        if (py::len(records) == 0)
            continue;
        // The distribution name is only a label for the log; when it is absent or empty the import
        // name stands in.
        py::object source = lenient(record, "dist_name");
        if (source.is_none() || !pyTruthy(source))
            source = lenient(record, "import_name");
        log::withArgs(log::Level::Info, "Plexora: wrapping %d API method(s) from %s",
                      {py::int_(py::len(records)), source}, kLoggerName);
        for (py::handle info : records) {
            try {
                // Off the GUI thread no node class is created here; the loader's factory is
                // appended in its place.
                if (!guiThread) {
                    result.append(loader.makeFactory(info));
                    continue;
                }
                py::object nodeClass = loader.createNodeClassFromFunction(info);
                if (pyTruthy(nodeClass))
                    result.append(nodeClass);
            } catch (py::error_already_set& err) {
                if (!err.matches(PyExc_Exception))
                    throw;
                log::withTraceback(log::Level::Debug, err, "Could not wrap API method %s.%s",
                                   {lenient(record, "import_name"), lenient(info, "name")}, kLoggerName);
            }
        }
    }
    return result;
}

py::object extensionApiLoader()
{
    // Nothing is scanned until the returned callable is invoked, and each invocation scans the
    // packages again. The text becomes its Python __name__.
    return py::cpp_function([]() { return wrapPluginApiBlocks(); }, py::name("Extension APIs"));
}

} // namespace plexora::pluginapi
