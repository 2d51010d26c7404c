/*
 * Bridges the panel's Qt text and the renderers written in Python. Each public function takes the
 * GIL, converts its arguments to Python objects, calls a renderer by name in one shared namespace
 * and converts the result back to QString. That namespace is filled on first use with the
 * palettes, the length limit and two enumeration helpers, then the rendering source is run in it.
 * Errors raised by a renderer leave these functions as C++ exceptions.
 */
#include "core/block_docs_panel/doc_rendering.hpp"
#include "support/qt_text.hpp"

#include "core/block_docs_panel/doc_rendering_source.hpp"
#include "core/block_docs_panel/panel_palettes.hpp"
#include "core/callableblock/enum_menu.hpp"

#include <pybind11/eval.h>

namespace py = pybind11;

namespace plexora::docs {
namespace {

py::dict paletteDict(const Palette& palette)
{
    py::dict dict;
    // Key and colour are passed with their lengths, so the entries need no terminating null.
    for (const PaletteEntry& entry : palette)
        dict[py::str(entry.key.data(), entry.key.size())] = py::str(entry.color.data(), entry.color.size());
    return dict;
}



// Only None becomes an empty optional; an empty Python string stays a present, empty text.
std::optional<QString> optionalText(const py::object& value)
{
    if (value.is_none())
        return std::nullopt;
    return qtText(value);
}

// The caller must hold the GIL. The name is looked up on each call, so a misspelled one shows up
// only at run time, as a KeyError.
py::object call(const char* name, auto&&... args)
{
    return detail::renderingNamespace()[name](std::forward<decltype(args)>(args)...);
}

py::object optionalPy(const std::optional<QString>& text)
{
    return text ? py::object(pyText(*text)) : py::object(py::none());
}

// The keys must match those that `_build_html` and `_format_info` read with `info.get`. A wrong
// key would raise nothing; that part of the page would just be missing.
py::dict recordDict(const NodeInfo& info)
{
    py::dict record;
    record["name"] = pyText(info.name);
    record["type_"] = pyText(info.type);
    record["signature"] = optionalPy(info.signature);
    record["docstring"] = optionalPy(info.docstring);
    return record;
}

} // namespace

py::dict& detail::renderingNamespace()
{
    // Kept for the life of the process: Python objects must not be destroyed after the
    // interpreter has finalised.
    static py::dict* space = [] {
        auto* ns = new py::dict();
        (*ns)["__builtins__"] = py::module_::import("builtins");
        (*ns)["_HL_DARK"] = paletteDict(darkPalette());
        (*ns)["_HL_LIGHT"] = paletteDict(lightPalette());
        (*ns)["_MAX_DOC_CHARS"] = kMaxDocChars;
        // The function node's own rules for an enumeration parameter's field.
        (*ns)["_is_enum_type"] = py::cpp_function([](py::handle annotation) { return callable::isEnumType(annotation); });
        (*ns)["_member_name_for"] = py::cpp_function(
            [](py::handle enumClass, py::handle value) { return callable::memberNameFor(enumClass, value); });
        // The dict serves as the globals of the executed source, so its functions find the values
        // added above when they run. If this throws, the static stays uninitialised and the next
        // call tries again.
        py::exec(kDocRenderingSource, *ns);
        return ns;
    }();
    return *space;
}

QString infoPageHtml(const NodeInfo& info, const QString& theme)
{
    // Held until the function returns, so the temporary Python objects are also released under the
    // GIL.
    py::gil_scoped_acquire gil;
    return qtText(call("_build_html", recordDict(info), pyText(theme)));
}

QString errorPageHtml(const QString& title, const QString& message, const QString& subtitle, const QString& theme)
{
    py::gil_scoped_acquire gil;
    // An empty subtitle arrives as "", which is false in Python, so the renderer skips its line.
    return qtText(call("_build_error_html", pyText(title), pyText(message), pyText(subtitle), pyText(theme)));
}

std::optional<QString> cleanDocumentation(const QString& text)
{
    py::gil_scoped_acquire gil;
    return optionalText(call("_clean_doc", pyText(text)));
}

QString cutDocumentation(const QString& text)
{
    py::gil_scoped_acquire gil;
    return qtText(call("_cut_doc", pyText(text)));
}

std::optional<QString> callableSignature(py::handle function, const QString& nodeName, const QString& className)
{
    py::gil_scoped_acquire gil;
    return optionalText(call("_callable_signature", function, pyText(nodeName), pyText(className)));
}

std::optional<QString> infoText(const NodeInfo& info)
{
    py::gil_scoped_acquire gil;
    return optionalText(call("_format_info", recordDict(info)));
}

} // namespace plexora::docs
