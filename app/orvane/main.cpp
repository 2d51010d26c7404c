// orvane: the host program. It starts Qt and the embedded interpreter (the system's CPython, with
// the built extension package from <exe dir>/../python on sys.path and the user's environment
// under ~/.orvane), opens the main window, then loads the Plexora editor as its extension.
// The GUI thread waits in the event loop without the GIL; everything that enters Python from Qt
// takes it.

#include "script_runner.hpp"

#include "host/extension_entry.hpp"
#include "host/host_python.hpp"
#include "host/host_window.hpp"
#include "host/sigint_watch.hpp"
#include "host/user_environment.hpp"
#include "common/log.hpp"

#include <pybind11/embed.h>

#include <QApplication>
#include <QDir>
#include <QStatusBar>
#include <QTimer>

#include <iostream>
#include <string_view>

namespace py = pybind11;

namespace {

// The build's package folder, found from where the program lies.
void addPackageFolder(const QString& exeDir)
{
    const QString packages = QDir::cleanPath(exeDir + QStringLiteral("/../python"));
    if (QDir(packages).exists())
        py::module_::import("sys").attr("path").attr("insert")(0, packages.toStdString());
}

constexpr const char* kUsage =
    "Usage: orvane [--run FILE [--quit]]\n"
    "\n"
    "Starts the Orvane workbench with the Plexora editor.\n"
    "\n"
    "Options:\n"
    "  --run FILE  once the editor has loaded, run the Python file FILE in the console, where\n"
    "              `plexora` is the editor window\n"
    "  --quit      with --run: leave when FILE has run; the exit status is 1 when it raised\n"
    "  -h, --help  show this help and leave\n";

// True when the command line asks for help (read before Qt, which needs no display for it).
bool wantsHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--run") {
            ++i; // FILE may be named anything, "--help" too
            continue;
        }
        if (argument == "--help" || argument == "-h")
            return true;
    }
    return false;
}

// `--run FILE` and `--quit` (see script_runner.hpp); the path is empty without --run.
struct RunOptions {
    QString path;
    bool quit = false;
};

RunOptions runOptions(const QStringList& arguments)
{
    RunOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--run") && i + 1 < arguments.size())
            options.path = arguments[++i];
        else if (arguments[i] == QLatin1String("--quit"))
            options.quit = true;
    }
    return options;
}

int runHost(QApplication& app)
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    addPackageFolder(exeDir);
    QString environmentError;
    const bool environmentReady =
        orvane::user_environment::prepare(orvane::user_environment::defaultLocation(), &environmentError);
    if (!environmentReady)
        plexora::log::warning("The user Python environment is not available: " + environmentError.toStdString());
    orvane::installHostPython();
    orvane::installQtShim();
    orvane::sigint_watch::install(&app);

    auto window = std::make_unique<orvane::HostWindow>(QDir::cleanPath(exeDir + QStringLiteral("/..")));
    auto* extension = new orvane::ExtensionEntry(window.get());
    window->show();
    if (!environmentReady)
        window->statusBar()->showMessage(QObject::tr("Packages cannot be installed: %1").arg(environmentError));
    // Load the editor once the host window is on screen.
    QTimer::singleShot(0, extension, [extension] { extension->load(); });
    const RunOptions run = runOptions(QCoreApplication::arguments());
    if (!run.path.isEmpty())
        (new ScriptRunner(window.get(), extension, run.path, run.quit))->start();

    int result = 0;
    {
        py::gil_scoped_release release;
        result = app.exec();
    }
    extension->unload();
    window.reset();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (wantsHelp(argc, argv)) {
        std::cout << kUsage;
        return 0;
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));

    py::scoped_interpreter interpreter(true, argc, argv, false);
    try {
        return runHost(app);
    } catch (py::error_already_set& error) {
        plexora::log::error(std::string("The host stopped on a Python error: ") + error.what());
        return 1;
    }
}
