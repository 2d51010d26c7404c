#pragma once
// Theme identity: is the user interface light or dark, and the host's style sheet on a widget.
//
// The host's theme manager decides when it can be reached; otherwise the brightness of the
// application palette does. Nothing is cached: each call asks the host and the palette again, so
// a caller that calls after the host switched themes gets the new answer.
//
// The host context is a Python object (the host's application context). It is found either
// given directly or by walking from a widget up through its parent widgets; a C++ widget carries
// a context by deriving from AppContextCarrier, a Python object by its attribute `app_context`.
//
// Of the host this module uses only: context.get_component("theme_manager"), and on the manager
// get_current_theme() (or the attribute current_theme when that method is missing) and
// get_theme_stylesheet(). Failures of those calls are swallowed and the palette decides; failures
// while walking widgets or reading the palette reach the caller.
//
// GUI thread only. The functions take the GIL themselves when they talk to the host; without a
// running interpreter they resolve from the palette alone.

#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <QLatin1String>
#include <QString>

class QWidget;

namespace plexora::theming {

/// The two theme identifiers. Consumers compare with kLightTheme exactly; anything else is dark.
inline constexpr QLatin1String kLightTheme("light");
inline constexpr QLatin1String kDarkTheme("dark");

/// Window colours with an HSL lightness (0..255) at or above this are a light theme.
inline constexpr int kLightPaletteThreshold = 140;

/// "light" or "dark". `appContext`, when given and not None, is the context and `widget` is not
/// looked at; otherwise the context is looked for on `widget` and its parent widgets.
PLEXORA_API QString resolveThemeId(QWidget* widget = nullptr, pybind11::handle appContext = {});

/// The same resolution for Python callers: `widget` is any Python object. It carries a context in
/// its attribute `app_context`; the walk steps to the result of its callable `parent` only while
/// that result is a Qt widget (an instance of PySide6.QtWidgets.QWidget, when that module is
/// loaded). Requires the GIL.
PLEXORA_API QString resolveThemeIdFromObject(pybind11::handle widget, pybind11::handle appContext);

/// True exactly when resolveThemeId with the same arguments gives "light".
PLEXORA_API bool isLightTheme(QWidget* widget = nullptr, pybind11::handle appContext = {});

/// Sets the host's style sheet followed by extraWidgetQss() on `widget` itself (never on the
/// ancestor that supplied the context). Changes nothing when there is no context, no theme
/// manager, or an empty style sheet; reports nothing.
PLEXORA_API void applyOrvaneStylesheet(QWidget* widget, pybind11::handle appContext = {});

/// Python form: `widget` is any object offering setStyleSheet(text). Requires the GIL.
PLEXORA_API void applyOrvaneStylesheetToObject(pybind11::handle widget, pybind11::handle appContext);

/// Rules appended after the host's style sheet so that the node canvas view stays transparent
/// and borderless under any host theme.
QString extraWidgetQss();

/// The theme decided from the application palette alone: "dark" when there is no GUI
/// application object.
QString paletteThemeId();

} // namespace plexora::theming
