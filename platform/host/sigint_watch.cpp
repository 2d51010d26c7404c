/*
 * Routes SIGINT to one of two places: the interrupt gate gets the first chance to take it, and
 * when it declines, a byte sent through a socket pair wakes the event loop, which then quits the
 * application.
 */
#include "host/sigint_watch.hpp"

#include "host/interrupt_gate.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane::sigint_watch {
namespace {

// Written by the handler when nothing runs; read on the GUI thread, which then quits.
int g_quitPipe[2] = {-1, -1};

void onSigint(int)
{
    if (interrupt_gate::requestFromSignal())
        return;
    // A signal handler may call only async-signal-safe functions; write() is one, while
    // QCoreApplication::quit() is not.
    const char byte = 'q';
    [[maybe_unused]] const ssize_t written = ::write(g_quitPipe[1], &byte, 1);
}

} // namespace

void install(QCoreApplication* app)
{
    // A valid descriptor doubles as the mark that install() has already run.
    if (g_quitPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_quitPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [app] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(g_quitPipe[0], &byte, 1);
        app->quit();
    });
    // Installed last, because the handler writes to the socket pair.
    struct sigaction action {};
    action.sa_handler = onSigint;
    sigemptyset(&action.sa_mask);
    // Lets interrupted system calls resume where possible instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace orvane::sigint_watch
