#!/usr/bin/python3
"""A tiny stand-in for systemd-timedated on a private bus (DBUS_SYSTEM_BUS_ADDRESS).

It owns org.freedesktop.timedate1 and exports /org/freedesktop/timedate1 with a Timezone
property. SetTimezone(s, b) stores the name and announces it with PropertiesChanged, as the
real service does; the zone file itself is the test's to replace.
"""
import sys
from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.timedate1">
    <method name="SetTimezone"><arg type="s" direction="in"/><arg type="b" direction="in"/></method>
    <property name="Timezone" type="s" access="read"/>
  </interface>
</node>"""
PATH = "/org/freedesktop/timedate1"
state = {"zone": "Etc/UTC"}


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "SetTimezone":
        state["zone"] = params.unpack()[0]
        conn.emit_signal(None, PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                         GLib.Variant("(sa{sv}as)", ("org.freedesktop.timedate1",
                                                     {"Timezone": GLib.Variant("s", state["zone"])},
                                                     [])))
        invocation.return_value(None)


def on_get(conn, sender, path, iface, name):
    return GLib.Variant("s", state["zone"]) if name == "Timezone" else None


def main():
    conn = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    conn.register_object(PATH, node.interfaces[0], on_call, on_get, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("fake timedate1 ready", flush=True)

    Gio.bus_own_name_on_connection(conn, "org.freedesktop.timedate1",
                                   Gio.BusNameOwnerFlags.NONE, acquired, lambda *_: sys.exit(1))
    loop.run()


main()
