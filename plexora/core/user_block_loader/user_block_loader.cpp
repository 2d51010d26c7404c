/*
 * Turns a folder of Python files into node classes in two stages. Discovery lists the files, runs
 * them as modules and collects records of their public functions and static methods. Building then
 * makes a class from a record, with a body that forwards to the recorded callable, and tries a
 * catch-all class when that fails. Keeping the stages apart lets a scan off the GUI thread return
 * factories that build later. The loader holds two strings that its methods do not change, so
 * everything else travels as return values.
 */
#include "core/user_block_loader/user_block_loader.hpp"

#include "core/library_binder/node_class.hpp"
#include "core/user_block_loader/node_class_writer.hpp"
#include "core/user_block_loader/python_tools.hpp"
#include "support/py_convert.hpp"
#include "support/py_log.hpp"

namespace py = pybind11;

namespace plexora::userblocks {
namespace {

constexpr const char* kModuleName = "orvane_ext_plexora.core.user_block_loader";

// A node class's `function_body`: forwards each call to the record's callable and shows its name,
// module and documentation (none when `docstring` is not text).
py::object forwardingBody(const py::object& callable, py::handle name, py::handle moduleName, py::handle docstring,
                          py::object signature, std::vector<ForwardedParameter> forwards)
{
    const CallableFace face{pyStr(name), pyStr(moduleName),
                            PyUnicode_Check(docstring.ptr()) ? docstring.cast<std::string>() : std::string(),
                            std::move(signature), py::none()};
    // The lambda holds its own reference to the callable, so the function stays alive after the
    // record it came from is gone.
    return makeForwardingCallable(face, std::move(forwards), [callable]() { return callable; });
}

// One test covers both private names and double-underscore names such as __init__.py or __doc__.
bool startsWithUnderscore(py::handle name) { return py::str(name).attr("startswith")("_").cast<bool>(); }

// Gives the file name without its folder and last suffix: /nodes/blur.py gives blur. The result
// names the loaded module and is also the module_name of the file's records.
py::object stemOf(py::handle path)
{
    const py::module_ osPath = py::module_::import("os.path");
    return osPath.attr("splitext")(osPath.attr("basename")(path))[py::int_(0)];
}

} // namespace

UserBlockLoader::UserBlockLoader(py::handle customNodesDir, py::handle identifierBase)
{
    // Both checks must come before the borrows below, because reinterpret_borrow treats the handle
    // as a str without looking at its type.
    requireType(PyUnicode_Check(customNodesDir.ptr()), "custom_nodes_dir", "str", customNodesDir);
    requireType(PyUnicode_Check(identifierBase.ptr()), "identifier_base", "str", identifierBase);
    m_customNodesDir = py::reinterpret_borrow<py::str>(customNodesDir);
    m_identifierBase = py::reinterpret_borrow<py::str>(identifierBase);
}

py::list UserBlockLoader::discoverModules() const
{
    const py::module_ os = py::module_::import("os");
    py::list paths;
    // os.listdir raises for a missing folder, so that case is answered here with a warning and an
    // empty list.
    if (!os.attr("path").attr("exists")(m_customNodesDir).cast<bool>()) {
        log::withArgs(log::Level::Warning, "Custom nodes directory not found: %s", {m_customNodesDir});
        return paths;
    }
    // listdir gives bare names in no guaranteed order and does not enter subfolders, so each kept
    // name is joined to the folder again.
    for (py::handle entry : os.attr("listdir")(m_customNodesDir)) {
        const py::str name = py::str(entry);
        // The suffix test is case-sensitive: blur.py is kept, while blur.PY and _blur.py are left
        // out.
        if (name.attr("endswith")(".py").cast<bool>() && !startsWithUnderscore(name))
            paths.append(os.attr("path").attr("join")(m_customNodesDir, name));
    }
    return paths;
}

py::object UserBlockLoader::loadModule(py::handle modulePath) const
{
    try {
        const py::str moduleName = py::str(kCustomNodesPackage) + py::str(".") + py::str(stemOf(modulePath));
        const py::module_ importlib = py::module_::import("importlib");
        const py::module_ util = py::module_::import("importlib.util");
        // Import finders cache directory listings. Dropping them lets imports made by the user's
        // file find modules added since the last scan.
        importlib.attr("invalidate_caches")();
        const py::object spec = util.attr("spec_from_file_location")(moduleName, modulePath);
        // There is no spec when the file's suffix fits no known loader. That case returns None
        // without a log entry.
        if (spec.is_none() || spec.attr("loader").is_none())
            return py::none();
        py::object module = util.attr("module_from_spec")(spec);
        // Entered before execution because code that runs during loading, dataclasses for
        // instance, may look its module up by name. An entry from an earlier load under the same
        // name is replaced, so a second call runs the file anew.
        py::module_::import("sys").attr("modules")[moduleName] = module;
        spec.attr("loader").attr("exec_module")(module);
        return module;
    } catch (py::error_already_set& err) {
        // Ordinary errors, SyntaxError included, derive from Exception and are logged. SystemExit
        // and KeyboardInterrupt do not, so they pass on to the caller.
        if (!err.matches(PyExc_Exception))
            throw;
        log::withArgs(log::Level::Error, "Error loading module %s: %s", {modulePath, err.value()});
        printTraceback(err);
    }
    return py::none();
}

py::list UserBlockLoader::extractModuleFunctions(py::handle module, py::handle moduleName) const
{
    const py::module_ inspect = py::module_::import("inspect");
    // Functions the file imports from elsewhere carry another module's name.
    const py::object ownModule = module.attr("__name__");
    py::list records;
    // getmembers sorts by name, so records come in alphabetical order, not in the order of the
    // file. isfunction accepts functions written in Python and leaves out builtins and classes.
    for (py::handle member : inspect.attr("getmembers")(module, inspect.attr("isfunction"))) {
        const py::object name = member[py::int_(0)];
        const py::object function = member[py::int_(1)];
        // The underscore test looks at the attribute name, not at the function's __name__, so two
        // public names bound to one function give two records.
        if (startsWithUnderscore(name) || !py::getattr(function, "__module__", py::none()).equal(ownModule))
            continue;
        try {
            // The class name None later makes buildNodeClass end the identifier in the module
            // name.
            records.append(functionRecord(name, name, function, py::none(), moduleName, false));
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
            log::withArgs(log::Level::Error, "Error inspecting function %s: %s", {name, err.value()});
        }
    }
    return records;
}

py::list UserBlockLoader::extractFunctionsFromClass(py::handle cls, py::handle moduleName) const
{
    const py::module_ inspect = py::module_::import("inspect");
    const py::object staticMethod = py::module_::import("builtins").attr("staticmethod");
    // The class's own __dict__ holds no inherited names, so a static method taken over from a base
    // class gives no second record under the subclass.
    const py::object ownNamespace = cls.attr("__dict__");
    const py::str className = cls.attr("__name__");
    py::list records;
    for (py::handle member : inspect.attr("getmembers")(cls)) {
        const py::object name = member[py::int_(0)];
        const py::object function = member[py::int_(1)];
        if (startsWithUnderscore(name))
            continue;
        py::object raw;
        try {
            // Normal attribute access unwraps a static method into its plain function. Only the
            // raw attribute shows whether it was declared static.
            raw = inspect.attr("getattr_static")(cls, name);
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_AttributeError))
                throw;
            // A metaclass can list or answer for names that a static lookup does not find. Such a
            // name is passed over without a log entry.
            continue;
        }
        // The last condition leaves out a static method that wraps a C function, such as
        // staticmethod(math.sqrt).
        if (!py::isinstance(raw, staticMethod) || !ownNamespace.contains(name)
            || inspect.attr("isbuiltin")(function).cast<bool>())
            continue;
        try {
            // A method blur of class Filters is displayed as Filters.blur, while the record's name
            // stays blur.
            const py::str displayName = className + py::str(".") + py::str(name);
            records.append(functionRecord(name, displayName, function, className, moduleName, true));
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
            log::withArgs(log::Level::Error, "Error inspecting %s.%s: %s", {className, name, err.value()});
        }
    }
    return records;
}

py::list UserBlockLoader::discoverAllFunctions() const
{
    const py::module_ inspect = py::module_::import("inspect");
    py::list all;
    for (py::handle path : discoverModules()) {
        const py::object module = loadModule(path);
        // A file that could not be loaded contributes nothing, and the scan goes on with the next
        // path.
        if (module.is_none())
            continue;
        const py::object moduleName = stemOf(path);
        py::list records = extractModuleFunctions(module, moduleName);
        for (py::handle member : inspect.attr("getmembers")(module, inspect.attr("isclass"))) {
            const py::object cls = member[py::int_(1)];
            // Classes the file imports carry another module's name, so their static methods are
            // not recorded here.
            if (!py::getattr(cls, "__module__", py::none()).equal(module.attr("__name__")))
                continue;
            for (py::handle record : extractFunctionsFromClass(cls, moduleName))
                records.append(record);
        }
        for (py::handle record : records) {
            // The handle refers to the dict itself, so this changes the record held by the list.
            // Being added last, the key also comes last in the record.
            record[py::str("source_path")] = path;
            all.append(record);
        }
    }
    return all;
}

py::object UserBlockLoader::buildNodeClass(py::handle funcInfo) const
{
    const py::object name = funcInfo[py::str("name")];
    const py::object displayName = funcInfo[py::str("display_name")];
    const py::object callable = funcInfo[py::str("callable")];
    const py::object signature = funcInfo[py::str("signature")];
    const py::object className = funcInfo[py::str("class_name")];
    const py::object moduleName = funcInfo[py::str("module_name")];
    const py::object docstring = funcInfo[py::str("docstring")];

    // A class name of None turns into the text "None": the function blur in tools.py becomes
    // CustomNode_tools_None_blur, and Filters.blur in the same file becomes
    // CustomNode_tools_Filters_blur.
    const py::str nodeClassName = py::str("CustomNode_") + py::str(moduleName) + py::str("_") + py::str(className)
                                  + py::str("_") + py::str(name);
    const bool hasClass = !className.is_none() && pyTruthy(className);
    // With the base custom.nodes, Filters.blur gets custom.nodes.Filters, and the plain function
    // blur in tools.py gets custom.nodes.tools.
    const py::str identifier = m_identifierBase + py::str(".") + py::str(hasClass ? className : moduleName);
    requireClassName(nodeClassName);
    // Needed before the info text, which takes paramDef, and before the spec, which takes the
    // signature. The forwards are moved into the body there, so they must not be read from
    // parameters afterwards.
    GeneratedParameters parameters = generateParameters(signature);
    const py::str info = formatFunctionInfo(funcInfo, parameters.paramDef);
    // functionRecord stores an empty string for an undocumented callable; the spec gets None in
    // that case.
    const bool documented = !docstring.is_none() && pyTruthy(docstring);

    binder::NodeClassSpec spec{nodeClassName,
                               identifier,
                               py::str(displayName),
                               info,
                               forwardingBody(callable, name, moduleName, docstring, parameters.signature,
                                              std::move(parameters.forwards)),
                               documented ? docstring : py::object(py::none())};
    spec.module = py::str(kModuleName);
    py::object nodeClass = binder::makeNodeClass(spec);
    attachSourcePath(nodeClass, funcInfo);
    return nodeClass;
}

py::object UserBlockLoader::createNodeClassFromFunction(py::handle funcInfo) const
{
    try {
        // A failing step, such as a lookup of a missing record key or the class name check, ends
        // in the handler below and then in the fallback.
        return buildNodeClass(funcInfo);
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        // This lookup runs inside the handler, so a record without display_name raises from here
        // and does not reach the fallback.
        log::withArgs(log::Level::Warning, "Warning: failed to create node class for "
                                               + pyStr(funcInfo[py::str("display_name")]) + ": " + errorText(err));
        printTraceback(err);
    }
    return createFallbackNode(funcInfo);
}

py::object UserBlockLoader::createFallbackNode(py::handle funcInfo) const
{
    try {
        const py::object displayName = funcInfo[py::str("display_name")];
        const py::object callable = funcInfo[py::str("callable")];
        const py::object className = funcInfo[py::str("class_name")];
        const py::object moduleName = funcInfo[py::str("module_name")];
        const py::object name = funcInfo[py::str("name")];
        // The suffix keeps this name apart from the one buildNodeClass uses for the same record.
        const py::str nodeClassName = py::str("CustomNode_") + py::str(moduleName) + py::str("_") + py::str(className)
                                      + py::str("_") + py::str(name) + py::str("_Fallback");
        // Unlike in buildNodeClass, module and class name both go in: the function blur in
        // tools.py gets custom.nodes.tools.None.
        const py::str identifier = m_identifierBase + py::str(".") + py::str(moduleName) + py::str(".") + py::str(className);
        requireClassName(nodeClassName);

        // Catch-all parameters replace the recorded signature, so one that generateParameters
        // could not handle does not fail a second time.
        binder::NodeClassSpec spec{nodeClassName, identifier, py::str(displayName), formatFallbackInfo(funcInfo),
                                   forwardingBody(callable, name, moduleName, py::none(), catchAllSignature(),
                                                  catchAllParameters()),
                                   py::none()};
        spec.module = py::str(kModuleName);
        py::object nodeClass = binder::makeNodeClass(spec);
        attachSourcePath(nodeClass, funcInfo);
        return nodeClass;
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        log::withArgs(log::Level::Error, "Error creating fallback node for " + pyStr(funcInfo[py::str("display_name")])
                                             + ": " + errorText(err));
    }
    return py::none();
}

py::object UserBlockLoader::makeFactory(py::handle funcInfo) const
{
    // The factory owns a copy of the loader and a counted reference to the record, so it works
    // after the loader and the list are gone. The record itself is shared: a change to the dict
    // before the call shows in the class.
    const UserBlockLoader loader = *this;
    const py::object record = py::reinterpret_borrow<py::object>(funcInfo);
    return py::cpp_function([loader, record]() { return loader.createNodeClassFromFunction(record); });
}

py::list UserBlockLoader::getAllNodeClasses() const
{
    // The user's files run here, on the calling thread, in both cases. Off the GUI thread only the
    // building of classes is put off.
    const py::list records = discoverAllFunctions();
    const bool guiThread = onGuiThread();
    py::list result;
    for (py::handle record : records) {
        try {
            if (guiThread) {
                py::object nodeClass = createNodeClassFromFunction(record);
                // None means that both the class and its fallback failed, which has already been
                // logged. A factory can return None for the same reason when it is called.
                if (!nodeClass.is_none())
                    result.append(nodeClass);
            } else {
                result.append(makeFactory(record));
            }
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
            // The record may have failed for want of display_name, so the label is read with get:
            // first display_name, then name, then None.
            const py::object label = record.attr("get")("display_name", record.attr("get")("name"));
            log::withArgs(log::Level::Error, "Error creating node for %s: %s", {label, err.value()});
            printTraceback(err);
        }
    }
    return result;
}

py::object customNodesLoader(py::str customNodesDir)
{
    // Nothing is scanned until the callable runs, and each call scans again, so files added in
    // between are found.
    return py::cpp_function(
        [customNodesDir]() { return UserBlockLoader(customNodesDir, py::str("custom.nodes")).getAllNodeClasses(); },
        py::name("Custom Nodes"));
}

} // namespace plexora::userblocks
