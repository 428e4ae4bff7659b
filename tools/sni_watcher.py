#!/usr/bin/python3
"""A minimal status-notifier watcher for end-to-end tests: owns
org.kde.StatusNotifierWatcher on the session bus, says that a host is there,
takes item registrations and prints "item <title>" for each, read back from
the item over the bus. Prints "ready" once it owns the name."""
from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>"""

items = []


def on_call(connection, sender, _path, _interface, method, params, invocation):
    invocation.return_value(None)
    if method != "RegisterStatusNotifierItem":
        return
    path = params.unpack()[0]
    service = sender if path.startswith("/") else path
    path = path if path.startswith("/") else "/StatusNotifierItem"
    items.append(service + path)
    print("registered", service + path, flush=True)

    def on_title(source, result):
        try:
            print("item", source.call_finish(result).unpack()[0], flush=True)
        except GLib.Error as error:
            print("error", error.message, flush=True)

    connection.call(service, path, "org.freedesktop.DBus.Properties", "Get",
                    GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Title")), GLib.VariantType("(v)"),
                    Gio.DBusCallFlags.NONE, 5000, None, on_title)


def on_get(_connection, _sender, _path, _interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def on_bus(connection, _name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda *_: print("ready", flush=True), lambda *_: print("lost", flush=True))
GLib.MainLoop().run()
