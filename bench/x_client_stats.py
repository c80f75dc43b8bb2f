#!/usr/bin/python3
"""What the X server knows of one client, found by its process id (X-Resource extension).

  x_client_stats.py pixmap-bytes PID         bytes of pixmaps the server holds for the client
  x_client_stats.py window PID               the id of the client's first top-level window
  x_client_stats.py frames PID SECONDS       pictures the client puts in its windows in that
                                             time: Damage reports on its top-level windows

Reads DISPLAY. Prints one number; n/a when the client or an extension is missing.
"""
import ctypes
import ctypes.util
import select
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xres = ctypes.CDLL(ctypes.util.find_library("XRes"))
xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage"))

XID = ctypes.c_ulong
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = XID
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, XID, ctypes.POINTER(XID), ctypes.POINTER(XID),
                           ctypes.POINTER(ctypes.POINTER(XID)), ctypes.POINTER(ctypes.c_uint)]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class ClientIdSpec(ctypes.Structure):
    _fields_ = [("client", XID), ("mask", ctypes.c_uint)]


class ClientIdValue(ctypes.Structure):
    _fields_ = [("spec", ClientIdSpec), ("length", ctypes.c_long), ("value", ctypes.c_void_p)]


xres.XResQueryClientIds.argtypes = [ctypes.c_void_p, ctypes.c_long,
                                    ctypes.POINTER(ClientIdSpec), ctypes.POINTER(ctypes.c_long),
                                    ctypes.POINTER(ctypes.POINTER(ClientIdValue))]
xres.XResGetClientPid.argtypes = [ctypes.POINTER(ClientIdValue)]
xres.XResQueryClientPixmapBytes.argtypes = [ctypes.c_void_p, XID,
                                            ctypes.POINTER(ctypes.c_ulong)]
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = XID
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, XID, ctypes.c_int]
xdamage.XDamageSubtract.argtypes = [ctypes.c_void_p, XID, XID, XID]
x11.XFlush.argtypes = [ctypes.c_void_p]
PID_MASK = 2  # XRES_CLIENT_ID_PID_MASK
NON_EMPTY = 3  # XDamageReportNonEmpty
CLIENT_BITS = 0x1FFFFF  # the server's resource-id mask: a client's XIDs share the bits above


def client_of(display, pid):
    spec = ClientIdSpec(0, PID_MASK)
    count = ctypes.c_long()
    values = ctypes.POINTER(ClientIdValue)()
    if xres.XResQueryClientIds(display, 1, ctypes.byref(spec), ctypes.byref(count),
                               ctypes.byref(values)):
        return None
    for i in range(count.value):
        if xres.XResGetClientPid(ctypes.byref(values[i])) == pid:
            return values[i].spec.client
    return None


def top_level_windows(display, client):
    root, parent = XID(), XID()
    children = ctypes.POINTER(XID)()
    n = ctypes.c_uint()
    x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root),
                   ctypes.byref(parent), ctypes.byref(children), ctypes.byref(n))
    return [children[i] for i in range(n.value) if children[i] & ~CLIENT_BITS == client]


def main():
    display = x11.XOpenDisplay(None)
    if not display:
        print("n/a")
        return
    pid = int(sys.argv[2])
    client = client_of(display, pid)
    if client is None:
        print("n/a")
        return
    if sys.argv[1] == "pixmap-bytes":
        size = ctypes.c_ulong()
        ok = xres.XResQueryClientPixmapBytes(display, client, ctypes.byref(size))
        print(size.value if ok else "n/a")
        return
    if sys.argv[1] == "window":
        windows = top_level_windows(display, client)
        print(windows[0] if windows else "n/a")
        return
    seconds = float(sys.argv[3])
    event_base, error_base = ctypes.c_int(), ctypes.c_int()
    windows = top_level_windows(display, client)
    if not windows or not xdamage.XDamageQueryExtension(display, ctypes.byref(event_base),
                                                        ctypes.byref(error_base)):
        print("n/a")
        return
    major, minor = ctypes.c_int(1), ctypes.c_int(1)
    xdamage.XDamageQueryVersion(display, ctypes.byref(major), ctypes.byref(minor))
    damages = [xdamage.XDamageCreate(display, window, NON_EMPTY) for window in windows]
    x11.XSync(display, 0)
    event = ctypes.create_string_buffer(192)  # an XEvent
    frames = 0
    end = time.monotonic() + seconds
    fd = x11.XConnectionNumber(display)
    while (left := end - time.monotonic()) > 0:
        # Xlib may already hold events read while it waited for a reply.
        if not x11.XPending(display):
            select.select([fd], [], [], left)
        while x11.XPending(display):
            x11.XNextEvent(display, event)
            kind = ctypes.c_int.from_buffer(event).value
            # A shaped window takes one copy as many rectangles, but the server handles a
            # request whole: once emptied, the damage reports again only for the next picture.
            if kind == event_base.value:  # XDamageNotify
                frames += 1
                for damage in damages:
                    xdamage.XDamageSubtract(display, damage, 0, 0)
                x11.XSync(display, 0)
    print(frames)


main()
