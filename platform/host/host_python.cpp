/*
 * Builds four Python modules in memory and enters them in sys.modules, so that scripts can import
 * them without any file on disk. The modules are made and filled on the first call of
 * installHostPython(); later calls enter the same objects again. The classes are bound once, into
 * orvane.host, and orvane.utils.kernelboard refers to two of them. The caller must hold the GIL
 * throughout.
 */
#include "host/host_python.hpp"

#include "host/docstring_highlighter.hpp"

#include <QTextDocument>

namespace py = pybind11;

namespace orvane {
namespace {

py::module_ newModule(const char* name, bool isPackage)
{
    auto module = py::reinterpret_steal<py::module_>(PyModule_New(name));
    if (!module)
        throw py::error_already_set();
    // An empty __path__ makes the module a package with no directory to search, so its submodules
    // can be found only in sys.modules.
    if (isPackage)
        module.attr("__path__") = py::list();
    return module;
}

// The C++ entry behind the capsule. Its signature must stay equal to DocstringHighlighterFactory,
// since the capsule carries only an untyped pointer. A null theme means "dark".
QObject* createDocstringHighlighter(QTextDocument* document, const char* theme)
{
    return new DocstringHighlighter(document, QString::fromUtf8(theme ? theme : "dark"));
}

// The modules live as long as the process; they are created once.
struct HostModules {
    py::module_ orvane, host, utils, kernelboard;
};

HostModules* createModules()
{
    auto* modules = new HostModules{newModule("orvane", true), newModule("orvane.host", false),
                                    newModule("orvane.utils", true), newModule("orvane.utils.kernelboard", false)};
    modules->host.doc() = "The Orvane host's objects as extensions see them.";
    detail::bindContext(modules->host);
    detail::bindTools(modules->host);
    // Python sets a submodule on its parent only when it loads it itself. These modules are found
    // ready in sys.modules, so the attributes are set by hand for orvane.host to resolve.
    modules->orvane.attr("host") = modules->host;
    modules->orvane.attr("utils") = modules->utils;
    modules->utils.attr("kernelboard") = modules->kernelboard;
    // The class exists only after bindTools() has run.
    py::object highlighter = modules->host.attr("DocstringHighlighter");
    highlighter.attr("_cpp_factory") =
        py::capsule(reinterpret_cast<void*>(&createDocstringHighlighter), "orvane.DocstringHighlighterFactory");
    modules->kernelboard.attr("DocstringHighlighter") = highlighter;
    modules->kernelboard.attr("Kernelboard") = modules->host.attr("Kernelboard");
    return modules;
}

} // namespace

void installHostPython()
{
    // A plain pointer is never destroyed at exit, when releasing Python references could come
    // after the interpreter's end.
    static HostModules* modules = createModules();
    py::dict sysModules = py::module_::import("sys").attr("modules");
    sysModules["orvane"] = modules->orvane;
    sysModules["orvane.host"] = modules->host;
    sysModules["orvane.utils"] = modules->utils;
    sysModules["orvane.utils.kernelboard"] = modules->kernelboard;
}

} // namespace orvane
