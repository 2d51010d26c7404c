/*
 * Gives the embedded interpreter a virtual environment. prepare() reuses one that is already there
 * or has a child process build it, then reorders sys.path and finally sets sys.executable. Python
 * exceptions raised on the way end in prepare(), which turns them into the same false-plus-message
 * result as a failed creation.
 */
#include "host/user_environment.hpp"

#include <pybind11/pybind11.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace py = pybind11;

namespace orvane::user_environment {
namespace {

constexpr int kCreateTimeoutMs = 180000;

// Taken from the Python headers at compile time, e.g. "3.12"; it goes into both the interpreter's
// file name and the site-packages path.
QString pythonVersion() { return QStringLiteral("%1.%2").arg(PY_MAJOR_VERSION).arg(PY_MINOR_VERSION); }

QString basePython()
{
    // base_exec_prefix names the underlying installation even when Python itself runs from a
    // virtual environment.
    py::module_ sys = py::module_::import("sys");
    const QString prefix = QString::fromStdString(sys.attr("base_exec_prefix").cast<std::string>());
    return prefix + QStringLiteral("/bin/python") + pythonVersion();
}

QString sitePackages(const QString& location)
{
    return location + QStringLiteral("/lib/python") + pythonVersion() + QStringLiteral("/site-packages");
}

bool systemPipAvailable()
{
    // find_spec looks pip up without importing it.
    return !py::module_::import("importlib.util").attr("find_spec")("pip").is_none();
}

bool createVenv(const QString& location, QString* error)
{
    const QString python = basePython();
    if (!QFileInfo(python).isExecutable()) {
        *error = QStringLiteral("the interpreter %1 was not found").arg(python);
        return false;
    }
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("venv"), QStringLiteral("--system-site-packages")};
    if (systemPipAvailable())
        arguments << QStringLiteral("--without-pip");
    arguments << location;
    QDir().mkpath(QFileInfo(location).absolutePath());

    QProcess process;
    // Error output joins standard output, so the failure message below can quote it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    bool finished = false;
    {
        // Lets other Python threads run during a wait of up to 180000 ms (three minutes); nothing
        // in this block may touch Python objects.
        py::gil_scoped_release release;
        process.start(python, arguments);
        finished = process.waitForFinished(kCreateTimeoutMs);
    }
    // waitForFinished() is false both when the process could not start and when the time ran out,
    // so the exit status only counts after a finished run.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Only the last output line is quoted; in a Python traceback that is the line with the
        // exception.
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        *error = QStringLiteral("creating the environment %1 failed%2").arg(location,
                 output.isEmpty() ? QString() : QStringLiteral(": ") + output.section(QLatin1Char('\n'), -1));
        if (!finished)
            process.kill();
        return false;
    }
    return true;
}

// site.addsitedir appends; a venv puts its packages before the system's, and so do we.
void addSitePackages(const QString& path)
{
    py::module_ sys = py::module_::import("sys");
    py::list sysPath = sys.attr("path");
    const std::string entry = path.toStdString();
    // Unlike a plain append to sys.path, addsitedir also processes the folder's .pth files.
    py::module_::import("site").attr("addsitedir")(entry);
    py::list reordered;
    bool placed = false;
    // Rebuilds the list with the entry once, before the first path containing "-packages"
    // (site-packages or dist-packages). For example, [/usr/lib/python3.12,
    // /usr/lib/python3/dist-packages, venv] becomes [/usr/lib/python3.12, venv,
    // /usr/lib/python3/dist-packages].
    for (const auto& item : sysPath) {
        const std::string text = py::str(item).cast<std::string>();
        if (text == entry)
            continue;
        if (!placed && (text.find("-packages") != std::string::npos)) {
            reordered.append(entry);
            placed = true;
        }
        reordered.append(item);
    }
    if (!placed)
        reordered.append(entry);
    sys.attr("path") = reordered;
    // Import finders cache folder listings; clearing them makes newly added packages visible.
    py::module_::import("importlib").attr("invalidate_caches")();
}

} // namespace

QString defaultLocation() { return QDir::homePath() + QStringLiteral("/.orvane/venv"); }

QString pythonPath(const QString& location) { return location + QStringLiteral("/bin/python") + pythonVersion(); }

bool prepare(const QString& location, QString* error)
{
    const QString absolute = QFileInfo(location).absoluteFilePath();
    try {
        // The interpreter's name includes the version, so an environment made for 3.11 does not
        // count as existing under 3.12 and createVenv() runs on it.
        const bool exists = QFileInfo(pythonPath(absolute)).isExecutable()
                            && QFileInfo::exists(absolute + QStringLiteral("/pyvenv.cfg"));
        if (!exists && !createVenv(absolute, error))
            return false;
        addSitePackages(sitePackages(absolute));
        py::module_::import("sys").attr("executable") = pythonPath(absolute).toStdString();
        return true;
    } catch (py::error_already_set& failure) {
        *error = QString::fromStdString(failure.what());
        return false;
    }
}

} // namespace orvane::user_environment
