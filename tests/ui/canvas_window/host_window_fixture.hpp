#pragma once
// An editor window inside the real host (its Python, theme manager and console) on a temporary
// home folder, for tests of what the window looks like in either theme.

#include "window_fixture.hpp"

#include "host/app_context.hpp"
#include "host/host_python.hpp"
#include "host/host_window.hpp"
#include "host/theme_manager.hpp"

#include <memory>

namespace window_test {

/// The host program on the home folder `home`, its Python set up as the host program sets it up.
inline std::unique_ptr<orvane::HostWindow> startHost(const QString& home)
{
    orvane::installHostPython();
    orvane::installQtShim();
    return std::make_unique<orvane::HostWindow>(home);
}

/// The host's context as an editor window opened inside it takes it.
inline py::object contextOf(orvane::HostWindow& host)
{
    return py::cast(host.context(), py::return_value_policy::reference);
}

class [[gnu::visibility("hidden")]] HostWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        host = startHost(home->path());
        window = makeWindow(contextOf(*host));
        window->resize(1400, 900);
    }
    void TearDown() override
    {
        window.reset();
        host.reset();
        WindowTest::TearDown();
    }
    void setTheme(const QString& theme)
    {
        host->context()->themeManager()->setTheme(theme);
        pump();
    }

    std::unique_ptr<orvane::HostWindow> host;
    std::unique_ptr<Plexora> window;
};

} // namespace window_test
