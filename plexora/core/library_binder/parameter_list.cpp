#include "core/library_binder/parameter_list.hpp"
#include "support/py_convert.hpp"

#include "core/library_binder/signature_recovery.hpp"
#include "core/library_binder/text_helpers.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace py = pybind11;

namespace plexora::binder {
namespace {

py::str joined(const std::vector<py::str>& parts)
{
    py::list items;
    for (const py::str& part : parts)
        items.append(part);
    return py::str(", ").attr("join")(items);
}

// The name the node shows: the receiver replacement, else a reserved word with "_param".
py::str sourceNameOf(const py::str& declared)
{
    py::object receiver = renameMethodReceiver(declared);
    if (!receiver.is_none())
        return receiver;
    if (pythonKeywords().contains(declared))
        return declared + py::str("_param");
    return declared;
}

bool isReceiver(const py::str& declared) { return !renameMethodReceiver(declared).is_none(); }

// A named parameter's piece of the forwarding call; a receiver in first place and (when asked)
// positional-only parameters go by position, all others by keyword under their declared name (a
// `cls` later in the list, such as json.dumps' keyword-only one, is an ordinary keyword).
void setCallPiece(GeneratedParam& param, bool byPosition, bool first)
{
    if (byPosition || (first && isReceiver(param.declaredName))) {
        param.mode = Passing::Positional;
        param.callText = param.sourceName;
    } else if (!param.sourceName.equal(param.declaredName)) {
        param.mode = Passing::Keyword;
        param.callText = py::str("**{{'{}': {}}}").format(param.declaredName, param.sourceName);
    } else {
        param.mode = Passing::Keyword;
        param.callText = param.declaredName + py::str("=") + param.sourceName;
    }
}

struct DefaultText {
    py::str text;
    py::object source = py::none();
    bool sentinel = false;
    /// The text None stands in for a default that has no source form (numpy's "no value" marker,
    /// an object, a value that cannot be compared): left out of a keyword call while None.
    bool standIn = false;
};

bool equals(py::handle value, py::handle other)
{
    const auto outcome = py::reinterpret_steal<py::object>(PyObject_RichCompare(value.ptr(), other.ptr(), Py_EQ));
    if (!outcome)
        throw py::error_already_set();
    return pyTruthy(outcome);
}

DefaultText writeDefault(py::handle value)
{
    static constexpr std::array<const char*, 4> kForeignFrameworks{"torch", "tensorflow", "jax", "paddle"};
    const auto self = py::reinterpret_borrow<py::object>(value);
    if (value.is_none())
        return {py::str("None")};
    const auto type = py::reinterpret_borrow<py::object>(py::type::handle_of(value));
    const py::str className = type.attr("__name__");
    if ((className.equal(py::str("_NoDefault")) || className.equal(py::str("NoDefault"))) && py::hasattr(value, "__module__")
        && py::str(value.attr("__module__")).attr("__contains__")("pandas").cast<bool>())
        return {py::str("None"), py::none(), true};
    // numpy's "no value given" marker: the parameter is left out while None, as a documented
    // "<no value>" default is.
    if (className.equal(py::str("_NoValueType")) && startsWith(py::getattr(type, "__module__", py::str("")), "numpy"))
        return {py::str("None"), py::none(), false, true};
    if (py::isinstance(value, py::module_::import("enum").attr("Enum"))) {
        py::object member = value.attr("value");
        return {py::repr(member), member};
    }
    const py::str defaultRepr = py::repr(value);
    const py::object typeModule = py::getattr(type, "__module__", py::none());
    if (pyTruthy(typeModule)) {
        for (const char* framework : kForeignFrameworks)
            if (startsWith(typeModule, framework)) {
                py::str textForm = py::str(value);
                return {py::repr(textForm), textForm};
            }
    }
    // A default that has no source form is shown as None and left out of the call while None,
    // so the wrapped callable applies its own.
    if (defaultRepr.attr("__contains__")("<").cast<bool>() && defaultRepr.attr("__contains__")(">").cast<bool>())
        return {py::str("None"), py::none(), false, true};
    const py::float_ inf(std::numeric_limits<double>::infinity());
    if (equals(value, inf))
        return {py::str("inf"), self};
    if (equals(value, py::float_(-std::numeric_limits<double>::infinity())))
        return {py::str("-inf"), self};
    if (PyFloat_Check(value.ptr()) && std::isnan(PyFloat_AsDouble(value.ptr())))
        return {py::str("nan"), self};
    return {defaultRepr, self};
}

// The default text of a signature parameter; any ordinary error gives "None".
DefaultText signatureDefault(py::handle value)
{
    try {
        return writeDefault(value);
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
        return {py::str("None"), py::none(), false, true};
    }
}

GeneratedParam variadic(const py::str& name, const py::str& text, Passing mode)
{
    GeneratedParam param;
    param.declaredName = name;
    param.sourceName = name;
    param.mode = mode;
    param.callText = text;
    return param;
}

// The parameter list as text; a "/" follows the last parameter the node passes by position, so
// that whoever reads the list (the generated script) passes the same ones the same way.
void finish(ParameterList& list)
{
    std::size_t positionalEnd = 0;
    for (std::size_t i = 0; i < list.params.size(); ++i)
        if (list.params[i].mode == Passing::Positional)
            positionalEnd = i + 1;
    std::vector<py::str> defs;
    for (std::size_t i = 0; i < list.params.size(); ++i) {
        const GeneratedParam& param = list.params[i];
        if (param.mode == Passing::VarPositional || param.mode == Passing::VarKeyword)
            defs.push_back(param.callText);
        else
            defs.push_back(param.hasDefault ? py::str(param.sourceName + py::str("=") + param.defaultText) : param.sourceName);
        if (i + 1 == positionalEnd)
            defs.push_back(py::str("/"));
    }
    list.paramDef = joined(defs);
}

ParameterList genericForm()
{
    ParameterList list;
    list.params.push_back(variadic(py::str("args"), py::str("*args"), Passing::VarPositional));
    list.params.push_back(variadic(py::str("kwargs"), py::str("**kwargs"), Passing::VarKeyword));
    list.parseFailed = true;
    finish(list);
    return list;
}

ParameterList fromSignature(py::handle signature, py::handle modulePath)
{
    const py::object kinds = py::module_::import("inspect").attr("Parameter");
    const py::object empty = kinds.attr("empty");
    ParameterList list;
    bool seenDefault = false;
    for (py::handle parameter : signature.attr("parameters").attr("values")()) {
        const py::str declared = parameter.attr("name");
        const py::str source = sourceNameOf(declared);
        const py::object kind = parameter.attr("kind");
        if (kind.equal(kinds.attr("VAR_POSITIONAL"))) {
            list.params.push_back(variadic(source, py::str("*") + source, Passing::VarPositional));
            continue;
        }
        if (kind.equal(kinds.attr("VAR_KEYWORD"))) {
            list.params.push_back(variadic(source, py::str("**") + source, Passing::VarKeyword));
            continue;
        }
        GeneratedParam param;
        param.declaredName = declared;
        param.sourceName = source;
        const py::object value = parameter.attr("default");
        bool standIn = false;
        if (value.is(empty)) {
            if (shouldDefaultToNoneForCv2(declared, modulePath) || seenDefault) {
                param.hasDefault = true;
                param.defaultText = py::str("None");
                param.filledWithNone = true;
                seenDefault = true;
            }
        } else {
            DefaultText text = signatureDefault(value);
            param.hasDefault = true;
            param.defaultText = text.text;
            param.defaultSource = text.source;
            param.sentinel = text.sentinel;
            standIn = text.standIn;
            seenDefault = true;
        }
        // Positional-only parameters cannot be passed by keyword.
        setCallPiece(param, kind.equal(kinds.attr("POSITIONAL_ONLY")), list.params.empty());
        // Leaving out a positional argument would move the ones after it.
        param.sentinel = param.sentinel || (standIn && param.mode == Passing::Keyword);
        param.filledWithNone = param.filledWithNone || (standIn && !param.sentinel);
        list.params.push_back(std::move(param));
    }
    finish(list);
    return list;
}

ParameterList fromDocumentation(py::handle metadata)
{
    const py::object docstring = metadata.attr("docstring");
    const py::str text = docstring.is_none() ? py::str("") : py::str(docstring);
    const py::str name = py::str(metadata.attr("name"));
    DocumentedParameters documented = parseDocumentedParameters(name, text);
    // A class's static method ("ORB.create") is documented under its own name ("create(...)").
    if (documented.tokens.is_none() && name.attr("__contains__")(".").cast<bool>())
        documented = parseDocumentedParameters(name.attr("rsplit")(".", 1)[py::int_(1)], text);
    const py::object& tokens = documented.tokens;
    if (tokens.is_none())
        return genericForm();
    if (py::len(tokens) == 0) {
        // A call line without parameters ("getTickCount() -> retval"): a node without inputs.
        ParameterList none;
        finish(none);
        return none;
    }
    const py::object identifier = py::module_::import("re").attr("compile")("([A-Za-z_][A-Za-z0-9_]*)");
    const py::frozenset internal = ufuncInternalParams();
    // A "/" makes every parameter documented before it positional-only, those in square brackets
    // and those with a default included ("where(condition, [x, y], /)").
    std::size_t slashAt = 0;
    for (py::handle item : tokens) {
        if (py::str(item).equal(py::str("/")))
            break;
        ++slashAt;
    }
    if (slashAt == static_cast<std::size_t>(py::len(tokens)))
        slashAt = 0;
    ParameterList list;
    bool seenDefault = false;
    std::size_t index = 0;
    for (py::handle item : tokens) {
        const py::str token = py::reinterpret_borrow<py::str>(item);
        const bool beforeSlash = index < slashAt;
        const bool bracketed = documented.optional[index];
        const bool sequence = documented.sequence[index];
        const py::object formerName = documented.formerNames[index];
        ++index;
        if (token.equal(py::str("/")))
            continue;
        if (startsWith(token, "*")) {
            const bool keywords = startsWith(token, "**");
            list.params.push_back(variadic(token.attr("lstrip")("*"), token,
                                           keywords ? Passing::VarKeyword : Passing::VarPositional));
            continue;
        }
        const py::list halves = token.attr("split")("=", 1);
        const py::str base = halves[0].attr("strip")();
        if (internal.contains(base))
            continue;
        GeneratedParam param;
        // A parenthesised group is one sequence, which the library takes by position.
        const bool byPosition = beforeSlash || sequence;
        if (py::len(halves) == 2) {
            const py::str rawDefault = halves[1].attr("strip")();
            param.declaredName = base;
            param.sourceName = sourceNameOf(base);
            // In square brackets ("*[, axes, axis]"), or without a documented value: left out of
            // the call while None.
            param.sentinel = bracketed || py::len(rawDefault) == 0 || rawDefault.equal(py::str("<no value>"));
            param.hasDefault = true;
            param.defaultText = sanitizeDocstringDefault(rawDefault);
            setCallPiece(param, byPosition, list.params.empty());
            seenDefault = true;
        } else {
            const py::object match = identifier.attr("match")(token);
            if (match.is_none())
                throw py::value_error("documented parameter " + py::repr(token).cast<std::string>() + " has no name");
            param.declaredName = match.attr("group")(1);
            param.sourceName = sourceNameOf(param.declaredName);
            if (bracketed || shouldDefaultToNoneForCv2(param.declaredName, metadata.attr("module_path")) || seenDefault) {
                param.hasDefault = true;
                param.defaultText = py::str("None");
                // Documented in square brackets: left out of the call while None, so the library's
                // own default applies.
                param.sentinel = bracketed;
                param.filledWithNone = !bracketed;
                seenDefault = true;
            }
            setCallPiece(param, byPosition, list.params.empty());
        }
        param.formerName = formerName;
        list.params.push_back(std::move(param));
    }
    if (list.params.empty())
        return genericForm();
    finish(list);
    return list;
}

} // namespace

py::frozenset pythonKeywords()
{
    static constexpr std::array<const char*, 30> kWords{
        "class", "type",  "from",   "import", "def",   "return",   "if",     "else",     "for",    "while",
        "try",   "except", "with",  "as",     "in",    "is",       "and",    "or",       "not",    "lambda",
        "pass",  "break", "continue", "raise", "finally", "yield", "global", "nonlocal", "del",    "assert"};
    py::set words;
    for (const char* word : kWords)
        words.add(py::str(word));
    return py::frozenset(words);
}

ParameterList buildParameterList(py::handle metadata)
{
    const py::object signature = metadata.attr("signature");
    if (!signature.is_none() && !shouldPreferDocstringSignature(metadata))
        return fromSignature(signature, metadata.attr("module_path"));
    return fromDocumentation(metadata);
}

} // namespace plexora::binder
