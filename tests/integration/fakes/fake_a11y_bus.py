#!/usr/bin/python3
"""A stand-in for at-spi-bus-launcher on the session bus: owns org.a11y.Bus and exports
/org/a11y/bus with org.a11y.Status.IsEnabled set from the first argument ("true" or "false").

Prints "fake a11y bus ready" once it owns the name, then a line for each call it answers
("call GetAddress", "get IsEnabled"), so a test can count the questions that reached it.
"""
import sys
from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.a11y.Bus">
    <method name="GetAddress"><arg type="s" direction="out"/></method>
  </interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="readwrite"/>
    <property name="ScreenReaderEnabled" type="b" access="readwrite"/>
  </interface>
</node>"""
state = {"IsEnabled": sys.argv[1:2] == ["true"], "ScreenReaderEnabled": False}


def on_call(conn, sender, path, iface, method, params, inv):
    print("call", method, flush=True)
    inv.return_value(GLib.Variant("(s)", ("unix:path=/nonexistent",)))


def on_get(conn, sender, path, iface, prop):
    print("get", prop, flush=True)
    return GLib.Variant("b", state[prop])


def main():
    conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for itf in Gio.DBusNodeInfo.new_for_xml(XML).interfaces:
        conn.register_object("/org/a11y/bus", itf, on_call, on_get, None)
    r = conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "RequestName", GLib.Variant("(su)", ("org.a11y.Bus", 4)), None, 0, -1, None)
    print("fake a11y bus ready, RequestName ->", r.unpack()[0], flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
