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

class [[gnu::visibility("hidden")]] HostWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        orvane::installHostPython();
        orvane::installQtShim();
        host = std::make_unique<orvane::HostWindow>(home->path());
        window = makeWindow(py::cast(host->context(), py::return_value_policy::reference));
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
