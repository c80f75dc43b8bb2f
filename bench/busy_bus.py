#!/usr/bin/python3
"""A busy session bus: another client's traffic the pet has no part in.

Emits RATE unrelated signals a second (among them an ActiveChanged of a media player, the kind
of member a screen saver also sends) and makes a well-known name appear and vanish once a
second, until killed. Usage: busy_bus.py [RATE]
"""
import sys

from gi.repository import Gio, GLib

rate = int(sys.argv[1]) if len(sys.argv) > 1 else 200
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
noise = [
    ("/org/mpris/MediaPlayer2", "org.example.Player", "ActiveChanged", GLib.Variant("(b)", (True,))),
    ("/org/example/Files", "org.example.Files", "Changed", GLib.Variant("(s)", ("x",))),
    ("/org/freedesktop/Notifications", "org.example.Notifications", "ActionInvoked",
     GLib.Variant("(us)", (1, "default"))),
]
sent = 0


def emit():
    global sent
    path, interface, member, args = noise[sent % len(noise)]
    bus.emit_signal(None, path, interface, member, args)
    sent += 1
    return True


owned = [0]


def churn():
    if owned[0]:
        Gio.bus_unown_name(owned[0])
        owned[0] = 0
    else:
        owned[0] = Gio.bus_own_name_on_connection(bus, "org.example.Churn",
                                                  Gio.BusNameOwnerFlags.NONE, None, None)
    return True


GLib.timeout_add(max(1, 1000 // rate), emit)
GLib.timeout_add(500, churn)
print("busy bus ready", flush=True)
GLib.MainLoop().run()
