// The host's own environment under ~/.orvane: created on first start with the system packages
// visible, first on sys.path, and the target of installs made with sys.executable. A small wheel,
// built here from a tiny source tree, is installed offline and imported.

#include "host/user_environment.hpp"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace py = pybind11;

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Runs a program to its end; returns its exit code and its output in `output`.
int run(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(180000);
    *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

TEST(UserEnvironment, InstallsAWheelOfflineAndTheHostImportsIt)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    const QString location = orvane::user_environment::defaultLocation();
    EXPECT_EQ(location, home.path() + QStringLiteral("/.orvane/venv"));

    QString error;
    ASSERT_TRUE(orvane::user_environment::prepare(location, &error)) << error.toStdString();
    py::module_ sys = py::module_::import("sys");
    const QString python = QString::fromStdString(sys.attr("executable").cast<std::string>());
    EXPECT_EQ(python, orvane::user_environment::pythonPath(location));

    // The venv's packages come before the system's, and the system's stay visible.
    py::module_::import("numpy");
    const std::string sitePackages = (location + QStringLiteral("/lib/python3.11/site-packages")).toStdString();
    bool sawVenv = false;
    for (const auto& entry : sys.attr("path")) {
        const std::string text = py::str(entry).cast<std::string>();
        if (text == sitePackages) {
            sawVenv = true;
        } else if (text.find("dist-packages") != std::string::npos) {
            EXPECT_TRUE(sawVenv) << "system packages before the user environment: " << text;
        }
    }
    EXPECT_TRUE(sawVenv);

    // A tiny distribution, built into a wheel and installed with the host's sys.executable.
    const QString source = home.path() + QStringLiteral("/src");
    writeFile(source + QStringLiteral("/pyproject.toml"),
              "[build-system]\nrequires = [\"setuptools\"]\nbuild-backend = \"setuptools.build_meta\"\n\n"
              "[project]\nname = \"orvane-tiny-sample\"\nversion = \"1.0\"\n");
    writeFile(source + QStringLiteral("/orvane_tiny_sample/__init__.py"), "def answer():\n    return 42\n");
    QString output;
    ASSERT_EQ(run(python, {QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("wheel"),
                           QStringLiteral("--no-deps"), QStringLiteral("--no-index"),
                           QStringLiteral("--no-build-isolation"), QStringLiteral("-w"),
                           home.path() + QStringLiteral("/dist"), source},
                  &output),
              0)
        << output.toStdString();
    const QStringList wheels = QDir(home.path() + QStringLiteral("/dist")).entryList({QStringLiteral("*.whl")});
    ASSERT_EQ(wheels.size(), 1) << output.toStdString();
    ASSERT_EQ(run(python, {QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("install"),
                           QStringLiteral("--no-index"), QStringLiteral("--no-deps"),
                           home.path() + QStringLiteral("/dist/") + wheels.first()},
                  &output),
              0)
        << output.toStdString();

    EXPECT_TRUE(QFileInfo::exists(location + QStringLiteral("/lib/python3.11/site-packages/orvane_tiny_sample")));
    py::module_::import("importlib").attr("invalidate_caches")();
    EXPECT_EQ(py::module_::import("orvane_tiny_sample").attr("answer")().cast<int>(), 42);

    // A second start finds the environment and keeps it.
    ASSERT_TRUE(orvane::user_environment::prepare(location, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(location + QStringLiteral("/lib/python3.11/site-packages/orvane_tiny_sample")));
}
