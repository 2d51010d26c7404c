/*
 * Turns an extension's API source text into function definitions, parameter texts and lazy
 * callables, working on the syntax tree alone until a callable is invoked. parseApiFunctionDefs
 * picks the definitions, and a definition node then goes to astParamStrings for text or to
 * makeLazyApiCallable for a callable. Both build on stubParameters, which flattens the node into
 * one ordered parameter list. renderDefault decides what becomes of a default and marks the ones
 * it could not keep; that mark travels on to the forwarding layer. resolveApiFunction is the one
 * step here that imports extension code.
 */
#include "core/plugin_api_blocks/api_stub.hpp"

#include "core/plugin_api_blocks/extension_discovery.hpp"
#include "core/plugin_api_blocks/literal_default.hpp"
#include "core/user_block_loader/python_tools.hpp"
#include "support/signed_callable.hpp"

#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;
using plexora::userblocks::requireType;

namespace plexora::pluginapi {
namespace {

// One parameter of a stub definition as both texts and the callable need it.
struct StubParameter {
    // Positional covers positional-only and ordinary parameters alike, so the split at "/" is gone
    // from here on.
    enum class Kind { Positional, VarPositional, KeywordOnly, VarKeyword };
    py::str name;
    Kind kind;
    bool hasDefault = false;
    py::str defaultText = py::str();
    py::object value = py::none();  ///< what the default text stands for
    bool unrendered = false;        ///< shown as "None" though the stub wrote something else
};

// A default as its text and the value that text stands for; "None" and None, not accepted, where
// it cannot be unparsed or is not an accepted literal.
struct RenderedDefault {
    py::str text;
    py::object value;
    bool accepted;
};

// Unparsing comes first and literalDefault second, and the text is kept only when both succeed.
// "-1" gives the text "-1" and the value -1; "Mode.FAST" unparses well but is no literal, so it
// gives "None", None and accepted = false.
RenderedDefault renderDefault(py::handle node)
{
    py::str text;
    try {
        text = py::module_::import("ast").attr("unparse")(node);
    } catch (py::error_already_set& err) {
        // KeyboardInterrupt and SystemExit do not derive from Exception, so they pass through
        // instead of turning into a "None" default.
        if (!err.matches(PyExc_Exception))
            throw;
        return {py::str("None"), py::none(), false};
    }
    if (auto value = literalDefault(node))
        return {text, *value, true};
    return {py::str("None"), py::none(), false};
}

StubParameter withDefault(py::str name, StubParameter::Kind kind, py::handle node)
{
    StubParameter parameter{std::move(name), kind};
    // None here means that the parameter has no default. A default written as "=None" arrives as a
    // syntax tree node, passes this test and is recorded with hasDefault set and unrendered clear.
    if (node.is_none())
        return parameter;
    RenderedDefault rendered = renderDefault(node);
    parameter.hasDefault = true;
    parameter.defaultText = rendered.text;
    parameter.value = rendered.value;
    parameter.unrendered = !rendered.accepted;
    return parameter;
}

// The result follows the order the language demands: positional, "*args", keyword-only,
// "**kwargs". Both the joined texts and inspect.Signature depend on it.
std::vector<StubParameter> stubParameters(py::handle fnNode)
{
    using Kind = StubParameter::Kind;
    const py::object arguments = fnNode.attr("args");
    py::list positional(arguments.attr("posonlyargs"));
    for (py::handle arg : arguments.attr("args"))
        positional.append(arg);
    const py::list defaults(arguments.attr("defaults"));
    // The syntax tree stores positional defaults without gaps, aligned to the last parameters. For
    // "a, b=2, c=3" there are three names and two defaults, so this is 1: index 0 has no default,
    // index 1 takes defaults[0] and index 2 takes defaults[1].
    const py::ssize_t withoutDefault = static_cast<py::ssize_t>(py::len(positional)) - static_cast<py::ssize_t>(py::len(defaults));

    std::vector<StubParameter> parameters;
    for (py::ssize_t i = 0; i < static_cast<py::ssize_t>(py::len(positional)); ++i) {
        const py::str name = positional[static_cast<size_t>(i)].attr("arg");
        // Skipping happens by name at any position, but i still counts the skipped entry, so the
        // defaults of later parameters stay aligned.
        if (name.equal(py::str("self")) || name.equal(py::str("cls")))
            continue;
        const py::object node = i >= withoutDefault ? py::object(defaults[static_cast<size_t>(i - withoutDefault)])
                                                    : py::object(py::none());
        parameters.push_back(withDefault(name, Kind::Positional, node));
    }
    const py::object varPositional = arguments.attr("vararg");
    if (!varPositional.is_none())
        parameters.push_back({varPositional.attr("arg"), Kind::VarPositional});
    // Unlike the positional defaults, this list runs parallel to kwonlyargs and holds None where a
    // parameter is required. The index check below treats a list that is too short as "no
    // default".
    const py::list keywordDefaults(arguments.attr("kw_defaults"));
    size_t index = 0;
    for (py::handle arg : arguments.attr("kwonlyargs")) {
        const py::object node = index < keywordDefaults.size() ? py::object(keywordDefaults[index]) : py::object(py::none());
        parameters.push_back(withDefault(arg.attr("arg"), Kind::KeywordOnly, node));
        ++index;
    }
    const py::object varKeyword = arguments.attr("kwarg");
    if (!varKeyword.is_none())
        parameters.push_back({varKeyword.attr("arg"), Kind::VarKeyword});
    return parameters;
}

// The API module's function, imported at call time.
py::object resolveApiFunction(const std::string& importName, const std::string& funcName)
{
    const py::module_ importlib = py::module_::import("importlib");
    py::object module;
    try {
        module = importlib.attr("import_module")(importName + ".api");
    } catch (py::error_already_set& first) {
        // Any ordinary error leads to the second spelling, including one raised by the module's
        // own code while it is being imported, not just a missing module.
        if (!first.matches(PyExc_Exception))
            throw;
        try {
            module = importlib.attr("import_module")(importName + ".API");
        } catch (py::error_already_set& second) {
            // The first error was already taken out of the interpreter when it was caught, so
            // Python would not chain it by itself. Linking it by hand keeps the reason ".api"
            // failed visible in the traceback of the ".API" failure.
            if (second.matches(PyExc_Exception))
                second.value().attr("__context__") = first.value();
            throw;
        }
    }
    // A function that the stub declares but the module lacks shows up here, at call time, as
    // AttributeError.
    return module.attr(funcName.c_str());
}

} // namespace

py::list parseApiFunctionDefs(py::handle source)
{
    requireType(PyUnicode_Check(source.ptr()), "source", "str", source);
    const py::module_ ast = py::module_::import("ast");
    py::object tree;
    try {
        tree = ast.attr("parse")(source);
    } catch (py::error_already_set& err) {
        // Only a syntax error counts as "no functions"; other errors from the parser reach the
        // caller.
        if (!err.matches(PyExc_SyntaxError))
            throw;
        return py::list();
    }
    const py::frozenset skipped = skipApiNames();
    py::list definitions;
    // Only direct children of the module are visited, so methods and functions defined inside an
    // "if" or "try" block are not found.
    for (py::handle statement : tree.attr("body")) {
        if (!py::isinstance(statement, ast.attr("FunctionDef")) && !py::isinstance(statement, ast.attr("AsyncFunctionDef")))
            continue;
        const py::str name = statement.attr("name");
        if (!name.attr("startswith")("_").cast<bool>() && !skipped.contains(name))
            definitions.append(statement);
    }
    return definitions;
}

py::list parseApiStubFunctions(py::handle source)
{
    py::list names;
    for (py::handle definition : parseApiFunctionDefs(source))
        names.append(definition.attr("name"));
    return names;
}

py::str safeUnparseDefault(py::handle node) { return renderDefault(node).text; }

py::tuple astParamStrings(py::handle fnNode)
{
    using Kind = StubParameter::Kind;
    const std::vector<StubParameter> parameters = stubParameters(fnNode);
    bool hasVarPositional = false;
    for (const StubParameter& parameter : parameters)
        hasVarPositional = hasVarPositional || parameter.kind == Kind::VarPositional;
    py::list definition;
    py::list call;
    // "*args" already makes the parameters after it keyword-only, and a bare "*" beside it would
    // be a syntax error. Without "*args", the first keyword-only parameter writes the star: "a, *,
    // c, d=4" keeps its form, while its call text is "a=a, c=c, d=d".
    bool starWritten = hasVarPositional;
    for (const StubParameter& parameter : parameters) {
        switch (parameter.kind) {
        case Kind::Positional:
        case Kind::KeywordOnly:
            if (parameter.kind == Kind::KeywordOnly && !starWritten) {
                definition.append(py::str("*"));
                starWritten = true;
            }
            // A default that was not accepted still appears, as "=None", so the parameter stays
            // optional in the text.
            definition.append(parameter.hasDefault ? py::str(parameter.name + py::str("=") + parameter.defaultText) : parameter.name);
            call.append(parameter.name + py::str("=") + parameter.name);
            break;
        case Kind::VarPositional:
            definition.append(py::str("*") + parameter.name);
            call.append(py::str("*") + parameter.name);
            break;
        case Kind::VarKeyword:
            definition.append(py::str("**") + parameter.name);
            call.append(py::str("**") + parameter.name);
            break;
        }
    }
    const py::str separator(", ");
    return py::make_tuple(separator.attr("join")(definition), separator.attr("join")(call));
}

// Walks the parameters once to build two parallel lists: inspect parameters for the visible
// signature and forwarding entries for the later call. The API module is not touched here.
py::object makeLazyApiCallable(py::handle importName, py::handle funcName, py::handle fnNode)
{
    using Kind = StubParameter::Kind;
    requireType(PyUnicode_Check(importName.ptr()), "import_name", "str", importName);
    requireType(PyUnicode_Check(funcName.ptr()), "func_name", "str", funcName);
    const py::module_ inspect = py::module_::import("inspect");
    const py::object kinds = inspect.attr("Parameter");

    py::list signatureParameters;
    std::vector<ForwardedParameter> forwards;
    for (const StubParameter& parameter : stubParameters(fnNode)) {
        const char* kind = "POSITIONAL_OR_KEYWORD";
        // Positional and keyword-only parameters differ in the signature but are both forwarded by
        // keyword; only the two starred kinds change this.
        Passing passing = Passing::Keyword;
        if (parameter.kind == Kind::VarPositional) {
            kind = "VAR_POSITIONAL";
            passing = Passing::VarPositional;
        } else if (parameter.kind == Kind::VarKeyword) {
            kind = "VAR_KEYWORD";
            passing = Passing::VarKeyword;
        } else if (parameter.kind == Kind::KeywordOnly) {
            kind = "KEYWORD_ONLY";
        }
        // Leaving the default argument out is what makes a parameter required; passing None would
        // make it optional.
        signatureParameters.append(parameter.hasDefault
                                       ? kinds(parameter.name, kinds.attr(kind), py::arg("default") = parameter.value)
                                       : kinds(parameter.name, kinds.attr(kind)));
        forwards.push_back({parameter.name, parameter.name, passing, parameter.unrendered});
    }
    // Signature checks the list as a whole and raises ValueError for duplicate names or a required
    // positional parameter after an optional one.
    const py::object signature = inspect.attr("Signature")(signatureParameters);

    // The resolver below may run long after this call returns, so it captures C++ string copies
    // and not the borrowed handles.
    const std::string importText = py::str(importName).cast<std::string>();
    const std::string funcText = py::str(funcName).cast<std::string>();
    const py::object docstring = py::module_::import("ast").attr("get_docstring")(fnNode);
    const CallableFace face{funcText, importText + ".api", docstring.is_none() ? std::string() : docstring.cast<std::string>(),
                            signature, py::none()};
    return makeForwardingCallable(face, std::move(forwards),
                                  [importText, funcText]() { return resolveApiFunction(importText, funcText); });
}

} // namespace plexora::pluginapi
