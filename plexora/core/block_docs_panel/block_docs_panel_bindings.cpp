// Python face of the information panel module: its constants and palettes, the renderers, and
// the information functions on Python node classes. The panel widget and node views are C++
// only; the badge functions accept no node view (None) and then do nothing.

#include <pybind11/pybind11.h>

#include "core/block_docs_panel/doc_rendering.hpp"
#include "core/block_docs_panel/info_badge.hpp"
#include "core/block_docs_panel/panel_palettes.hpp"
#include "core/block_docs_panel/node_info.hpp"
#include "support/py_errors.hpp"

#include <QEvent>

namespace py = pybind11;

namespace {

using namespace plexora::docs;

} // namespace

PYBIND11_MODULE(block_docs_panel, m)
{
    m.doc() = "Node information panel: palettes, rich-text renderers and node class information.";

    m.attr("_PANEL_WIDTH") = kPanelWidth;
    m.attr("_MAX_DOC_CHARS") = kMaxDocChars;
    m.attr("_HOVER_MARGIN") = kHoverMargin;
    m.attr("_PANEL_GAP") = kPanelGap;
    m.attr("_INFO_ICON_PATH") = infoIconPath().toStdString();
    m.attr("_INFO_ICON_SIZE") = kInfoIconSize;
    // Exported as a plain int, so Python code can compare it with an event type's number without a
    // binding for the Qt enumeration.
    m.attr("_EVENT_APP_DEACTIVATE") = static_cast<int>(QEvent::ApplicationDeactivate);

    // The first use of the namespace runs the whole rendering source, so an error in that source
    // surfaces as a failed import of this module. `rendering` is another reference to the shared
    // dict, not a copy.
    const py::dict rendering = detail::renderingNamespace();
    m.attr("_HL_DARK") = rendering["_HL_DARK"];
    m.attr("_HL_LIGHT") = rendering["_HL_LIGHT"];
    // Single-colour aliases: the dark palette's entries, whatever the theme.
    const py::dict dark = rendering["_HL_DARK"];
    // Each pair is the exported name and its palette key, so `_HL_KW` becomes the dark palette's
    // "kw" colour. The first pair is spelled out because the element type of the braced list is
    // deduced from it. A key absent from the palette raises KeyError and the import fails.
    for (const auto& [alias, key] : {std::pair{"_HL_KW", "kw"}, {"_HL_BUILTIN", "builtin"}, {"_HL_STRING", "string"},
                                     {"_HL_NUMBER", "number"}, {"_HL_COMMENT", "comment"}, {"_HL_PARAM", "param"},
                                     {"_HL_TYPE", "type"}, {"_HL_HEADING", "heading"}, {"_HL_DEFAULT", "default"}})
        m.attr(alias) = dark[key];
    // These are the very objects the C++ pages are built with, so Python callers and the panel
    // follow the same rules. Renaming one in the rendering source means renaming it here too, or
    // the import stops with KeyError.
    for (const char* name : {"_PY_KEYWORDS", "_PY_BUILTINS", "_CODE_TOKEN_RE", "_INLINE_CODE_RE", "_TRACEBACK_FILE_RE",
                             "_EXCEPTION_LINE_RE", "_DOC_HEADING_RE", "_PARAM_LINE_RE", "_hl", "_code_line_to_html",
                             "_inline_code_to_html", "_looks_like_code", "_error_message_to_html",
                             "_docstring_to_html", "_signature_to_html", "resolve_node_class", "_get_own_docstring",
                             "get_node_signature", "get_node_info", "format_node_info_text"})
        m.attr(name) = rendering[name];

    // The argument check comes first; for None the answer is None, meaning there is no icon item.
    m.def(
        "get_node_info_icon_item", [](const py::object& nodeView) -> py::object {
            plexora::requireNone(nodeView, "node views");
            return py::none();
        },
        py::arg("node_view"));
    m.def(
        "attach_node_info_icon", [](const py::object& nodeView) -> py::object {
            plexora::requireNone(nodeView, "node views");
            return py::none();
        },
        py::arg("node_view"));
    // The lambda returns nothing, which Python also sees as None.
    m.def("position_node_info_icon", [](const py::object& nodeView) { plexora::requireNone(nodeView, "node views"); }, py::arg("node_view"));
}
