/*
 * Turns one function record into a node class. getPlaceholderClass first puts the guarded image
 * reader into the record where it applies, then tries buildClass, which turns the generated
 * parameter list into an inspect signature with live default values and annotations and joins it
 * to the record's callable. The helpers for names, defaults and argument order refuse by raising
 * what Python itself would object to. An ordinary exception from buildClass is logged and leads to
 * buildFallback, which takes *args and **kwargs. Both builders read the same record, so a change
 * made to it beforehand reaches either class.
 */
#include "core/library_binder/lazy_node_wrapper.hpp"
#include "support/py_errors.hpp"
#include "support/py_convert.hpp"
#include "support/py_log.hpp"

#include "core/library_binder/function_body.hpp"
#include "core/library_binder/node_class.hpp"
#include "core/library_binder/parameter_list.hpp"
#include "core/library_binder/signature_recovery.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace py = pybind11;

namespace plexora::binder {
namespace {

// Both notices end in an empty line, so the "Function: name(params)" line that follows starts a
// paragraph of its own.
constexpr const char* kParseFailed = "\u26a0\ufe0f Parameter parsing failed - using generic *args, **kwargs\n\n";
constexpr const char* kCreationFailed = "\u26a0\ufe0f Node creation failed - using fallback with *args, **kwargs\n\n";

// Fits a dotted name into a class name: "linalg.norm" gives "linalg_norm". Node identifiers are
// put together from the unchanged text and keep their dots.
py::str underscored(py::handle dotted) { return py::str(dotted).attr("replace")(".", "_"); }

// Only errors derived from Exception lead to the second import; KeyboardInterrupt and SystemExit
// travel on. If the second import fails as well, its error reaches the caller and the first one is
// dropped.
py::object importWithFallback(const char* packaged, const char* topLevel)
{
    try {
        return py::module_::import(packaged);
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
    }
    return py::module_::import(topLevel);
}

// The names a default text may use: those a generated class body could see, and the builtins.
bool nameResolves(py::handle name)
{
    static constexpr const char* kBound[] = {"CallableBlock", "metadata", "info_text", "nan", "inf",
                                             "BIG_FLOAT",     "np",       "numpy",     "math"};
    for (const char* bound : kBound)
        if (name.equal(py::str(bound)))
            return true;
    // Presence is enough, since the name is not evaluated here: "int" passes, an unknown word does
    // not.
    return py::hasattr(py::module_::import("builtins"), py::str(name).cast<std::string>().c_str());
}

// The value of a default text, decided without running it: literals are read with
// `ast.literal_eval`; any other expression stands for the live object it was written from, and
// only when every name in it resolves. A text that names anything else raises NameError.
py::object defaultValue(const GeneratedParam& param)
{
    const double inf = std::numeric_limits<double>::infinity();
    // To Python's grammar inf and nan are names, not number literals, so literal_eval would refuse
    // these three spellings. They have to be caught before it is called.
    if (param.defaultText.equal(py::str("inf")))
        return py::float_(inf);
    if (param.defaultText.equal(py::str("-inf")))
        return py::float_(-inf);
    if (param.defaultText.equal(py::str("nan")))
        return py::float_(std::numeric_limits<double>::quiet_NaN());
    const py::module_ ast = py::module_::import("ast");
    try {
        // Handles numbers, strings, None, booleans and containers of them; "(3, 3)" comes back as
        // a tuple. A text it refuses goes on to the name check below.
        return ast.attr("literal_eval")(param.defaultText);
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_Exception))
            throw;
    }
    // A text that is not a valid expression raises SyntaxError here, which ends buildClass and
    // leads to the fallback.
    const py::object tree = ast.attr("parse")(param.defaultText, py::arg("mode") = "eval");
    // Only Name nodes count: in "np.float32" the name np must resolve, while the attribute float32
    // is not checked.
    for (py::handle node : ast.attr("walk")(tree)) {
        if (!py::isinstance(node, ast.attr("Name")))
            continue;
        if (!nameResolves(node.attr("id")))
            raise(PyExc_NameError, py::str("name '{}' is not defined").format(node.attr("id")).cast<std::string>());
    }
    // Every name resolved, but without the live object there is no value to give, because the
    // expression is never evaluated.
    if (param.defaultSource.is_none())
        raise(PyExc_ValueError, "default " + py::repr(param.defaultText).cast<std::string>() + " is not a literal");
    return param.defaultSource;
}

// The forwarding call must be one the language accepts: nothing positional after a keyword.
void requireCallOrder(const ParameterList& list)
{
    // Two flags, because the language treats the cases differently: after a=1 an unpacked *args is
    // still allowed, after **kw it is not.
    bool keyword = false;
    bool keywordUnpacking = false;
    for (const GeneratedParam& param : list.params) {
        if (param.sentinel)
            continue;
        switch (param.mode) {
        case Passing::Positional:
            if (keywordUnpacking)
                raise(PyExc_SyntaxError, "positional argument follows keyword argument unpacking");
            if (keyword)
                raise(PyExc_SyntaxError, "positional argument follows keyword argument");
            break;
        // Call text that begins with "**" is an unpacking even in this mode, so it sets the
        // stricter flag.
        case Passing::Keyword:
            (param.callText.attr("startswith")("**").cast<bool>() ? keywordUnpacking : keyword) = true;
            break;
        case Passing::VarPositional:
            if (keywordUnpacking)
                raise(PyExc_SyntaxError, "iterable argument unpacking follows keyword argument unpacking");
            break;
        case Passing::VarKeyword:
            keywordUnpacking = true;
            break;
        }
    }
}

// The annotations of the node's `function_body`: those of the signature under their declared
// names, then the enumeration types under the parameter name, its "_param" form and its
// receiver replacement.
py::dict collectAnnotations(py::handle metadata, const py::str& name)
{
    py::dict annotations;
    const py::object signature = metadata.attr("signature");
    if (!signature.is_none()) {
        // A signature that cannot be read costs annotations only: those collected before the error
        // stay, a warning is logged and the class can still be built.
        try {
            const py::object empty = py::module_::import("inspect").attr("Signature").attr("empty");
            for (py::handle parameter : signature.attr("parameters").attr("values")()) {
                py::object annotation = parameter.attr("annotation");
                if (!annotation.is(empty))
                    annotations[parameter.attr("name")] = annotation;
            }
        } catch (py::error_already_set& err) {
            if (!err.matches(PyExc_Exception))
                throw;
            log::withArgs(log::Level::Warning, "Could not preserve annotations for %s: %s", {name, err.value()});
        }
    }
    const py::object stored = metadata.attr("annotations");
    if (stored.is_none() || !pyTruthy(stored))
        return annotations;
    const py::frozenset keywords = pythonKeywords();
    for (py::handle parameter : stored) {
        const py::object annotation = stored[parameter];
        // Written after the signature's own annotations, so the stored type wins where both give
        // one for the same name.
        annotations[parameter] = annotation;
        const py::str paramName = py::str(parameter);
        // A keyword cannot stand as a parameter name, so the type for "lambda" is stored under
        // "lambda" and "lambda_param". buildSignature looks types up by sourceName and needs the
        // key in that form.
        if (keywords.contains(paramName)) {
            annotations[paramName + py::str("_param")] = annotation;
            const py::str note
                = py::str("Applied enum annotation to both '{0}' and '{0}_param' for {1}").format(paramName, name);
            log::withArgs(log::Level::Debug, "%s", {note});
        }
        const py::object receiver = renameMethodReceiver(paramName);
        if (!receiver.is_none()) {
            annotations[receiver] = annotation;
            log::withArgs(log::Level::Debug, "%s",
                          {py::str("Applied annotation to renamed receiver '{}' for {}").format(receiver, name)});
        }
    }
    log::withArgs(log::Level::Debug, "%s",
                  {py::str("Added stored annotations for {}: {}").format(name, py::str(py::list(stored)))});
    return annotations;
}

// The signature of the generated `function_body`, checked as the language checks a parameter
// list (inspect raises ValueError for bad names, duplicates and impossible orders).
py::object buildSignature(const ParameterList& list, const py::dict& annotations)
{
    const py::module_ inspect = py::module_::import("inspect");
    const py::object kinds = inspect.attr("Parameter");
    const py::object empty = kinds.attr("empty");
    py::list parameters;
    // With self in front, a listed parameter whose sourceName is also self becomes a duplicate,
    // which inspect refuses. It is taken off again before returning.
    parameters.append(kinds("self", kinds.attr("POSITIONAL_OR_KEYWORD")));
    int varPositional = 0;
    int varKeyword = 0;
    for (const GeneratedParam& param : list.params) {
        // Whatever follows *args can be given by keyword only: in (a, *args, b), a is
        // positional-or-keyword and b is keyword-only. This also lets b go without a default after
        // an a that has one.
        py::object kind = kinds.attr(varPositional > 0 ? "KEYWORD_ONLY" : "POSITIONAL_OR_KEYWORD");
        if (param.mode == Passing::VarPositional) {
            kind = kinds.attr("VAR_POSITIONAL");
            ++varPositional;
        } else if (param.mode == Passing::VarKeyword) {
            kind = kinds.attr("VAR_KEYWORD");
            ++varKeyword;
        }
        if (varPositional > 1 || varKeyword > 1)
            raise(PyExc_SyntaxError, "* argument may appear only once");
        const py::object annotation = annotations.contains(param.sourceName) ? annotations[param.sourceName] : empty;
        // An exception from defaultValue is not caught here, so a single unusable default sends
        // the whole function to the fallback.
        const py::object value = param.hasDefault ? defaultValue(param) : empty;
        parameters.append(kinds(param.sourceName, kind, py::arg("default") = value, py::arg("annotation") = annotation));
    }
    // The constructor does the checking: a repeated name, a required parameter after an optional
    // one, or a parameter after **kwargs raises ValueError.
    const py::object withSelf = inspect.attr("Signature")(parameters);
    py::list own(withSelf.attr("parameters").attr("values")());
    // Starting the slice at 1 drops self, so (self, a, b) is returned as (a, b).
    return withSelf.attr("replace")(py::arg("parameters") = own[py::slice(1, static_cast<py::ssize_t>(py::len(own)), 1)]);
}

// How each parameter reaches the wrapped callable. The values on *args follow the parameters
// declared before it, which therefore go by position (by keyword, the call would give them twice
// or put the first value on *args in their place).
std::vector<ForwardedParameter> forwardsOf(const ParameterList& list)
{
    std::vector<ForwardedParameter> forwards;
    for (const GeneratedParam& param : list.params)
        forwards.push_back({param.sourceName, param.declaredName, param.mode, param.sentinel});
    const auto star = std::find_if(forwards.begin(), forwards.end(),
                                   [](const ForwardedParameter& param) { return param.passing == Passing::VarPositional; });
    // With b passed by keyword, f(a, *args, b) is called as f(a, *args, b=b). Were a passed by
    // keyword too, a first value of 1 on *args would land in a and clash with a=a. Parameters
    // after the star keep their own mode.
    if (star != forwards.end()) {
        for (auto before = forwards.begin(); before != star; ++before)
            before->passing = Passing::Positional;
    }
    return forwards;
}

// An empty docstring is handed on as None, just like a missing one.
py::object docOf(py::handle metadata)
{
    py::object docstring = metadata.attr("docstring");
    return pyTruthy(docstring) ? docstring : py::object(py::none());
}

} // namespace

// The length is measured after stripping: 5001 characters shrink to 497 plus three dots, 500 in
// all, while exactly 5000 stay whole. Truth is tested before stripping, so a docstring of nothing
// but white space leaves the last line empty.
py::str formatFunctionInfo(py::handle metadata, py::handle paramDef)
{
    if (!PyUnicode_CheckExact(paramDef.ptr()))
        raise(PyExc_TypeError, "param_def must be str, not "
                                   + py::str(py::type::handle_of(paramDef).attr("__name__")).cast<std::string>());
    const py::str name = py::str(metadata.attr("name"));
    const py::str signatureLine = py::str("Function: {}({})").format(name, paramDef);
    py::object docstring = metadata.attr("docstring");
    py::str documentation("No documentation available.");
    if (pyTruthy(docstring)) {
        documentation = docstring.attr("strip")();
        if (py::len(documentation) > 5000)
            documentation = py::str(documentation[py::slice(0, 497, 1)]) + py::str("...");
    }
    return py::str("\n").attr("join")(py::make_tuple(signatureLine, "", documentation));
}

// Asks isidentifier of each part between dots, so "cv2." and "a..b" fail on their empty part. Only
// the form is tested: a keyword such as "class" passes. Both builders call this before they put an
// identifier together.
void requireDottedIdentifier(py::handle text, const char* what)
{
    bool valid = PyUnicode_Check(text.ptr()) && py::len(text) > 0;
    if (valid)
        for (py::handle part : py::str(text).attr("split")("."))
            valid = valid && part.attr("isidentifier")().cast<bool>();
    if (!valid)
        raise(PyExc_ValueError, std::string(what) + " " + py::repr(text).cast<std::string>() + " is not a dotted identifier");
}

// The record is shared with whoever passed it in, not copied, so a later change of its func_obj
// shows there too. Subclasses of str are refused along with other types.
LazyNodeWrapper::LazyNodeWrapper(py::object metadata, py::handle identifierBase)
    : m_metadata(std::move(metadata))
{
    if (!PyUnicode_CheckExact(identifierBase.ptr()))
        raise(PyExc_TypeError, "identifier_base must be str, not "
                                   + py::str(py::type::handle_of(identifierBase).attr("__name__")).cast<std::string>());
    m_identifierBase = py::reinterpret_borrow<py::str>(identifierBase);
}

// Writes the guarded reader into the record itself, so that either builder picks it up. Nothing
// changes unless the base starts with "cv2", the name is exactly "imread" and the record holds a
// callable.
void LazyNodeWrapper::guardImageReading()
{
    const py::object callable = m_metadata.attr("func_obj");
    if (!m_identifierBase.attr("startswith")("cv2").cast<bool>() || !py::object(m_metadata.attr("name")).equal(py::str("imread"))
        || !PyCallable_Check(callable.ptr()))
        return;
    // The caller does not catch a failure here, so the request ends with an error and no node is
    // made around the unguarded function.
    const py::object reader = importWithFallback("orvane_ext_plexora.core.image_reader", "image_reader");
    m_metadata.attr("func_obj") = reader.attr("wrap_cv2_imread")(callable);
}

// The parameter list comes first because the text, signature, forwarding and name maps are all
// derived from it. The name, signature and call order checks raise before makeFunctionBody or
// makeNodeClass is reached, so a refused function leaves no half-made class.
py::object LazyNodeWrapper::buildClass()
{
    const py::object name = m_metadata.attr("name");
    const ParameterList list = buildParameterList(m_metadata);
    requireDottedIdentifier(m_identifierBase, "identifier_base");
    requireDottedIdentifier(name, "function name");
    py::str info = formatFunctionInfo(m_metadata, list.paramDef);
    if (list.parseFailed)
        info = py::str(kParseFailed) + info;
    const py::dict annotations = collectAnnotations(m_metadata, py::str(name));
    const py::object signature = buildSignature(list, annotations);
    // Looks at the modes as listed, before forwardsOf makes those ahead of *args positional.
    requireCallOrder(list);

    py::object body = makeFunctionBody(m_metadata, signature, forwardsOf(list), std::string(), annotations);
    const py::str identifier = m_identifierBase + py::str(".") + py::str(name);
    // For base "cv2.functions" and name "blur" the class name is "cv2_functions_blurNode" and the
    // identifier "cv2.functions.blur".
    NodeClassSpec spec{underscored(m_identifierBase) + py::str("_") + underscored(name) + py::str("Node"), identifier,
                       py::str(name), info, body, docOf(m_metadata)};
    py::list filled;
    for (const GeneratedParam& param : list.params)
        if (param.filledWithNone)
            filled.append(param.sourceName);
    spec.filledWithNone = py::tuple(filled);
    // Sessions of earlier versions name a renamed input by its former name, unless another
    // parameter carries that name now.
    py::set current;
    // The set must be complete before former names are compared, since the parameter that now
    // carries such a name may come later in the list.
    for (const GeneratedParam& param : list.params)
        current.add(param.sourceName);
    for (const GeneratedParam& param : list.params)
        if (!param.formerName.is_none() && !current.contains(param.formerName))
            spec.formerPortNames[param.formerName] = param.sourceName;
    return makeNodeClass(spec);
}

// Needs no parsed parameters, so a bad default or order cannot stop it, but the dotted name checks
// still apply. The identifier equals that of the generated class; only the class name differs, as
// in "cv2_functions_blurFallbackNode".
py::object LazyNodeWrapper::buildFallback()
{
    const py::object name = m_metadata.attr("name");
    requireDottedIdentifier(m_identifierBase, "identifier_base");
    requireDottedIdentifier(name, "function name");
    const py::str info = py::str(kCreationFailed) + formatFunctionInfo(m_metadata, py::str("*args, **kwargs"));
    py::object body = makeFunctionBody(m_metadata, catchAllSignature(), catchAllParameters(),
                                       "Function " + py::str(name).cast<std::string>() + " not available", py::dict());
    const py::str identifier = m_identifierBase + py::str(".") + py::str(name);
    return makeNodeClass({underscored(m_identifierBase) + py::str("_") + underscored(name) + py::str("FallbackNode"),
                          identifier, py::str(name), info, body, docOf(m_metadata)});
}

// Nothing is remembered between calls. The reader substitution and the numpy import stay outside
// the try block, so their failure is reported to the caller and not hidden behind a fallback node.
py::object LazyNodeWrapper::getPlaceholderClass()
{
    guardImageReading();
    py::module_::import("numpy");
    try {
        return buildClass();
    } catch (py::error_already_set& err) {
        // KeyboardInterrupt and SystemExit do not derive from Exception and must not be turned
        // into a fallback class.
        if (!err.matches(PyExc_Exception))
            throw;
        log::withArgs(log::Level::Warning, "Warning: failed to create node class for %s: %s",
                      {m_metadata.attr("name"), err.value()});
        printTraceback(err);
    }
    // An exception raised here is not caught: a name that is no dotted identifier fails in both
    // builders and yields no class.
    return buildFallback();
}

// LibraryBinder reaches wrappers through the Python names "metadata" and "get_placeholder_class",
// so renaming either breaks it. The class must also be registered before a wrapper can be cast to
// a Python object.
void registerLazyNodeWrapper(py::module_& module)
{
    module.attr("PYTHON_KEYWORDS") = pythonKeywords();
    module.def("format_function_info", &formatFunctionInfo, py::arg("metadata"), py::arg("param_def"));
    py::class_<LazyNodeWrapper>(module, "LazyNodeWrapper")
        .def(py::init<py::object, py::handle>(), py::arg("metadata"), py::arg("identifier_base"))
        .def_property_readonly("metadata", &LazyNodeWrapper::metadata)
        .def_property_readonly("identifier_base", &LazyNodeWrapper::identifierBase)
        .def("get_placeholder_class", &LazyNodeWrapper::getPlaceholderClass);
}

} // namespace plexora::binder
