#pragma once
// Shared pieces of the editor window tests: a window on a temporary home folder, node classes
// made in Python the way node sources deliver them, a captured root log, and event pumping.

#include <pybind11/embed.h>

#include "ui/canvas_window/canvas_window.hpp"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace window_test {

namespace py = pybind11;
using plexora::ui::Plexora;

// Hidden, as the pybind11 members it holds are: a test binary exports nothing.
class [[gnu::visibility("hidden")]] WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A window without host context, loading synchronously unless `async`.
    std::unique_ptr<Plexora> makeWindow(py::object context = py::none(), bool async = false,
                                        std::optional<QString> hotkeyPath = std::nullopt);
    /// A Python node class as node sources deliver them (identifier, display name, class name);
    /// its callable adds its two arguments.
    py::object nodeClass(const std::string& identifier, const std::string& nodeName, const std::string& className);
    /// Adds node classes to the window's list, registers them and rebuilds the explorer.
    void addClasses(Plexora& window, const std::vector<py::object>& classes);
    /// Python `exec` in the test namespace.
    void run(const std::string& code);
    py::object eval(const std::string& expression);
    /// Processes events (GIL released) for `ms` milliseconds.
    void pump(int ms = 0);
    /// Processes events until `condition` holds, at most `ms` milliseconds; whether it holds. For
    /// what comes after a delay of Qt's own (a submenu opens a moment after its entry is clicked),
    /// which a fixed pump may miss on a loaded machine.
    bool waitFor(const std::function<bool()>& condition, int ms = 5000);
    /// Formatted root-log messages since SetUp, optionally of one level.
    std::vector<std::string> logs(const std::string& level = {}) const;
    bool logged(const std::string& level, const std::string& message) const;

    /// Texts of the explorer rows, depth first, indented by depth with "|".
    static std::vector<std::string> treeRows(const Plexora& window, bool visibleOnly = false);

    std::unique_ptr<QTemporaryDir> home;
    QByteArray savedHome;
    py::dict ns;
    py::object capture;
};

} // namespace window_test
