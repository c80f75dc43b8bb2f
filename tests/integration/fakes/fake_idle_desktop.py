#!/usr/bin/python3
"""Stand-ins for a desktop's idle monitors on the session bus.

  fake_idle_desktop.py mutter        org.gnome.Mutter.IdleMonitor with its watches
  fake_idle_desktop.py screensaver   org.freedesktop.ScreenSaver.GetSessionIdleTime

Both export the control interface org.pimsel.FakeIdle on /org/pimsel/FakeIdle:
Away(t ms) makes the user idle for that long (firing the idle watches it passes) and Back()
makes them active (firing the user-active watches). Calls are printed on standard output.
"""
import sys, time
from gi.repository import Gio, GLib

MUTTER = """
<node><interface name="org.gnome.Mutter.IdleMonitor">
  <method name="GetIdletime"><arg type="t" direction="out"/></method>
  <method name="AddIdleWatch"><arg type="t" direction="in"/><arg type="u" direction="out"/></method>
  <method name="AddUserActiveWatch"><arg type="u" direction="out"/></method>
  <method name="RemoveWatch"><arg type="u" direction="in"/></method>
  <signal name="WatchFired"><arg type="u"/></signal>
</interface></node>"""
SAVER = """
<node><interface name="org.freedesktop.ScreenSaver">
  <method name="GetSessionIdleTime"><arg type="u" direction="out"/></method>
</interface></node>"""
CONTROL = """
<node><interface name="org.pimsel.FakeIdle">
  <method name="Away"><arg type="t" direction="in"/></method>
  <method name="Back"/>
</interface></node>"""
MUTTER_PATH = "/org/gnome/Mutter/IdleMonitor/Core"
state = {"since": time.monotonic(), "next": 1, "idle_watches": {}, "active_watches": set()}
conn = None


def idle_ms():
    return int((time.monotonic() - state["since"]) * 1000)


def fire(watch):
    conn.emit_signal(None, MUTTER_PATH, "org.gnome.Mutter.IdleMonitor", "WatchFired",
                     GLib.Variant("(u)", (watch,)))


def on_call(c, sender, path, iface, method, params, inv):
    print("call", method, flush=True)
    if method == "GetIdletime":
        inv.return_value(GLib.Variant("(t)", (idle_ms(),)))
    elif method == "AddIdleWatch":
        watch = state["next"]
        state["next"] += 1
        state["idle_watches"][watch] = params.unpack()[0]
        inv.return_value(GLib.Variant("(u)", (watch,)))
    elif method == "AddUserActiveWatch":
        watch = state["next"]
        state["next"] += 1
        state["active_watches"].add(watch)
        inv.return_value(GLib.Variant("(u)", (watch,)))
    elif method == "RemoveWatch":
        state["idle_watches"].pop(params.unpack()[0], None)
        state["active_watches"].discard(params.unpack()[0])
        inv.return_value(None)
    elif method == "GetSessionIdleTime":
        # Milliseconds, as KDE answers.
        inv.return_value(GLib.Variant("(u)", (idle_ms(),)))
    elif method == "Away":
        before = idle_ms()
        state["since"] = time.monotonic() - params.unpack()[0] / 1000
        for watch, interval in state["idle_watches"].items():
            if before < interval <= idle_ms():
                fire(watch)
        inv.return_value(None)
    elif method == "Back":
        state["since"] = time.monotonic()
        for watch in sorted(state["active_watches"]):
            fire(watch)
        state["active_watches"].clear()  # user-active watches fire once
        inv.return_value(None)


def main():
    kind = sys.argv[1]
    global conn
    conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    if kind == "mutter":
        name, xml, paths = "org.gnome.Mutter.IdleMonitor", MUTTER, [MUTTER_PATH]
    else:
        name, xml, paths = "org.freedesktop.ScreenSaver", SAVER, ["/ScreenSaver"]
    for path in paths:
        conn.register_object(path, Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0], on_call, None, None)
    conn.register_object("/org/pimsel/FakeIdle", Gio.DBusNodeInfo.new_for_xml(CONTROL).interfaces[0],
                         on_call, None, None)
    r = conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "RequestName", GLib.Variant("(su)", (name, 4)), None, 0, -1, None)
    print("fake", kind, "ready", r.unpack()[0], flush=True)
    GLib.MainLoop().run()


main()
