/*
 * Walks the public members of a package and builds a FunctionMetadata record for each callable
 * whose name passes the include and exclude patterns. The constructor checks the settings and
 * prepares the patterns once; inspectPackage then imports the package and hands it to
 * extractFunctions, which passes classes on to scanStaticMethods. Both add to one dict and one
 * count, so the limit covers functions and static methods together. A non-empty result is kept and
 * returned again by later calls. A member that cannot be read costs its own record and not the
 * whole inspection.
 */
#include "core/library_binder/package_inspector.hpp"

#include "core/library_binder/signature_recovery.hpp"
#include "support/py_convert.hpp"
#include "support/py_log.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace py = pybind11;

namespace plexora::binder {
namespace {

bool isValidUnicode(py::handle text)
{
    if (PyUnicode_AsUTF8AndSize(text.ptr(), nullptr))
        return true;
    PyErr_Clear();
    return false;
}

py::list compilePatterns(py::handle patterns, const char* argName, const char* fallback)
{
    // A plain string is refused because iterating over it would make every character a pattern of
    // its own.
    if (!patterns.is_none() && !PyList_Check(patterns.ptr()))
        throw py::type_error(std::string(argName) + " must be a list or None, not " + pyTypeName(patterns));
    py::object compile = py::module_::import("re").attr("compile");
    py::list compiled;
    // None and an empty list mean the same: the fallback if there is one, otherwise no patterns.
    // So empty include patterns admit every name and empty exclude patterns reject none.
    if (patterns.is_none() || py::len(patterns) == 0) {
        if (fallback)
            compiled.append(compile(fallback));
        return compiled;
    }
    for (py::handle pattern : patterns) {
        if (PyUnicode_Check(pattern.ptr()) && !isValidUnicode(pattern))
            throw py::value_error(std::string(argName) + " holds a pattern that is not valid Unicode (a lone surrogate): "
                                  + py::repr(pattern).cast<std::string>());
        // re.compile raises for a malformed pattern, which makes the constructor fail. It also
        // accepts patterns that are already compiled, which is why the Unicode check above looks
        // only at str.
        compiled.append(compile(pattern));
    }
    return compiled;
}


py::module_ inspectModule() { return py::module_::import("inspect"); }

// The registry lookup, from the package's own registry module, else a top-level one.
py::object enumLookup()
{
    // The attribute is fetched inside the try block, so a registry module without
    // get_enum_annotation falls back just as a missing module does.
    try {
        return py::module_::import("orvane_ext_plexora.core.choice_registry").attr("get_enum_annotation");
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
    }
    return py::module_::import("choice_registry").attr("get_enum_annotation");
}

// Parameter names of a callable: from its signature, else from its documentation's call line.
py::list parameterNames(const py::object& record, py::handle name)
{
    py::list names;
    py::object signature = record.attr("signature");
    if (!signature.is_none()) {
        // Iterating over the parameters mapping gives the names in declaration order, with those
        // of *args and **kwargs among them but without their stars.
        for (py::handle parameter : signature.attr("parameters"))
            names.append(parameter);
        return names;
    }
    py::object docstring = record.attr("docstring");
    py::object tokens = parseSignatureFromDocstring(name, docstring.is_none() ? py::str("") : py::str(docstring));
    if (tokens.is_none())
        return names;
    py::object identifier = py::module_::import("re").attr("compile")("([A-Za-z_][A-Za-z0-9_]*)");
    // Tokens are reduced to bare names: "ksize = 3" gives ksize, "mask[" gives mask through the
    // leading identifier, and "*args" or a lone "*" is skipped. A token that neither holds "=" nor
    // starts with an identifier adds nothing.
    for (py::handle token : tokens) {
        if (token.attr("startswith")("*").cast<bool>())
            continue;
        if (token.attr("__contains__")("=").cast<bool>()) {
            names.append(token.attr("split")("=", 1)[py::int_(0)].attr("strip")());
            continue;
        }
        py::object match = identifier.attr("match")(token);
        if (!match.is_none())
            names.append(match.attr("group")(1));
    }
    return names;
}

} // namespace

// The inspector and loadCache both take their limit from here, so a setting means the same for a
// fresh inspection and for a cached one. Fractions are cut off towards zero: 10.9 gives 10. Zero
// and negative numbers are allowed and let no function through.
long long maxFunctionsLimit(py::handle maxFunctions)
{
    if (!py::isinstance(maxFunctions, py::module_::import("numbers").attr("Real")))
        throw py::type_error("max_functions must be a number, not " + pyTypeName(maxFunctions));
    const std::string shown = py::repr(maxFunctions).cast<std::string>();
    // Infinity and NaN are caught before the conversion to int, which would raise its own,
    // differing errors for them.
    if (PyFloat_Check(maxFunctions.ptr()) && !std::isfinite(PyFloat_AsDouble(maxFunctions.ptr())))
        throw py::value_error("max_functions must be a finite number, not " + shown);
    int overflow = 0;
    // On overflow the call returns -1 and sets the flag without raising, so the flag must be
    // tested before the result is used. It is non-zero in both directions, so 1e30 and -1e30 are
    // both refused.
    const long long limit = PyLong_AsLongLongAndOverflow(py::int_(py::reinterpret_borrow<py::object>(maxFunctions)).ptr(), &overflow);
    if (overflow != 0)
        throw py::value_error("max_functions is out of range: " + shown + " (the largest is "
                              + std::to_string(std::numeric_limits<long long>::max()) + ")");
    return limit;
}

PackageFunctionInspector::PackageFunctionInspector(py::handle packageName, py::handle includePatterns,
                                                   py::handle excludePatterns, py::handle maxFunctions)
{
    if (!PyUnicode_Check(packageName.ptr()))
        throw py::type_error("package_name must be str, not " + pyTypeName(packageName));
    if (!isValidUnicode(packageName))
        throw py::value_error("package_name is not valid Unicode (it holds a lone surrogate): "
                              + py::repr(packageName).cast<std::string>());
    // The limit and the package name are settled before the patterns, because addFilters names the
    // package in its warnings.
    m_maxFunctions = maxFunctionsLimit(maxFunctions);
    m_packageName = py::reinterpret_borrow<py::str>(packageName);
    // The compiled Python patterns and the filters built from them are separate: shouldInclude
    // consults only the filters, so the filters must be rebuilt whenever these lists change.
    m_include = compilePatterns(includePatterns, "include_patterns", ".*");
    m_exclude = compilePatterns(excludePatterns, "exclude_patterns", nullptr);
    // Held through a pointer so that shouldInclude, a const method, can still pass the filters on
    // as modifiable; anyFilterMatches notes in them what it has already reported.
    m_includeFilters = std::make_shared<std::vector<Filter>>();
    m_excludeFilters = std::make_shared<std::vector<Filter>>();
    addFilters(*m_includeFilters, m_include, "include_patterns");
    addFilters(*m_excludeFilters, m_exclude, "exclude_patterns");
}

void PackageFunctionInspector::addFilters(std::vector<Filter>& filters, const py::list& compiled, const char* setting)
{
    const bool exclude = std::string(setting) == "exclude_patterns";
    for (py::handle pattern : compiled) {
        // The source text is read back from the compiled pattern, as BoundedPattern parses that
        // text itself. It can refuse a pattern that re has accepted, hence the handler below.
        py::object text = pattern.attr("pattern");
        try {
            filters.push_back(Filter{BoundedPattern::fromPython(text), setting});
        } catch (const UnsupportedPattern& error) {
            // Kept, so that it counts the safe way: an include pattern includes nothing and an
            // exclude pattern excludes every function, never letting one through unchecked.
            filters.push_back(Filter{std::nullopt, setting});
            log::withArgs(log::Level::Warning,
                          exclude ? "Pattern %r in %s of %s cannot be matched as Python's re matches it (%s): "
                                    "it excludes every function until it is changed"
                                  : "Pattern %r in %s of %s cannot be matched as Python's re matches it (%s): "
                                    "it includes no function until it is changed",
                          {text, py::str(setting), m_packageName, py::str(error.what())});
        }
    }
}

// One matching filter is enough, and an empty list matches nothing. When a pattern cannot be
// decided, the answer is the one that keeps the function out: true for an exclude list, and for an
// include list a move to the next filter.
bool PackageFunctionInspector::anyFilterMatches(std::vector<Filter>& filters, const std::string& name) const
{
    for (Filter& filter : filters) {
        // An unusable pattern counts as a match for an exclude list and as none for an include list.
        const bool safeAnswer = std::string(filter.setting) == "exclude_patterns";
        if (!filter.pattern) {
            if (safeAnswer)
                return true;
            continue;
        }
        switch (filter.pattern->matchAtStart(name)) {
        case BoundedPattern::Result::Match:
            return true;
        case BoundedPattern::Result::NoMatch:
            break;
        case BoundedPattern::Result::LimitReached:
            // The flag limits the warning to one per filter, however many names run into the
            // limit.
            if (!filter.reported) {
                filter.reported = true;
                log::withArgs(log::Level::Warning,
                              safeAnswer ? "Pattern %r in %s of %s needs too much work to match some names: "
                                           "they are excluded"
                                         : "Pattern %r in %s of %s needs too much work to match some names: "
                                           "it does not include them",
                              {py::str(filter.pattern->pattern()), py::str(filter.setting), m_packageName});
            }
            if (safeAnswer)
                return true;
            // Another include pattern may still admit the name, so the loop goes on and does not
            // answer false here.
            break;
        }
    }
    return false;
}

py::dict PackageFunctionInspector::inspectPackage()
{
    // The stored dict itself is returned, so a caller's changes to it show in later calls. An
    // empty result does not count as stored: the next call imports and walks the package again.
    if (py::len(m_metadataCache) > 0)
        return m_metadataCache;
    py::object package;
    try {
        package = py::module_::import("importlib").attr("import_module")(m_packageName);
    } catch (py::error_already_set& err) {
        // Only a failed import gives an empty result. Other exceptions raised while the package's
        // code runs reach the caller.
        if (!err.matches(PyExc_ImportError))
            throw;
        log::withArgs(log::Level::Warning, "Failed to import package %s: %s", {m_packageName, err.value()});
        return py::dict();
    }
    m_metadataCache = extractFunctions(package);
    return m_metadataCache;
}

// Exclusion wins over inclusion. With include ".*" and exclude "ocl.*", ocl_setUseOpenCL is
// rejected by the first test and the include filters are not consulted, while resize passes both.
bool PackageFunctionInspector::shouldInclude(py::handle name) const
{
    if (!PyUnicode_Check(name.ptr()))
        throw py::type_error("name must be str, not " + pyTypeName(name));
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(name.ptr(), &size);
    if (!utf8) {
        PyErr_Clear();
        return false; // not valid Unicode: no callable has such a name
    }
    // The explicit size keeps a name with an embedded zero character whole.
    const std::string text(utf8, static_cast<std::size_t>(size));
    return !anyFilterMatches(*m_excludeFilters, text) && anyFilterMatches(*m_includeFilters, text);
}

// Asked before a member is looked at, with the number of records so far: at a limit of 2, counts 0
// and 1 go on and 2 stops. Every true answer logs a warning, so call it only where the loop then
// ends. The warning says that members were left unseen, not that one of them would have passed the
// patterns.
bool PackageFunctionInspector::limitReached(long long count) const
{
    if (count < m_maxFunctions)
        return false;
    log::withArgs(log::Level::Warning, "Reached max_functions limit (%d) for %s",
                  {py::int_(m_maxFunctions), m_packageName});
    return true;
}

// The module path is the inspected package, even for a function that was defined elsewhere and
// only imported there. For a static method the name is the dotted form, such as Tool.run.
py::object PackageFunctionInspector::buildRecord(py::handle name, py::handle callable) const
{
    py::module_ inspect = inspectModule();
    FunctionMetadata record;
    record.name = py::reinterpret_borrow<py::object>(name);
    record.modulePath = m_packageName;
    record.funcObj = py::reinterpret_borrow<py::object>(callable);
    record.docstring = inspect.attr("getdoc")(callable);
    try {
        record.signature = inspect.attr("signature")(callable);
    } catch (py::error_already_set& err) {
        // Many built-in functions carry no signature that inspect can read, and it answers with
        // one of these two errors. The record is still made, and parameterNames then turns to the
        // docstring.
        if (!err.matches(PyExc_ValueError) && !err.matches(PyExc_TypeError))
            throw;
    }
    record.isAsync = inspect.attr("iscoroutinefunction")(callable);
    return py::cast(std::move(record));
}

// An optional extra to a finished record: no ordinary error here costs the function its record.
void PackageFunctionInspector::attachEnumAnnotations(py::object& record, py::handle name) const
{
    try {
        py::object lookup = enumLookup();
        // Collected apart and attached only after the last parameter, so an error midway leaves
        // the record without annotations and not with half of them.
        py::dict found;
        for (py::handle parameter : parameterNames(record, name)) {
            py::object enumType = lookup(m_packageName, name, parameter);
            // The truth test can run Python code and fail with -1, which must be told apart from a
            // plain false. A false result means that the registry has no enum for this parameter.
            const int truth = PyObject_IsTrue(enumType.ptr());
            if (truth < 0)
                throw py::error_already_set();
            if (truth == 0)
                continue;
            found[parameter] = enumType;
            const py::str note = py::str("Found enum annotation for {}.{}: {}").format(name, parameter,
                                                                                        enumType.attr("__name__"));
            log::withArgs(log::Level::Debug, "%s", {note});
        }
        if (py::len(found) > 0)
            record.attr("annotations") = found;
    } catch (py::error_already_set& err) {
        // Having no registry module is an ordinary state and passes without a log line. The test
        // comes before the one for Exception, which would match ImportError too.
        if (err.matches(PyExc_ImportError))
            return;
        if (!err.matches(PyExc_Exception))
            throw;
        log::withArgs(log::Level::Debug, "%s",
                      {py::str("Could not extract enum annotations for {}: {}").format(name, err.value())});
    }
}

// Adds to the caller's dict and count, so what was found before an error in the class stays in the
// result.
void PackageFunctionInspector::scanStaticMethods(py::dict& found, long long& count, py::handle className,
                                                 py::handle cls) const
{
    py::module_ inspect = inspectModule();
    py::object staticMethod = py::module_::import("builtins").attr("staticmethod");
    try {
        for (py::handle member : inspect.attr("getmembers")(cls)) {
            if (limitReached(count))
                return;
            py::object methodName = member[py::int_(0)];
            if (methodName.attr("startswith")("_").cast<bool>())
                continue;
            py::object raw;
            // getmembers gives the value after attribute lookup, where a static method looks like
            // a plain function. getattr_static returns the raw staticmethod object, which the type
            // check below relies on. Names it cannot find are passed over.
            try {
                raw = inspect.attr("getattr_static")(cls, methodName);
            } catch (py::error_already_set& err) {
                if (!err.matches(PyExc_AttributeError))
                    throw;
                continue;
            }
            if (!py::isinstance(raw, staticMethod))
                continue;
            // The patterns see the dotted name from its start: for Tool.run, "Tool.*" matches and
            // "run" does not.
            py::str fullName = py::str(className) + py::str(".") + py::str(methodName);
            if (!shouldInclude(fullName))
                continue;
            py::object callable = cls.attr(methodName);
            try {
                found[fullName] = buildRecord(fullName, callable);
                // Counted only once the record is stored, so failed records use up none of the
                // limit.
                ++count;
            } catch (py::error_already_set& err) {
                if (!err.matches(PyExc_Exception))
                    throw;
                log::withArgs(log::Level::Warning, "Could not extract metadata for static method %s: %s",
                              {fullName, err.value()});
            }
        }
    } catch (py::error_already_set& err) {
        // An error outside buildRecord, such as one from getmembers or from fetching the method,
        // ends the scan of this class alone.
        if (!err.matches(PyExc_Exception))
            throw;
        log::withArgs(log::Level::Debug, "Could not inspect class %s for static methods: %s", {className, err.value()});
    }
}

py::dict PackageFunctionInspector::extractFunctions(py::handle package)
{
    py::module_ inspect = inspectModule();
    py::object builtins = py::module_::import("builtins");
    py::dict found;
    long long count = 0;
    // getmembers sorts by name, so a limit keeps the first names in that order. Capitals sort
    // before small letters: Zed is reached before add.
    for (py::handle member : inspect.attr("getmembers")(package)) {
        if (limitReached(count))
            break;
        py::object name = member[py::int_(0)];
        py::object value = member[py::int_(1)];
        if (name.attr("startswith")("_").cast<bool>())
            continue;
        // Must come before the test for callables, since classes are callable too and would be
        // recorded as functions.
        if (inspect.attr("isclass")(value).cast<bool>()) {
            scanStaticMethods(found, count, name, value);
            continue;
        }
        // The last test admits callable objects that are no routines, such as numpy's ufuncs.
        const bool routine = inspect.attr("isfunction")(value).cast<bool>() || inspect.attr("isbuiltin")(value).cast<bool>()
                             || inspect.attr("isroutine")(value).cast<bool>() || builtins.attr("callable")(value).cast<bool>();
        if (!routine)
            continue;
        try {
            // The member is read a second time and must be the same object. One that is made anew
            // at each access, or that can no longer be read, is skipped.
            if (!builtins.attr("getattr")(package, name, py::none()).is(value))
                continue;
        } catch (py::error_already_set&) {
            continue;
        }
        if (!shouldInclude(name))
            continue;
        try {
            py::object record = buildRecord(name, value);
            // Only members of the package itself come this way; static methods get no registry
            // lookup. Annotations that are already present are left alone.
            if (record.attr("annotations").is_none())
                attachEnumAnnotations(record, name);
            found[name] = record;
            ++count;
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
            log::withArgs(log::Level::Warning, "Could not extract metadata for %s: %s", {name, err.value()});
        }
    }
    // Calling this directly does not fill the stored result; only inspectPackage does that.
    return found;
}

void registerPackageFunctionInspector(py::module_& module)
{
    // The properties have no setters, because the filters and the limit are derived from the
    // settings once, in the constructor. Different settings need a new inspector.
    py::class_<PackageFunctionInspector>(module, "PackageFunctionInspector")
        .def(py::init<py::handle, py::handle, py::handle, py::handle>(), py::arg("package_name"),
             py::arg("include_patterns") = py::none(), py::arg("exclude_patterns") = py::none(),
             py::arg("max_functions") = 1000)
        .def_property_readonly("package_name", &PackageFunctionInspector::packageName)
        .def_property_readonly("include_patterns", &PackageFunctionInspector::includePatterns)
        .def_property_readonly("exclude_patterns", &PackageFunctionInspector::excludePatterns)
        .def_property_readonly("max_functions", &PackageFunctionInspector::maxFunctions)
        .def_property_readonly("_metadata_cache", &PackageFunctionInspector::metadataCache)
        .def("inspect_package", &PackageFunctionInspector::inspectPackage)
        .def("_extract_functions", &PackageFunctionInspector::extractFunctions, py::arg("package"))
        .def("_should_include", &PackageFunctionInspector::shouldInclude, py::arg("name"));
}

} // namespace plexora::binder
