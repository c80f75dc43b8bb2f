#!/usr/bin/python3
"""A stand-in for KDE Plasma's power manager (PowerDevil) on the session bus.

Written from the D-Bus interface of its policy agent: it owns
org.kde.Solid.PowerManagement and org.kde.Solid.PowerManagement.PolicyAgent and exports
/org/kde/Solid/PowerManagement/PolicyAgent, interface
org.kde.Solid.PowerManagement.PolicyAgent, with AddInhibition(u types, s app, s reason)->u,
ReleaseInhibition(u), ListInhibitions()->a(ss), HasInhibition(u)->b and the signal
InhibitionsChanged(a(ss) added, as removed). An inhibition is dropped when the caller
leaves the bus, as PowerDevil does. (Plasma's screen saver service forwards
org.freedesktop.ScreenSaver.Inhibit here as AddInhibition.) For tests,
org.pimsel.FakePowerDevil.ListCalls()->u tells how often the list was asked for.

usage: fake_powerdevil.py                 the service
       fake_powerdevil.py hold TYPES APP REASON SECONDS
                                          a holder, as a browser playing a video
"""
import sys
import time

from gi.repository import Gio, GLib

XML = """<node><interface name="org.kde.Solid.PowerManagement.PolicyAgent">
  <method name="AddInhibition"><arg type="u" name="types" direction="in"/>
    <arg type="s" name="appName" direction="in"/><arg type="s" name="reason" direction="in"/>
    <arg type="u" direction="out"/></method>
  <method name="ReleaseInhibition"><arg type="u" name="cookie" direction="in"/></method>
  <method name="ListInhibitions"><arg type="a(ss)" direction="out"/></method>
  <method name="HasInhibition"><arg type="u" name="types" direction="in"/>
    <arg type="b" direction="out"/></method>
  <signal name="InhibitionsChanged"><arg type="a(ss)" name="added"/>
    <arg type="as" name="removed"/></signal>
</interface>
<interface name="org.pimsel.FakePowerDevil">
  <method name="ListCalls"><arg type="u" direction="out"/></method>
</interface></node>"""
NAMES = ("org.kde.Solid.PowerManagement", "org.kde.Solid.PowerManagement.PolicyAgent")
PATH = "/org/kde/Solid/PowerManagement/PolicyAgent"
IFACE = "org.kde.Solid.PowerManagement.PolicyAgent"


def hold(types, app, reason, seconds):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    cookie = bus.call_sync(NAMES[1], PATH, IFACE, "AddInhibition",
                           GLib.Variant("(uss)", (types, app, reason)), None, 0, -1,
                           None).unpack()[0]
    print("holding cookie", cookie, flush=True)
    time.sleep(seconds)


def serve():
    conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    inhibitions = {}  # cookie -> dict(app, reason, types, watch)
    last_cookie = [0]
    list_calls = [0]

    def changed(added, removed):
        conn.emit_signal(None, PATH, IFACE, "InhibitionsChanged",
                         GLib.Variant("(a(ss)as)", (added, removed)))

    def release(cookie):
        inhibition = inhibitions.pop(cookie, None)
        if inhibition:
            Gio.bus_unwatch_name(inhibition["watch"])
            changed([], [inhibition["app"]])

    def on_call(c, sender, path, iface, method, params, invocation):
        if method == "AddInhibition":
            types, app, reason = params.unpack()
            last_cookie[0] += 1
            cookie = last_cookie[0]
            watch = Gio.bus_watch_name_on_connection(
                conn, sender, Gio.BusNameWatcherFlags.NONE, None,
                lambda c, n, cookie=cookie: release(cookie))
            inhibitions[cookie] = dict(app=app, reason=reason, types=types, watch=watch)
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
            changed([(app, reason)], [])
        elif method == "ReleaseInhibition":
            invocation.return_value(None)
            release(params.unpack()[0])
        elif method == "ListCalls":
            invocation.return_value(GLib.Variant("(u)", (list_calls[0],)))
        elif method == "ListInhibitions":
            list_calls[0] += 1
            invocation.return_value(GLib.Variant(
                "(a(ss))", ([(i["app"], i["reason"]) for _, i in sorted(inhibitions.items())],)))
        elif method == "HasInhibition":
            types = params.unpack()[0]
            invocation.return_value(GLib.Variant(
                "(b)", (any(i["types"] & types for i in inhibitions.values()),)))

    for info in Gio.DBusNodeInfo.new_for_xml(XML).interfaces:
        conn.register_object(PATH, info, on_call, None, None)
    for name in NAMES:
        conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "RequestName", GLib.Variant("(su)", (name, 4)), None, 0, -1, None)
    print("fake powerdevil ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "hold":
        hold(int(sys.argv[2]), sys.argv[3], sys.argv[4], float(sys.argv[5]))
    elif len(sys.argv) == 1:
        serve()
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
