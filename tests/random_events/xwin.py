"""The few X11 calls the random run needs, through ctypes on libX11: the viewable top-level windows
in stacking order (with their titles, and whether they are dialogs), the _NET_WM_PING round trip
that shows whether a client's event loop answers, and the close request a window manager sends."""
import ctypes
import ctypes.util
import time

_x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = Window
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XInternAtom.restype = Atom
_x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
_x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
_x.XFlush.argtypes = [ctypes.c_void_p]
_x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x.XPending.argtypes = [ctypes.c_void_p]
_x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
_x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                          ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
_x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
_x.XFree.argtypes = [ctypes.c_void_p]
_x.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.POINTER(ctypes.c_char))]
_x.XGetTransientForHint.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window)]

_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# A window may vanish between listing and use (BadWindow): Xlib's default handler would end us.
_ignore_errors = _ERROR_HANDLER(lambda display, error: 0)
_x.XSetErrorHandler(_ignore_errors)

CLIENT_MESSAGE = 33
# Qt sends its answer with StructureNotify | SubstructureRedirect; selecting StructureNotify receives it.
STRUCTURE_NOTIFY_MASK = (1 << 17) | (1 << 19)
IS_VIEWABLE = 2


class Display:
    def __init__(self, name):
        self.handle = _x.XOpenDisplay(name.encode())
        if not self.handle:
            raise RuntimeError(f"cannot open display {name}")
        self.root = _x.XDefaultRootWindow(self.handle)
        self.wm_protocols = _x.XInternAtom(self.handle, b"WM_PROTOCOLS", 0)
        self.net_wm_ping = _x.XInternAtom(self.handle, b"_NET_WM_PING", 0)
        self.wm_delete_window = _x.XInternAtom(self.handle, b"WM_DELETE_WINDOW", 0)
        # Clients answer a ping by sending it back to the root window with this mask.
        _x.XSelectInput(self.handle, self.root, STRUCTURE_NOTIFY_MASK)
        self.stamp = 1

    def close(self):
        _x.XCloseDisplay(self.handle)

    def windows(self):
        """Viewable top-level windows, bottom to top: dicts with id, x, y, width, height, popup (a menu or
        tooltip), title and dialog (transient for another window)."""
        root, parent = Window(), Window()
        children, count = ctypes.POINTER(Window)(), ctypes.c_uint()
        if not _x.XQueryTree(self.handle, self.root, ctypes.byref(root), ctypes.byref(parent),
                             ctypes.byref(children), ctypes.byref(count)):
            return []
        ids = [children[i] for i in range(count.value)]
        if children:
            _x.XFree(children)
        found = []
        for window in ids:
            attributes = XWindowAttributes()
            if not _x.XGetWindowAttributes(self.handle, window, ctypes.byref(attributes)):
                continue
            if attributes.map_state != IS_VIEWABLE or attributes.width < 8 or attributes.height < 8:
                continue
            found.append({"id": int(window), "x": attributes.x, "y": attributes.y, "width": attributes.width,
                          "height": attributes.height, "popup": bool(attributes.override_redirect),
                          "title": self.title(window), "dialog": self.transient(window)})
        return found

    def title(self, window):
        name = ctypes.POINTER(ctypes.c_char)()
        if not _x.XFetchName(self.handle, window, ctypes.byref(name)) or not name:
            return ""
        text = ctypes.string_at(name).decode("latin-1")
        _x.XFree(name)
        return text

    def transient(self, window):
        owner = Window()
        return bool(_x.XGetTransientForHint(self.handle, window, ctypes.byref(owner)))

    def request_close(self, window):
        """The close request a window manager sends when the user closes `window` by its title bar."""
        self._send_protocol(window, self.wm_delete_window, 0)
        _x.XFlush(self.handle)

    def _send_protocol(self, window, protocol, stamp):
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.wm_protocols
        event.xclient.format = 32
        event.xclient.l[0] = protocol
        event.xclient.l[1] = stamp
        event.xclient.l[2] = window
        _x.XSendEvent(self.handle, window, 0, 0, ctypes.byref(event))

    def ping(self, window, timeout):
        """True when the client owning `window` answers _NET_WM_PING within `timeout` seconds."""
        while _x.XPending(self.handle):  # drop stale answers
            _x.XNextEvent(self.handle, ctypes.byref(XEvent()))
        self.stamp += 1
        self._send_protocol(window, self.net_wm_ping, self.stamp)
        _x.XSync(self.handle, 0)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while _x.XPending(self.handle):
                answer = XEvent()
                _x.XNextEvent(self.handle, ctypes.byref(answer))
                if (answer.type == CLIENT_MESSAGE and answer.xclient.l[0] == self.net_wm_ping
                        and answer.xclient.l[1] == self.stamp):
                    return True
            time.sleep(0.02)
        return False

    def answers(self, windows, timeout):
        """True when the client answers a ping on any of `windows` (topmost first) within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while True:
            for window in reversed(windows):
                if self.ping(window["id"], min(1.0, max(0.05, deadline - time.monotonic()))):
                    return True
            if time.monotonic() >= deadline:
                return False
            windows = self.windows() or windows
