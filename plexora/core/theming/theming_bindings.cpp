// Python face of the theme module. Colours come back as plain (red, green, blue[, alpha]) tuples,
// since Python here has no Qt binding to hold QColor objects.

#include <pybind11/pybind11.h>

#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"
#include "support/qt_text.hpp"

#include <string>

namespace py = pybind11;
using namespace plexora::theming;

namespace {

/// The theme argument must be a plain str; a subclass of str is refused as well.
QString themeArgument(py::handle theme)
{
    // Testing before the cast lets the error name the type that arrived: passing None gives "theme
    // must be str, not NoneType". The exact check also turns away bytes, which the string cast
    // below would accept.
    if (!PyUnicode_CheckExact(theme.ptr()))
        throw py::type_error("theme must be str, not " + std::string(Py_TYPE(theme.ptr())->tp_name));
    // The text goes through UTF-8, so a str that cannot be encoded, such as one with a lone
    // surrogate, fails in the cast. The value itself is not compared with the two identifiers:
    // "blue" gets through and is left to the colour and style functions.
    return QString::fromStdString(theme.cast<std::string>());
}

py::tuple rgbTuple(const Rgb& rgb) { return py::make_tuple(rgb.red, rgb.green, rgb.blue); }

// The channels are QColor's integers from 0 to 255, so an opaque white comes back as (255, 255,
// 255, 255).
py::tuple rgbaTuple(const QColor& color)
{
    return py::make_tuple(color.red(), color.green(), color.blue(), color.alpha());
}

void initIdentity(py::module_& m)
{
    // Both arguments are taken as plain Python objects, so pybind11 does no type check on them and
    // a missing one arrives as None, not as a null handle. The GIL is held for the call, which
    // resolveThemeIdFromObject requires.
    m.def("resolve_theme_id",
          [](py::object widget, py::object appContext) {
              return plexora::pyText(resolveThemeIdFromObject(widget, appContext));
          },
          py::arg("widget") = py::none(), py::arg("app_context") = py::none(),
          "The theme identifier, \"light\" or \"dark\": from the host's theme manager when a "
          "context is given or found on the widget and its parents, else from the brightness of "
          "the application palette.");
    m.def("is_light_theme",
          [](py::object widget, py::object appContext) {
              // Goes through the same resolver as resolve_theme_id and compares the whole
              // identifier, so the two functions cannot follow different rules.
              return resolveThemeIdFromObject(widget, appContext) == kLightTheme;
          },
          py::arg("widget") = py::none(), py::arg("app_context") = py::none(),
          "True exactly when resolve_theme_id with the same arguments gives \"light\".");
    m.def("apply_orvane_stylesheet",
          [](py::object widget, py::object appContext) { applyOrvaneStylesheetToObject(widget, appContext); },
          py::arg("widget"), py::arg("app_context") = py::none(),
          "Set the host's style sheet, followed by extra_widget_qss(), on the widget itself. "
          "Changes nothing when no context, theme manager or style sheet is found.");
    m.def("extra_widget_qss", [] { return plexora::pyText(extraWidgetQss()); },
          "Rules appended to the host style sheet that keep the canvas view transparent and "
          "borderless.");
}

void initStyles(py::module_& m)
{
    m.def("canvas_colors",
          [](py::object theme) {
              // Both triples are read from one CanvasColors value, so background and grid belong
              // to the same theme. The order in the tuple is the contract, as the callers get no
              // names.
              const CanvasColors colors = canvasColors(themeArgument(theme));
              return py::make_tuple(rgbTuple(colors.background), rgbTuple(colors.grid));
          },
          py::arg("theme"), "(background, grid) RGB triples of the node canvas.");
    m.def("explorer_colors",
          [](py::object theme) {
              py::dict result;
              for (const auto& [key, color] : explorerColors(themeArgument(theme)).entries())
                  result[plexora::pyText(key)] = rgbaTuple(color);
              return result;
          },
          py::arg("theme"),
          "Node explorer row colours as a new dict of (red, green, blue, alpha) tuples under "
          "category_bg, category_fg, package_bg, package_fg and node_fg.");
    m.def("monospace_family", [] { return plexora::pyText(monospaceFamily()); },
          "The monospace font family for this platform.");
    m.def("code_editor_qss", [](py::object theme) { return plexora::pyText(codeEditorQss(themeArgument(theme))); },
          py::arg("theme"), "Style sheet for QPlainTextEdit code views.");
    m.def("copy_button_qss", [](py::object theme) { return plexora::pyText(copyButtonQss(themeArgument(theme))); },
          py::arg("theme"), "Style sheet for the code panel's copy button.");
    m.def("gutter_colors",
          [](py::object theme) {
              // One lookup supplies both colours. Unlike the canvas triples, these keep their
              // alpha channel.
              const GutterColors colors = gutterColors(themeArgument(theme));
              return py::make_tuple(rgbaTuple(colors.background), rgbaTuple(colors.lineNumbers));
          },
          py::arg("theme"), "(gutter background, line numbers) as (red, green, blue, alpha) tuples.");
    m.def("search_dialog_qss", [](py::object theme) { return plexora::pyText(searchDialogQss(themeArgument(theme))); },
          py::arg("theme"), "Style sheet for the node search popup.");
    m.def("instruction_label_qss",
          [](py::object theme) { return plexora::pyText(instructionLabelQss(themeArgument(theme))); },
          py::arg("theme"), "Style sheet for instruction labels.");
}

} // namespace

// The name given here must equal the file name of the extension module, because Python looks for
// an init function built from it when importing.
PYBIND11_MODULE(theming, m)
{
    // The setting lasts as long as this object lives and is read while each def builds its
    // docstring. It therefore has to be created before initIdentity and initStyles run; otherwise
    // generated signatures would be put in front of the texts written above.
    py::options options;
    options.disable_function_signatures();
    m.doc() = "Light or dark theme resolution, colour sets and style sheet fragments shared by "
              "every window and panel of the editor.";
    initIdentity(m);
    initStyles(m);
}
