/*
 * Puts a source text to Python's own parser and compiler and turns the answers into Qt values. One
 * path parses the text with `ast` and walks the module body plus one level of class bodies; the
 * other hands it to the built-in `compile` and drops the resulting code object. Both hold the GIL
 * until their Python objects are gone, and no state is kept between calls.
 */
#include "blockAuthorDialog/python_source.hpp"
#include "support/qt_text.hpp"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace plexora::authoring {

namespace {

// `@staticmethod` parses to a Name and `@builtins.staticmethod` to an Attribute whose `attr` is
// the last component. A decorator written as a call is neither and gives false.
bool isStaticMethodDecorator(const py::handle& decorator, const py::module_& ast)
{
    if (py::isinstance(decorator, ast.attr("Name")))
        return decorator.attr("id").cast<std::string>() == "staticmethod";
    if (py::isinstance(decorator, ast.attr("Attribute")))
        return decorator.attr("attr").cast<std::string>() == "staticmethod";
    return false;
}

} // namespace

QStringList extractFunctionNames(const QString& code)
{
    py::gil_scoped_acquire gil;
    const py::module_ ast = py::module_::import("ast");
    py::object tree;
    try {
        tree = ast.attr("parse")(code.toStdString());
    } catch (py::error_already_set& error) {
        // Subclasses match too, so bad indentation also gives an empty list.
        if (error.matches(PyExc_SyntaxError))
            return {};
        throw;
    }
    const py::object functionDef = ast.attr("FunctionDef");
    const py::object asyncFunctionDef = ast.attr("AsyncFunctionDef");
    const auto isFunction = [&](const py::handle& node) {
        return py::isinstance(node, functionDef) || py::isinstance(node, asyncFunctionDef);
    };

    QStringList names;
    // Direct children of the module only: a function inside an `if` block or another function is
    // not listed.
    for (const py::handle statement : tree.attr("body")) {
        if (isFunction(statement)) {
            names << qtText(statement.attr("name"));
        } else if (py::isinstance(statement, ast.attr("ClassDef"))) {
            for (const py::handle member : statement.attr("body")) {
                if (!isFunction(member))
                    continue;
                for (const py::handle decorator : member.attr("decorator_list")) {
                    if (isStaticMethodDecorator(decorator, ast)) {
                        names << qtText(member.attr("name"));
                        // One match is enough; going on could list the same method twice.
                        break;
                    }
                }
            }
        }
    }
    return names;
}

std::optional<CompileError> compileCheck(const QString& code)
{
    py::gil_scoped_acquire gil;
    try {
        py::module_::import("builtins").attr("compile")(code.toStdString(), "<string>", "exec");
        return std::nullopt;
    } catch (py::error_already_set& error) {
        // A compile called from C++ has no Python frame, so its traceback may be absent.
        const py::object trace = error.trace() ? error.trace() : py::none();
        const py::object lines =
            py::module_::import("traceback").attr("format_exception")(error.type(), error.value(), trace);
        // format_exception returns strings that carry their own line ends, hence the empty
        // separator.
        return CompileError{qtText(error.value()), qtText(py::str("").attr("join")(lines))};
    }
}

} // namespace plexora::authoring
