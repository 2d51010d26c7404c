// Start-up: title, status bar, layout, paths, the host context, theme application.

#include "window_fixture.hpp"

#include "ui/canvas_window/safe_properties_bin.hpp"

#include "core/theming/theme_styles.hpp"

#include "nodegraph/node_graph.hpp"

#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>

namespace window_test {
namespace {

// A host context: root path, an event bus recording subscriptions, a theme manager.
constexpr const char* kHostContext = R"(
import types
class Bus:
    def __init__(self):
        self.handlers = {}
    def subscribe(self, name, handler):
        self.handlers.setdefault(name, []).append(handler)
class Themes:
    def __init__(self, theme, sheet):
        self.theme, self.sheet = theme, sheet
    def get_current_theme(self):
        return self.theme
    def get_theme_stylesheet(self):
        return self.sheet
themes = Themes("light", "QWidget { color: #101010; }")
bus = Bus()
context = types.SimpleNamespace(root_path="/srv/orvane", event_bus=bus,
                                get_component=lambda name: themes if name == "theme_manager" else None)
bare = types.SimpleNamespace()
)";

// The text must match exactly and the first match wins. Without one the result is null, so a
// caller has to check it before using the button.
QPushButton* button(Plexora& window, const QString& text)
{
    for (QPushButton* candidate : window.findChildren<QPushButton*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

TEST_F(WindowTest, StartsWithoutHostContext)
{
    auto window = makeWindow();
    EXPECT_EQ(window->windowTitle(), "Plexora");
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->statusBar()->styleSheet(), "background-color: #16825d; color: #ffffff;");
    // The number is worked out from the node list, so adding a built-in class does not break the
    // test: 40 classes give "Ready - 40 basic nodes loaded".
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("Ready - %1 basic nodes loaded").arg(plexora::ui::builtinNodeClasses().size()))
        << "the whole node list, the if/else merge class that the explorer never lists included";
    // With no host to name a root, the folder of the running program is used: /opt/app/bin/tool
    // gives /opt/app/bin.
    EXPECT_EQ(window->root(), QFileInfo(QCoreApplication::arguments().first()).path());
    EXPECT_TRUE(window->appContext().is_none());
    EXPECT_EQ(QFileInfo(window->extensionRoot()).fileName(), "orvane_ext_plexora");
    EXPECT_EQ(window->hotkeyPath(), window->extensionRoot() + "/hotkeys/hotkeys.json");
    EXPECT_FALSE(window->isAsyncLoading());
}

TEST_F(WindowTest, LaysOutDocksCanvasAndCodePanel)
{
    auto window = makeWindow();
    EXPECT_EQ(window->explorerDock()->windowTitle(), "Nodes Explorer");
    EXPECT_EQ(window->explorerDock()->maximumWidth(), 370);
    EXPECT_EQ(window->dockWidgetArea(window->explorerDock()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(window->nodeFilter()->placeholderText(), "Filter nodes...");
    ASSERT_NE(button(*window, "Reload"), nullptr);
    EXPECT_EQ(button(*window, "Reload")->toolTip(), "Clear all caches and reload all nodes");
    EXPECT_NE(button(*window, "Create Node"), nullptr);
    EXPECT_NE(button(*window, "Manage Packages"), nullptr);
    EXPECT_EQ(window->propertiesDock()->windowTitle(), "Properties");
    // isHidden() reports the dock's own state. This window is never shown, so isVisible() would be
    // false for every widget in it and prove nothing.
    EXPECT_TRUE(window->propertiesDock()->isHidden());
    EXPECT_EQ(window->propertiesDock()->widget(), window->propertiesBin());
    EXPECT_TRUE(window->codeViewPanel()->isHidden());
    // The panel's parent must be the splitter itself, with the graph in its first place.
    auto* splitter = qobject_cast<QSplitter*>(window->codeViewPanel()->parentWidget());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->widget(0), window->graphWidget());
    // Under this policy Qt makes no context menu event from a right click and passes none to the
    // parent; the click reaches the graph widget as a plain mouse event.
    EXPECT_EQ(window->graphWidget()->contextMenuPolicy(), Qt::PreventContextMenu);
}

TEST_F(WindowTest, TakesRootAndThemeFromTheHostAndFollowsItsThemeEvents)
{
    // Has to run before makeWindow(), because `context`, `bus` and `themes` exist in the namespace
    // only afterwards.
    run(kHostContext);
    auto window = makeWindow(ns["context"]);
    EXPECT_EQ(window->root(), "/srv/orvane");
    EXPECT_EQ(window->theming(), "light");
    // Only the start is compared, so the window may add rules of its own after the host's sheet.
    EXPECT_TRUE(window->styleSheet().startsWith("QWidget { color: #101010; }"));
    // Exactly one subscription: a second would apply each theme change twice, and the calls below
    // reach only handler 0.
    ASSERT_EQ(py::len(eval("bus.handlers['theme_changed']")), 1u);

    // The host's theme changes here without an event, so the window must stay light until its
    // handler has run.
    run("themes.theme = 'dark'; themes.sheet = ''");
    // A list is refused as event data with a Python error, and the theme has not changed by then.
    EXPECT_THROW(eval("bus.handlers['theme_changed'][0]([])"), py::error_already_set);
    EXPECT_EQ(window->theming(), "light");
    // An empty dict is enough, so the new theme comes from the theme manager and not from the
    // event's data.
    eval("bus.handlers['theme_changed'][0]({})");
    EXPECT_EQ(window->theming(), "dark");
    EXPECT_EQ(window->propertiesBin()->currentTheme(), "dark");
    EXPECT_TRUE(window->styleSheet().startsWith("QWidget { color: #101010; }")) << "an empty host sheet changes none";

    // The bus still holds the handler after the window is gone. Calling it then must neither raise
    // an error nor touch the destroyed window.
    window.reset();
    eval("bus.handlers['theme_changed'][0]({})");
}

TEST_F(WindowTest, AContextWithoutMembersFallsBack)
{
    run(kHostContext);
    // `bare` has no attributes at all, so looking up the root must not fail on a missing one. The
    // context itself is still kept.
    auto window = makeWindow(ns["bare"]);
    EXPECT_EQ(window->root(), QFileInfo(QCoreApplication::arguments().first()).path());
    EXPECT_FALSE(window->appContext().is_none());
}

TEST_F(WindowTest, AnEmptyMenuPathIsUsedAsGiven)
{
    // An optional that holds an empty QString is not the same as nullopt: nullopt selects the
    // default hotkeys.json, while a given path is kept even when empty.
    auto window = makeWindow(py::none(), false, QString());
    EXPECT_EQ(window->hotkeyPath(), "");
}

TEST_F(WindowTest, IconsAreNewOnEveryCallAndOnlyForKnownNames)
{
    const QIcon first = Plexora::getIcon("refresh");
    const QIcon second = Plexora::getIcon("refresh");
    EXPECT_FALSE(first.isNull());
    // Copies of one QIcon share a cache key, so different keys show that the second call built a
    // new icon instead of handing out a stored one.
    EXPECT_NE(first.cacheKey(), second.cacheKey());
    EXPECT_TRUE(Plexora::getIcon("other").isNull());
}

} // namespace
} // namespace window_test
