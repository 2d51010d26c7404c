// Theme resolution against the real application palette and C++ widgets that carry the host
// context; colour objects as C++ callers receive them.

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include "core/theming/app_context_carrier.hpp"
#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace py = pybind11;
using namespace plexora::theming;

namespace {

/// Fake host objects: a context whose theme manager reports `name` and style sheet `sheet`.
py::object makeContext(py::object name, py::object sheet)
{
    // The classes are defined in a dictionary of their own, so repeated calls leave nothing behind
    // in the interpreter's main module.
    py::dict scope;
    py::exec(R"(
class Manager:
    def __init__(self, name, sheet):
        self.name, self.sheet = name, sheet
    def get_current_theme(self):
        return self.name
    def get_theme_stylesheet(self):
        return self.sheet

class Context:
    def __init__(self, manager):
        self.manager = manager
    def get_component(self, name):
        return self.manager if name == "theme_manager" else None
)",
             scope);
    // The context answers to the component name theme_manager alone and gives None for others, so
    // a lookup under another name finds no theme.
    return scope["Context"](scope["Manager"](name, sheet));
}

// A widget that also carries a host context, for lookups that walk up the parent chain. It owns a
// reference to the Python object, because appContext() hands out a borrowed handle that is valid
// no longer than that reference.
class CarrierWidget : public QWidget, public plexora::AppContextCarrier {
public:
    explicit CarrierWidget(py::object context) : m_context(std::move(context)) {}
    py::handle appContext() const override { return m_context; }

private:
    py::object m_context;
};

/// Sets the application palette's window colour to a grey of the given HSL lightness.
class PaletteScope {
public:
    // The palette belongs to the whole application, so the old one is saved before the change and
    // put back by the destructor, also when a failed ASSERT leaves the test early. Otherwise later
    // tests would resolve themes against this grey.
    explicit PaletteScope(int lightness) : m_saved(QApplication::palette())
    {
        QPalette palette = m_saved;
        palette.setColor(QPalette::Window, QColor::fromHsl(0, 0, lightness));
        QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

} // namespace

TEST(ThemeIdentity, PaletteLightnessThresholdIs140)
{
    {
        // The threshold itself counts as light: 140 is light and 139 is dark. The separate blocks
        // restore the palette between the two checks.
        PaletteScope scope(140);
        EXPECT_EQ(resolveThemeId(), "light");
        EXPECT_TRUE(isLightTheme());
    }
    {
        PaletteScope scope(139);
        EXPECT_EQ(resolveThemeId(), "dark");
        EXPECT_FALSE(isLightTheme());
    }
}

TEST(ThemeIdentity, HostWithoutAnAnswerFallsBackToTheLightPalette)
{
    PaletteScope scope(240);
    // None, the empty string and 0 are all false in Python and count as no answer, so the light
    // grey decides. The py::object wrappers give the list one element type.
    for (py::object name : {py::object(py::none()), py::object(py::str("")), py::object(py::int_(0))}) {
        py::object context = makeContext(name, py::str(""));
        EXPECT_EQ(resolveThemeId(nullptr, context), "light");
        EXPECT_EQ(resolveThemeIdFromObject(py::none(), context), "light");
    }
    // A name that is given beats the palette: the result is dark although the window colour is
    // light.
    EXPECT_EQ(resolveThemeId(nullptr, makeContext(py::str("Monokai"), py::str(""))), "dark");
}

TEST(ThemeIdentity, ContextCarriedByAnAncestorWidgetIsUsed)
{
    // The dark grey makes the palette answer dark, so light can come from the carrier alone, which
    // is two parents above the field.
    PaletteScope scope(20);
    CarrierWidget window(makeContext(py::str("Solarized Light"), py::str("")));
    QWidget panel(&window);
    QWidget field(&panel);
    EXPECT_EQ(resolveThemeId(&field), "light");

    // Braces are needed here, since round brackets around py::none() would declare a function. A
    // carrier holding None counts as no context, and the palette decides again.
    CarrierWidget empty{py::none()};
    QWidget inside(&empty);
    EXPECT_EQ(resolveThemeId(&inside), "dark");
}

TEST(ThemeIdentity, GivenContextWinsOverTheWidgetChain)
{
    PaletteScope scope(20);
    // The window carries light, so a light result would mean the widget chain was asked before the
    // context that was passed in.
    CarrierWidget window(makeContext(py::str("light"), py::str("")));
    EXPECT_EQ(resolveThemeId(&window, makeContext(py::str("dark"), py::str(""))), "dark");
}

TEST(HostStyleSheet, IsSetOnTheWidgetNotOnTheCarrier)
{
    CarrierWidget window(makeContext(py::str("dark"), py::str("QLabel { color: red; }")));
    // A known sheet on the carrier shows whether the call writes to it by mistake. The carrier
    // supplies the host's sheet, and the dialog alone receives it, with the extra rules appended.
    window.setStyleSheet("QWidget {}");
    QWidget dialog(&window);
    applyOrvaneStylesheet(&dialog);
    EXPECT_EQ(dialog.styleSheet(), "QLabel { color: red; }" + extraWidgetQss());
    EXPECT_EQ(window.styleSheet(), "QWidget {}");
}

TEST(HostStyleSheet, EmptyMissingOrNonTextSheetChangesNothing)
{
    for (py::object sheet : {py::object(py::str("")), py::object(py::none()), py::object(py::int_(7))}) {
        CarrierWidget window(makeContext(py::str("dark"), sheet));
        window.setStyleSheet("QWidget {}");
        applyOrvaneStylesheet(&window);
        EXPECT_EQ(window.styleSheet(), "QWidget {}");
    }
    // This widget has no carrier among its parents and so no host sheet to apply.
    QWidget orphan;
    orphan.setStyleSheet("QWidget {}");
    applyOrvaneStylesheet(&orphan);
    EXPECT_EQ(orphan.styleSheet(), "QWidget {}");
}

TEST(ThemeColours, ExplorerColoursAreQColorsInKeyOrder)
{
    const auto entries = explorerColors("light").entries();
    // Stops the test before the fixed indices below could run past the end.
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0].first, "category_bg");
    EXPECT_EQ(entries[0].second, QColor(210, 218, 235, 160));
    EXPECT_EQ(entries[4].first, "node_fg");
    EXPECT_EQ(entries[4].second.alpha(), 255);
    // Theme ids are compared with their case, so Light does not get the colours of light. The same
    // holds for LIGHT on the canvas below.
    EXPECT_EQ(explorerColors("Light").categoryBg, QColor(80, 80, 120, 100));
}

TEST(ThemeColours, GutterAndCanvas)
{
    EXPECT_EQ(gutterColors("dark").background, QColor(37, 37, 38));
    EXPECT_EQ(gutterColors("light").lineNumbers, QColor(110, 110, 110));
    // The extra brackets keep the commas inside Rgb{...} from splitting the macro's arguments.
    EXPECT_EQ(canvasColors("light").grid, (Rgb{210, 210, 210}));
    EXPECT_EQ(canvasColors("LIGHT").background, (Rgb{50, 50, 50}));
}

TEST(ThemeColours, MonospaceFamilyComparesWholePlatformNames)
{
    EXPECT_EQ(monospaceFamilyFor("darwin"), "Monaco");
    EXPECT_EQ(monospaceFamilyFor("win32"), "Consolas");
    EXPECT_EQ(monospaceFamilyFor("cygwin"), "DejaVu Sans Mono");
    EXPECT_EQ(monospaceFamilyFor("darwin22"), "DejaVu Sans Mono");
}
