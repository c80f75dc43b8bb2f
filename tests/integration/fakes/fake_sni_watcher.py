"""Plays the panel's side of the status icons on the session bus: the StatusNotifierWatcher,
which items register with, and a host that reads an item, counts its NewIcon signals and
clicks it.

Used from a test that runs GLib's default main context itself (see pump()).
"""
from gi.repository import Gio, GLib

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"

XML = """<node><interface name="org.kde.StatusNotifierWatcher">
 <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
 <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
 <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
 <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
 <property name="ProtocolVersion" type="i" access="read"/>
 <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
 <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
 <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""


def pump():
    """Handles whatever the default main context has ready, without waiting."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


class FakeWatcher:
    def __init__(self, address=None):
        """On the session bus, or on the bus at `address`."""
        if address:
            flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                     | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
            self.bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        else:
            self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.registrations = []  # (service argument, sender)
        self.new_icons = {}  # sender -> NewIcon signals seen
        self.owned = False
        self._object = self.bus.register_object(
            WATCHER_PATH, Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], self._call,
            self._get, None)
        self.bus.signal_subscribe(None, ITEM_INTERFACE, "NewIcon", None, None,
                                  Gio.DBusSignalFlags.NONE, self._on_new_icon)

    # --- the watcher's name comes and goes as a panel starts and stops

    def start(self):
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "RequestName",
                                   GLib.Variant("(su)", (WATCHER_NAME, 4)), None, 0, -1, None)
        assert reply.unpack()[0] == 1, "cannot own " + WATCHER_NAME
        self.owned = True

    def stop(self):
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ReleaseName",
                           GLib.Variant("(s)", (WATCHER_NAME,)), None, 0, -1, None)
        self.owned = False

    def _call(self, connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            self.registrations.append((service, sender))
            self.bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemRegistered",
                                 GLib.Variant("(s)", (service,)))
        invocation.return_value(None)

    def _get(self, connection, sender, path, interface, prop):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", [r[0] for r in self.registrations]),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[prop]

    def _on_new_icon(self, connection, sender, path, interface, signal, params):
        self.new_icons[sender] = self.new_icons.get(sender, 0) + 1

    # --- the host's side

    def owner_of(self, name):
        return self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetNameOwner",
                                  GLib.Variant("(s)", (name,)), None, 0, -1, None).unpack()[0]

    def settle(self, name):
        """Waits until every message the item sent before now has been handled here: a Peer
        ping is answered after them, and the bus keeps one sender's messages in order."""
        self.bus.call_sync(name, "/", "org.freedesktop.DBus.Peer", "Ping", None, None, 0, 5000,
                           None)
        pump()

    def properties(self, name):
        return self.bus.call_sync(name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                                  "GetAll", GLib.Variant("(s)", (ITEM_INTERFACE,)), None, 0, 5000,
                                  None).unpack()[0]

    def call(self, name, method, signature, args):
        self.bus.call_sync(name, "/StatusNotifierItem", ITEM_INTERFACE, method,
                           GLib.Variant(signature, args), None, 0, 5000, None)

    def menu_items(self, name, path):
        """The item's menu as a panel reads it before showing it: [(id, label)] of the top
        level."""
        self.bus.call_sync(name, path, MENU_INTERFACE, "AboutToShow", GLib.Variant("(i)", (0,)),
                           None, 0, 5000, None)
        _, layout = self.bus.call_sync(name, path, MENU_INTERFACE, "GetLayout",
                                       GLib.Variant("(iias)", (0, -1, [])), None, 0, 5000,
                                       None).unpack()
        return [(child[0], child[1].get("label")) for child in layout[2]]

    def choose(self, name, path, item):
        """Clicks menu entry `item`, as a panel does."""
        self.bus.call_sync(name, path, MENU_INTERFACE, "Event",
                           GLib.Variant("(isvu)", (item, "clicked", GLib.Variant("i", 0), 0)),
                           None, 0, 5000, None)

    def icons_from(self, name):
        return self.new_icons.get(self.owner_of(name), 0)
