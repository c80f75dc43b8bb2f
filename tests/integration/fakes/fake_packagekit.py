#!/usr/bin/python3
"""A stand-in for packagekitd on a private system bus (DBUS_SYSTEM_BUS_ADDRESS).

Written from PackageKit's D-Bus interfaces (org.freedesktop.PackageKit and
org.freedesktop.PackageKit.Transaction). It owns org.freedesktop.PackageKit and
exports /org/freedesktop/PackageKit with CreateTransaction()->o,
GetTransactionList()->ao and the signal TransactionListChanged(as). A transaction
object starts with role unknown and unlisted; a role method (InstallPackages,
InstallFiles, RemovePackages, UpdatePackages, RefreshCache, Resolve, SearchNames)
sets its Role property, lists it and says so with TransactionListChanged, as the
daemon does once a transaction is ready to run. A transaction runs until the test
calls org.pimsel.FakePackageKit.FinishAll(), which sends Finished and Destroy and
drops it from the list.

usage: fake_packagekit.py
"""
from gi.repository import Gio, GLib

MANAGER = """<node><interface name="org.freedesktop.PackageKit">
  <method name="CreateTransaction"><arg type="o" name="object_path" direction="out"/></method>
  <method name="GetTransactionList"><arg type="ao" name="transactions" direction="out"/></method>
  <method name="GetDaemonState"><arg type="s" name="state" direction="out"/></method>
  <signal name="TransactionListChanged"><arg type="as" name="transactions"/></signal>
  <property name="VersionMajor" type="u" access="read"/>
  <property name="VersionMinor" type="u" access="read"/>
  <property name="VersionMicro" type="u" access="read"/>
  <property name="BackendName" type="s" access="read"/>
  <property name="Locked" type="b" access="read"/>
</interface>
<interface name="org.pimsel.FakePackageKit">
  <method name="FinishAll"/>
</interface></node>"""
TRANSACTION = """<node><interface name="org.freedesktop.PackageKit.Transaction">
  <method name="InstallPackages"><arg type="t" name="transaction_flags" direction="in"/>
    <arg type="as" name="package_ids" direction="in"/></method>
  <method name="InstallFiles"><arg type="t" name="transaction_flags" direction="in"/>
    <arg type="as" name="full_paths" direction="in"/></method>
  <method name="RemovePackages"><arg type="t" name="transaction_flags" direction="in"/>
    <arg type="as" name="package_ids" direction="in"/><arg type="b" name="allow_deps" direction="in"/>
    <arg type="b" name="autoremove" direction="in"/></method>
  <method name="UpdatePackages"><arg type="t" name="transaction_flags" direction="in"/>
    <arg type="as" name="package_ids" direction="in"/></method>
  <method name="RefreshCache"><arg type="b" name="force" direction="in"/></method>
  <method name="Resolve"><arg type="t" name="filter" direction="in"/>
    <arg type="as" name="packages" direction="in"/></method>
  <method name="SearchNames"><arg type="t" name="filter" direction="in"/>
    <arg type="as" name="values" direction="in"/></method>
  <method name="Cancel"/>
  <signal name="Finished"><arg type="u" name="exit"/><arg type="u" name="runtime"/></signal>
  <signal name="Destroy"/>
  <property name="Role" type="u" access="read"/>
  <property name="Status" type="u" access="read"/>
  <property name="Percentage" type="u" access="read"/>
  <property name="Uid" type="u" access="read"/>
</interface></node>"""
SERVICE = "org.freedesktop.PackageKit"
PATH = "/org/freedesktop/PackageKit"
IFACE = "org.freedesktop.PackageKit"
TIFACE = "org.freedesktop.PackageKit.Transaction"
# PkRoleEnum and PkStatusEnum values.
ROLES = {"InstallFiles": 10, "InstallPackages": 11, "RefreshCache": 13, "RemovePackages": 14,
         "Resolve": 17, "SearchNames": 21, "UpdatePackages": 22}
STATUS_WAIT, STATUS_RUNNING, STATUS_FINISHED = 1, 9, 18

conn = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
transaction_info = Gio.DBusNodeInfo.new_for_xml(TRANSACTION).interfaces[0]
transactions = {}  # path -> dict(role, status, registration, listed)
counter = [0]


def listed():
    return [path for path, t in transactions.items() if t["listed"]]


def list_changed():
    conn.emit_signal(None, PATH, IFACE, "TransactionListChanged", GLib.Variant("(as)", (listed(),)))


def finish(path):
    t = transactions.pop(path)
    conn.emit_signal(None, path, TIFACE, "Finished", GLib.Variant("(uu)", (1, 100)))
    conn.emit_signal(None, path, TIFACE, "Destroy", None)
    conn.unregister_object(t["registration"])
    if t["listed"]:
        list_changed()


def on_transaction_call(c, sender, path, iface, method, params, invocation):
    t = transactions.get(path)
    if method == "Cancel":
        invocation.return_value(None)
        finish(path)
        return
    if t["role"] != 0:
        invocation.return_dbus_error("org.freedesktop.PackageKit.Transaction.Error",
                                     "the transaction already has a role")
        return
    t.update(role=ROLES[method], status=STATUS_RUNNING, listed=True)
    invocation.return_value(None)
    conn.emit_signal(None, path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                     GLib.Variant("(sa{sv}as)", (TIFACE, {"Role": GLib.Variant("u", t["role"])}, [])))
    list_changed()


def on_transaction_property(c, sender, path, iface, name):
    t = transactions[path]
    return {"Role": GLib.Variant("u", t["role"]), "Status": GLib.Variant("u", t["status"]),
            "Percentage": GLib.Variant("u", 101), "Uid": GLib.Variant("u", 0)}[name]


def on_manager_call(c, sender, path, iface, method, params, invocation):
    if method == "CreateTransaction":
        counter[0] += 1
        tpath = "/%d_fake%04d" % (counter[0], counter[0])
        registration = conn.register_object(tpath, transaction_info, on_transaction_call,
                                            on_transaction_property, None)
        transactions[tpath] = dict(role=0, status=STATUS_WAIT, registration=registration,
                                   listed=False)
        invocation.return_value(GLib.Variant("(o)", (tpath,)))
    elif method == "GetTransactionList":
        invocation.return_value(GLib.Variant("(ao)", (listed(),)))
    elif method == "GetDaemonState":
        invocation.return_value(GLib.Variant("(s)", ("%d transactions" % len(transactions),)))
    elif method == "FinishAll":
        invocation.return_value(None)
        for tpath in list(transactions):
            finish(tpath)


def on_manager_property(c, sender, path, iface, name):
    return {"VersionMajor": GLib.Variant("u", 1), "VersionMinor": GLib.Variant("u", 2),
            "VersionMicro": GLib.Variant("u", 6), "BackendName": GLib.Variant("s", "fake"),
            "Locked": GLib.Variant("b", False)}[name]


node = Gio.DBusNodeInfo.new_for_xml(MANAGER)
for info in node.interfaces:
    conn.register_object(PATH, info, on_manager_call, on_manager_property, None)
reply = conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "RequestName", GLib.Variant("(su)", (SERVICE, 4)), None, 0, -1, None)
print("fake packagekit ready", reply.unpack()[0], flush=True)
GLib.MainLoop().run()
