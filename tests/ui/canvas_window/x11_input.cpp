/*
 * Reaches windows through the X server in two ways: xdotool processes for pointer and keys, and
 * WM_PROTOCOLS messages sent with xcb. startXdotool() returns at once and notes its process in a
 * shared list, which xdotoolDone() checks while the caller goes on processing events. The free
 * requestClose() borrows Qt's connection, while WindowManagerLink opens its own, so another thread
 * can ping while the GUI thread is busy. pingAround() records whether the work was still running
 * at each ping, and answeredDuring() turns that into a test result.
 */
#include "x11_input.hpp"

#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace window_test::x11 {
namespace {

// Finished processes delete themselves, which turns their QPointer null. The entries stay in the
// list and count as ended.
QList<QPointer<QProcess>>& runs()
{
    static QList<QPointer<QProcess>> started;
    return started;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 0 asks the server to create the atom if it does not exist yet. A failed request gives a
    // null reply, which becomes XCB_ATOM_NONE; free() accepts null.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return found;
}

/// A WM_PROTOCOLS message (`protocol`, `stamp`) to `window`, as a window manager sends it.
void sendProtocol(xcb_connection_t* connection, xcb_window_t window, const char* protocol, uint32_t stamp)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(connection, protocol);
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever events that client selected.
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // xcb buffers its requests; without the flush the message could wait here while the caller
    // already counts the time for an answer.
    xcb_flush(connection);
}

} // namespace

void startXdotool(const QStringList& arguments)
{
    auto* process = new QProcess(qApp);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // Errors from xdotool appear in the test's own output, while its normal output is dropped.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    runs() << process;
    process->start(QStringLiteral("xdotool"), arguments);
}

bool xdotoolDone()
{
    for (const QPointer<QProcess>& process : runs())
        if (process && process->state() != QProcess::NotRunning)
            return false;
    return true;
}

QStringList moveTo(QPoint global)
{
    // The point (120, 45) becomes the arguments mousemove 120 45.
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

::testing::AssertionResult answeredDuring(const PingsAround& pings, const char* work)
{
    for (int i = 0; i < 2; ++i) {
        // A missing answer is reported first, as the flag beside it says nothing then. Ping 0 is
        // the one before the step, ping 1 the one after it.
        if (!pings.answered[i])
            return ::testing::AssertionFailure() << "ping " << i << " was not answered";
        if (!pings.duringWork[i])
            return ::testing::AssertionFailure()
                << "ping " << i << " was answered only after " << work << ": make it longer";
    }
    return ::testing::AssertionSuccess();
}

void requestClose(QWidget* window)
{
    // The interface exists only when Qt runs on X11, so this needs the xcb platform.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    sendProtocol(x11->connection(), xcb_window_t(window->winId()), "WM_DELETE_WINDOW", XCB_CURRENT_TIME);
}

struct WindowManagerLink::Connection {
    xcb_connection_t* connection;
    xcb_window_t window;
    xcb_atom_t protocols;
    xcb_atom_t ping;
    uint32_t stamp = 1;
};

// The two nulls select the server named by DISPLAY and its default screen. The atoms start at 0
// and are filled in below, once there is a connection to ask.
WindowManagerLink::WindowManagerLink(unsigned long window)
    : m_x(new Connection{xcb_connect(nullptr, nullptr), xcb_window_t(window), 0, 0})
{
    m_x->protocols = atom(m_x->connection, "WM_PROTOCOLS");
    m_x->ping = atom(m_x->connection, "_NET_WM_PING");
    // Clients send the answer to the root window, to its structure's listeners.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x->connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Each client has its own event mask on the root window, so this takes nothing away from a
    // window manager. Without it no answer would reach ping().
    xcb_change_window_attributes(m_x->connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_x->connection);
}

WindowManagerLink::~WindowManagerLink()
{
    xcb_disconnect(m_x->connection);
    delete m_x;
}

bool WindowManagerLink::ping(int ms)
{
    // Each ping carries a new number, the first one 2. If ping 2 times out and its answer arrives
    // during ping 3, the stamps differ and it is not taken for the new answer.
    const uint32_t stamp = ++m_x->stamp;
    sendProtocol(m_x->connection, m_x->window, "_NET_WM_PING", stamp);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x->connection)) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // The mask removes the top bit, which X sets on events sent by a client, as these
            // answers are. All the fields are read before the event is freed below.
            const bool answer = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == m_x->protocols
                && message->data.data32[0] == m_x->ping && message->data.data32[1] == stamp;
            free(event);
            if (answer)
                return true;
        }
        // The queue is empty at this point; the short sleep keeps the wait from using a whole
        // processor core.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void WindowManagerLink::requestClose()
{
    sendProtocol(m_x->connection, m_x->window, "WM_DELETE_WINDOW", XCB_CURRENT_TIME);
}

PingsAround WindowManagerLink::pingAround(int ms, const std::atomic<bool>& working,
                                          const std::function<void()>& between)
{
    PingsAround pings;
    pings.answered[0] = ping(ms);
    // Read right after the answer: if the flag is still true here, the answer came while the work
    // was running.
    pings.duringWork[0] = working;
    between();
    // What `between` sent reached the X server before this ping: answered, it was read too.
    pings.answered[1] = ping(ms);
    pings.duringWork[1] = working;
    return pings;
}

} // namespace window_test::x11
