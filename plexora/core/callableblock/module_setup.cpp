#include <pybind11/pybind11.h>

#include "core/callableblock/module_setup.hpp"

#include "core/callableblock/image_heap.hpp"
#include "core/callableblock/py_tools.hpp"
#include "core/badge_icons/badge_icons.hpp"
#include "core/canvas_patches/canvas_patches.hpp"

#include "nodegraph/view/node_item.hpp"

#include <pybind11/pybind11.h>

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <iostream>

namespace py = pybind11;

namespace plexora::callable {

namespace {

QtMessageHandler g_originalHandler = nullptr;

StatusBadges& badgeStore()
{
    static StatusBadges badges;
    return badges;
}

void bindStatusBadges()
{
    StatusBadges& badges = badgeStore();
    try {
        badges.errorIcon = plexora::badges::iconError();
        badges.validIcon = plexora::badges::iconValid();
        badges.staleIcon = plexora::badges::iconStale();
        if (!plexora::badges::svgSupported())
            throw std::runtime_error("no vector graphics");
        // A run turns its node and the next ones stale and valid again in quick succession:
        // their badges show where they end up when the event loop turns.
        badges.setStatusVectorIcon = [](nodegraph::NodeItem* view, const QString& path) {
            plexora::badges::requestStatusVectorIcon(view, path);
        };
    } catch (const std::exception&) {
        // Without vector badges: the same file names beside this library, on the framework icon.
        const QDir dir(moduleDirectory());
        badges.staleIcon = dir.filePath(QStringLiteral("stale_icon.svg"));
        badges.validIcon = dir.filePath(QStringLiteral("valid_icon.svg"));
        badges.errorIcon = dir.filePath(QStringLiteral("error_icon.svg"));
        badges.setStatusVectorIcon = nullptr;
    }
}

void installMessageFilter()
{
    const QtMessageHandler previous = qInstallMessageHandler(customQtMessageHandler);
    // Qt returns its default handler when none was installed; find it out to tell "none" apart.
    qInstallMessageHandler(nullptr);
    const QtMessageHandler qtDefault = qInstallMessageHandler(customQtMessageHandler);
    g_originalHandler = previous == qtDefault || previous == customQtMessageHandler ? nullptr : previous;
}

void logQtMessage(QtMsgType type, const std::string& text)
{
    switch (type) {
    case QtDebugMsg: log::debug("Qt Debug: " + text); return;
    case QtWarningMsg: log::warning("Qt Warning: " + text); return;
    case QtCriticalMsg: log::error("Qt Critical: " + text); return;
    case QtFatalMsg: log::write(log::Level::Critical, "Qt Fatal: " + text); return;
    default: return;
    }
}

} // namespace

QString moduleDirectory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) == 0 || !info.dli_fname)
        return QDir::currentPath();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

void setUpCallableModule()
{
    static bool done = false;
    plexora::canvas::ensureCanvasPatches();
    if (done)
        return;
    done = true;
    keepImageBuffersInHeap();
    try {
        installMessageFilter();
    } catch (const std::exception& error) {
        log::debug(std::string("Could not install Qt message handler: ") + error.what());
    }
    bindStatusBadges();
}

const StatusBadges& statusBadges()
{
    if (badgeStore().staleIcon.isEmpty())
        bindStatusBadges();
    return badgeStore();
}

void customQtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    try {
        if (message.contains(QLatin1String("QPainter::begin"))
            && message.contains(QLatin1String("Paint device returned engine == 0")))
            return;
        if (g_originalHandler) {
            g_originalHandler(type, context, message);
            return;
        }
        if (type == QtInfoMsg)
            return;
        const std::string text = message.toStdString();
        // Qt may call from any thread, during interpreter shutdown too: log through Python only
        // when it is running, holding the GIL for the call.
        if (!Py_IsInitialized() || _Py_IsFinalizing()) {
            std::cerr << text << '\n';
            return;
        }
        py::gil_scoped_acquire gil;
        logQtMessage(type, text);
    } catch (...) {
        // An exception leaving a C callback would end the process.
    }
}

QtMessageHandler originalQtMessageHandler()
{
    return g_originalHandler;
}

namespace testing {
void setOriginalQtMessageHandler(QtMessageHandler handler)
{
    g_originalHandler = handler;
}
} // namespace testing

} // namespace plexora::callable
