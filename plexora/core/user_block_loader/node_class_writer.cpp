/*
 * Turns a function's signature into three matching results in one pass: the parameter text, a new
 * inspect.Signature and the forwarding entries that map node parameters back to the function's own
 * names. Each default is first written as text and then turned back into a value, so what the node
 * shows and what it passes agree. The text helpers build on each other: the fallback text is the
 * ordinary one with a warning in front and generic parameters.
 */
#include "core/user_block_loader/node_class_writer.hpp"

#include "core/callableblock/enum_menu.hpp"
#include "core/library_binder/parameter_list.hpp"
#include "core/user_block_loader/python_tools.hpp"
#include "support/py_convert.hpp"

#include <utility>

namespace py = pybind11;

namespace plexora::userblocks {
namespace {

constexpr const char* kFallbackWarning = "\u26a0\ufe0f Fallback node - using generic *args, **kwargs";

// The text a default is written as, with the object that text stands for.
std::pair<py::str, py::object> defaultTextAndSource(py::handle value)
{
    if (value.is_none())
        return {py::str("None"), py::none()};
    try {
        py::str text = py::repr(value);
        // Angle brackets usually mean a repr that is not an expression. A member shown as
        // <Color.RED: 1> therefore yields the text "1" and the object 1.
        if (!text.contains("<") || !text.contains(">"))
            return {text, py::reinterpret_borrow<py::object>(value)};
        if (!py::hasattr(value, "value"))
            return {py::str("None"), py::none()};
        py::object inner = value.attr("value");
        return {py::repr(inner), inner};
    } catch (py::error_already_set& err) {
        // Ordinary exceptions from a repr or from reading `value` end in "None" below; others,
        // such as KeyboardInterrupt, pass through.
        if (!err.matches(PyExc_Exception))
            throw;
    }
    return {py::str("None"), py::none()};
}

// The value a parameter list written with `text` would get, decided without running the text:
// a literal is read as such; any other expression must name only built-ins (else NameError, as
// evaluating it would raise) and then stands for the live object it was written from.
py::object defaultValueFor(const py::str& text, const py::object& source)
{
    if (auto literal = literalEval(text.cast<std::string>()))
        return *literal;
    const py::module_ ast = py::module_::import("ast");
    // Parsing raises SyntaxError for text that is no expression. For range(0, 3) the only name is
    // the built-in range, so the source object is returned; for array([1, 2]) the name array is
    // unknown and raises NameError.
    const py::object tree = ast.attr("parse")(text, py::arg("mode") = "eval");
    const py::module_ builtins = py::module_::import("builtins");
    for (py::handle node : ast.attr("walk")(tree)) {
        if (!py::isinstance(node, ast.attr("Name")))
            continue;
        const py::str name = node.attr("id");
        if (!py::hasattr(builtins, name))
            raise(PyExc_NameError, py::str("name '{}' is not defined").format(name).cast<std::string>());
    }
    return source;
}

} // namespace

py::str defaultText(py::handle value) { return defaultTextAndSource(value).first; }

void requireClassName(const py::str& className)
{
    // Both tests are needed, because isidentifier also accepts reserved words such as "class".
    const bool keyword = py::module_::import("keyword").attr("iskeyword")(className).cast<bool>();
    if (!className.attr("isidentifier")().cast<bool>() || keyword)
        raise(PyExc_ValueError, "invalid class name " + py::repr(className).cast<std::string>());
}

GeneratedParameters generateParameters(py::handle signature)
{
    const py::module_ inspect = py::module_::import("inspect");
    const py::object kinds = inspect.attr("Parameter");
    const py::object empty = kinds.attr("empty");
    const py::frozenset keywords = binder::pythonKeywords();

    GeneratedParameters generated;
    py::list texts;
    py::list parameters;
    bool afterVarPositional = false;
    for (py::handle parameter : signature.attr("parameters").attr("values")()) {
        const py::str declared = parameter.attr("name");
        // Dropped by name wherever they stand, and not forwarded either, so the callable must not
        // need them from the node.
        if (declared.equal(py::str("self")) || declared.equal(py::str("cls")))
            continue;
        // inspect.Parameter refuses reserved words as names. Only the node's side is renamed: the
        // forwarding entry keeps the declared name as its target. If the suffixed name is also
        // declared, the Signature constructor rejects the duplicate.
        const py::str name = keywords.contains(declared) ? py::str(declared + py::str("_param")) : declared;
        const py::object kind = parameter.attr("kind");
        if (kind.equal(kinds.attr("VAR_POSITIONAL")) || kind.equal(kinds.attr("VAR_KEYWORD"))) {
            const bool positional = kind.equal(kinds.attr("VAR_POSITIONAL"));
            // Values on *args follow the parameters declared before it, which therefore go by
            // position: by keyword they would be given twice.
            if (positional) {
                for (ForwardedParameter& before : generated.forwards)
                    before.passing = Passing::Positional;
            }
            // Stays set for the rest of the list, since parameters after *args can be given by
            // keyword only. For (a, *args, b=2), a goes by position, args is spread and b goes by
            // keyword.
            afterVarPositional = afterVarPositional || positional;
            texts.append(py::str(positional ? "*" : "**") + name);
            parameters.append(kinds(name, kind));
            generated.forwards.push_back({name, declared, positional ? Passing::VarPositional : Passing::VarKeyword});
            continue;
        }
        // Without *args before it, a keyword-only parameter becomes an ordinary one, matching the
        // text, which writes no bare "*": (a, *, b) turns into "a, b".
        const py::object newKind = kinds.attr(afterVarPositional ? "KEYWORD_ONLY" : "POSITIONAL_OR_KEYWORD");
        const py::object value = parameter.attr("default");
        // An enumeration annotation stays, and so does a default that is one of its members: the
        // node then offers the members by name and passes the member the function declared.
        const py::object annotation = parameter.attr("annotation");
        const bool choice = callable::isEnumType(annotation);
        // Other annotations are left off the node's signature.
        const py::object shownAnnotation = choice ? annotation : empty;
        if (value.is(empty)) {
            texts.append(name);
            parameters.append(kinds(name, newKind, py::arg("annotation") = shownAnnotation));
        } else {
            auto [text, source] = defaultTextAndSource(value);
            texts.append(name + py::str("=") + text);
            // Runs even when the member replaces its result below, so a default whose text does
            // not evaluate still raises. For a member with value 1, the text reads "=1" while the
            // signature holds the member itself.
            py::object given = defaultValueFor(text, source);
            if (choice && py::isinstance(value, annotation))
                given = value;
            parameters.append(kinds(name, newKind, py::arg("default") = given, py::arg("annotation") = shownAnnotation));
        }
        generated.forwards.push_back({name, declared, Passing::Keyword});
    }
    generated.paramDef = py::str(", ").attr("join")(texts);
    // The constructor checks order and duplicate names. A function declared as (*, b=1, a) is
    // valid, but here becomes "b=1, a" and raises ValueError.
    generated.signature = inspect.attr("Signature")(parameters);
    return generated;
}

py::str formatFunctionInfo(py::handle funcInfo, py::handle paramDef)
{
    // The display name is required, and a record without it raises KeyError; the docstring is read
    // with get and may be absent or empty.
    const py::str displayName = py::str(funcInfo[py::str("display_name")]);
    py::list lines;
    lines.append(py::str("Custom Function: ") + displayName);
    lines.append(py::str("Signature: ") + displayName + py::str("(") + py::str(paramDef) + py::str(")"));
    const py::object docstring = funcInfo.attr("get")("docstring");
    if (!docstring.is_none() && pyTruthy(docstring)) {
        lines.append(py::str(""));
        lines.append(py::str("Documentation:"));
        lines.append(py::str(docstring));
    }
    return py::str("\n").attr("join")(lines);
}

py::str formatFallbackInfo(py::handle funcInfo)
{
    return py::str(kFallbackWarning) + py::str("\n\n") + formatFunctionInfo(funcInfo, py::str("*args, **kwargs"));
}

void attachSourcePath(py::handle nodeClass, py::handle funcInfo)
{
    const py::object sourcePath = funcInfo.attr("get")("source_path");
    // Both marks are set or neither, so a class marked as custom also has a path.
    if (sourcePath.is_none() || !pyTruthy(sourcePath))
        return;
    py::setattr(nodeClass, "_plx_source_path", sourcePath);
    py::setattr(nodeClass, "_plx_is_custom", py::bool_(true));
}

} // namespace plexora::userblocks
