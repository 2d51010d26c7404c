/*
 * Keeps the function listing of one package and hands out node classes made from it. initialize
 * fills lazyWrappers from the cache file or, failing that, from the inspector, and getNodeClasses
 * runs it on first use. On the GUI thread the classes are built at once and the newest of each
 * node type is kept in placeholderClasses; other threads get bound methods to be called later.
 * resetListing empties this state, and forceRefresh also deletes the cache file before listing
 * again.
 */
#include "core/library_binder/library_binder.hpp"
#include "support/py_errors.hpp"

#include "core/library_binder/lazy_node_wrapper.hpp"

#include "support/gui_thread.hpp"
#include "support/log.hpp"
#include "support/py_convert.hpp"

#include <string>
#include <utility>

namespace py = pybind11;

namespace plexora::binder {
namespace {

void requireTextOrNone(py::handle value, const char* argName)
{
    if (!value.is_none() && !PyUnicode_Check(value.ptr()))
        raise(PyExc_TypeError, std::string(argName) + " must be str or None, not " + pyTypeName(value));
}

void requireListOrNone(py::handle value, const char* argName)
{
    if (!value.is_none() && !PyList_Check(value.ptr()))
        raise(PyExc_TypeError, std::string(argName) + " must be a list or None, not " + pyTypeName(value));
}

// Holds the binder's re-entrant lock for a scope; acquiring waits without the GIL.
class LockHold {
public:
    // If acquire raises, the object was never constructed and the destructor does not run, so a
    // lock that was not obtained is not released.
    explicit LockHold(const py::object& lock) : m_lock(lock) { m_lock.attr("acquire")(); }
    ~LockHold()
    {
        // An exception leaving a destructor would end the process, so a failed release is only
        // reported as unraisable.
        try {
            m_lock.attr("release")();
        } catch (py::error_already_set& err) {
            err.discard_as_unraisable(__func__);
        }
    }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

private:
    py::object m_lock;
};

py::object functionMetadataClass() { return py::type::of<FunctionMetadata>(); }

// A missing attribute is read as None, so two classes that both lack it agree on that point.
bool sameNodeType(py::handle a, py::handle b)
{
    return py::getattr(a, "__identifier__", py::none()).equal(py::getattr(b, "__identifier__", py::none()))
           && py::getattr(a, "__name__", py::none()).equal(py::getattr(b, "__name__", py::none()));
}

} // namespace

// All arguments are checked before the directory is created, so a refused call leaves nothing on
// disk.
LibraryBinder::LibraryBinder(py::handle packageName_, py::handle identifierBase_, py::handle includePatterns_,
                             py::handle excludePatterns_, py::handle maxFunctions_, py::handle cacheDir_)
{
    if (!PyUnicode_Check(packageName_.ptr()))
        raise(PyExc_TypeError, "package_name must be str, not " + pyTypeName(packageName_));
    requireTextOrNone(identifierBase_, "identifier_base");
    requireListOrNone(includePatterns_, "include_patterns");
    requireListOrNone(excludePatterns_, "exclude_patterns");
    // Called for its check alone; the result is not used here.
    maxFunctionsLimit(maxFunctions_);
    requireTextOrNone(cacheDir_, "cache_dir");

    packageName = py::reinterpret_borrow<py::str>(packageName_);
    // None and an empty base both take the default: package "scipy.signal" gives
    // "auto.scipy.signal".
    identifierBase = identifierBase_.is_none() || py::len(identifierBase_) == 0 ? py::str("auto.") + packageName
                                                                                : py::reinterpret_borrow<py::str>(identifierBase_);
    // Identifiers name node types and classes; text from a settings file must not be anything else.
    requireDottedIdentifier(identifierBase, "identifier_base");
    includePatterns = py::reinterpret_borrow<py::object>(includePatterns_);
    excludePatterns = py::reinterpret_borrow<py::object>(excludePatterns_);
    maxFunctions = py::int_(py::reinterpret_borrow<py::object>(maxFunctions_));
    const py::object osPath = py::module_::import("os").attr("path");
    cacheDir = cacheDir_.is_none() ? py::str(osPath.attr("join")(osPath.attr("expanduser")("~"), ".orvane", "plexora_cache"))
                                   : py::reinterpret_borrow<py::str>(cacheDir_);
    py::module_::import("os").attr("makedirs")(cacheDir, py::arg("exist_ok") = true);
    inspector = py::cast(PackageFunctionInspector(packageName, includePatterns, excludePatterns, maxFunctions));
    lock = py::module_::import("threading").attr("RLock")();
}

// Built anew from the current members on each call, so loading, saving and clearing work from the
// same description of the listing.
CacheSettings LibraryBinder::cacheSettings() const
{
    return CacheSettings{packageName, identifierBase, includePatterns, excludePatterns, maxFunctions, cacheDir};
}

// The returned list is empty whether or not work was done; the result is in lazyWrappers. A thread
// that waited for the lock finds initialized set and leaves at once.
py::list LibraryBinder::initialize()
{
    LockHold hold(lock);
    if (initialized)
        return py::list();
    py::object listing = loadCache(cacheSettings());
    if (listing.is_none()) {
        log::info("Cache miss for " + packageName.cast<std::string>() + ", inspecting package...");
        listing = inspector.attr("inspect_package")();
        // An empty listing is not written, so a later start inspects the package again instead of
        // restoring nothing.
        if (py::len(listing) > 0)
            saveCache(cacheSettings(), listing);
    } else {
        log::info("Using cached wrapper data for " + packageName.cast<std::string>());
    }
    for (auto [name, record] : py::reinterpret_borrow<py::dict>(listing))
        lazyWrappers[name] = py::cast(LazyNodeWrapper(py::reinterpret_borrow<py::object>(record), identifierBase));
    // Set last, so an exception during listing leaves it false and the next call tries again. An
    // empty listing counts as done.
    initialized = true;
    return py::list();
}

void LibraryBinder::keepPlaceholderClass(const py::object& nodeClass)
{
    // One class per function: a newer class of the same node type takes the older one's place.
    for (std::size_t i = 0; i < py::len(placeholderClasses); ++i) {
        // Replacing in place keeps the position and stops the list from growing when
        // getNodeClasses builds the same functions again.
        py::object kept = placeholderClasses[i];
        if (kept.is(nodeClass))
            return;
        if (sameNodeType(kept, nodeClass)) {
            placeholderClasses[i] = nodeClass;
            return;
        }
    }
    placeholderClasses.append(nodeClass);
}

py::list LibraryBinder::getNodeClasses()
{
    // The lock is re-entrant, which lets initialize take it again below without blocking itself.
    LockHold hold(lock);
    if (!initialized)
        initialize();
    const bool guiThread = onGuiThread();
    py::list result;
    // The copy keeps the loop valid if lazyWrappers changes while classes are being built.
    for (py::handle wrapper : py::list(lazyWrappers.attr("values")())) {
        if (!guiThread) {
            // The bound method keeps its wrapper alive, so it still works after resetListing has
            // cleared lazyWrappers. Errors in building surface where it is called.
            result.append(wrapper.attr("get_placeholder_class"));
            continue;
        }
        py::object nodeClass;
        try {
            nodeClass = wrapper.attr("get_placeholder_class")();
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
            // A function for which even the fallback failed is left out, so the result can be
            // shorter than the listing.
            continue;
        }
        if (nodeClass.is_none())
            continue;
        result.append(nodeClass);
        keepPlaceholderClass(nodeClass);
    }
    return result;
}

// Does not start a listing: before initialize has run, any name gives None, as an unknown one
// does.
py::object LibraryBinder::getFunctionMetadata(py::handle funcName) const
{
    if (!PyUnicode_Check(funcName.ptr()))
        raise(PyExc_TypeError, "func_name must be str, not " + pyTypeName(funcName));
    if (!lazyWrappers.contains(funcName))
        return py::none();
    return lazyWrappers[funcName].attr("metadata");
}

// Asks the inspector directly and touches neither the cache file nor lazyWrappers.
py::dict LibraryBinder::discoverFunctions() { return inspector.attr("inspect_package")(); }

// Makes no wrappers; a function "blur" appears as {"blur": {"metadata": record, "display_name":
// "blur"}}.
py::dict LibraryBinder::getLazyNodeDict()
{
    py::dict result;
    for (auto [name, record] : discoverFunctions()) {
        py::dict entry;
        entry["metadata"] = record;
        entry["display_name"] = record.attr("name");
        result[name] = entry;
    }
    return result;
}

// The class is built outside the listing and not added to placeholderClasses. Only errors derived
// from Exception become None; KeyboardInterrupt still passes through.
py::object LibraryBinder::createNodeClass(py::handle metadata) const
{
    try {
        const py::object recordClass = functionMetadataClass();
        py::object record = py::reinterpret_borrow<py::object>(metadata);
        // A mapping without "module_path" is taken to belong to this binder's package.
        if (!py::isinstance(metadata, recordClass))
            record = recordClass(metadata.attr("get")("name"), metadata.attr("get")("module_path", packageName),
                                 metadata.attr("get")("func_obj"));
        py::object nodeClass = LazyNodeWrapper(record, identifierBase).getPlaceholderClass();
        return PyType_Check(nodeClass.ptr()) ? nodeClass : py::object(py::none());
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
    }
    return py::none();
}

// The cache file is left alone, so an initialize after this alone may restore the listing from it.
void LibraryBinder::resetListing()
{
    LockHold hold(lock);
    lazyWrappers.clear();
    placeholderClasses.attr("clear")();
    initialized = false;
    // The next listing must see the package as it is now, not the one remembered from before.
    inspector.cast<PackageFunctionInspector&>().forgetListing();
}

void LibraryBinder::forceRefresh()
{
    // The order matters: with the file still there initialize could load the old listing, and
    // without the reset it would return at once because initialized is set.
    clearCache(cacheSettings());
    resetListing();
    initialize();
}

} // namespace plexora::binder
