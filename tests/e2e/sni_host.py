"""A minimal StatusNotifierItem host: the tray the application's menu-bar item shows in.

It owns org.kde.StatusNotifierWatcher on the session bus, so Qt exports the tray item over
D-Bus, and lets a test read the item (icon, tooltip) and its menu (com.canonical.dbusmenu) and
click menu entries, all from outside the application.
"""

import dbus
import dbus.service

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

# dbus-python does not list properties when introspected, and Qt reads the watcher's properties
# through an introspected interface.
INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
 <interface name="org.freedesktop.DBus.Introspectable">
  <method name="Introspect"><arg direction="out" type="s"/></method>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="out" type="v"/></method>
  <method name="GetAll"><arg direction="in" type="s"/><arg direction="out" type="a{sv}"/></method>
 </interface>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg direction="in" type="s"/></method>
  <method name="RegisterStatusNotifierHost"><arg direction="in" type="s"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
 </interface>
</node>"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        self.items = []
        dbus.service.Object.__init__(self, bus, "/StatusNotifierWatcher")

    @dbus.service.method("org.freedesktop.DBus.Introspectable", in_signature="", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        path = service if service.startswith("/") else "/StatusNotifierItem"
        owner = sender if service.startswith("/") or not service.startswith(":") else service
        item = owner + path
        if item not in self.items:
            self.items.append(item)
        self.StatusNotifierItemRegistered(item)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": True,
            "ProtocolVersion": dbus.Int32(0),
        }


def serve():
    """Runs the watcher until killed (a process of its own)."""
    import dbus.mainloop.glib
    from gi.repository import GLib

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(WATCHER, bus)  # noqa: F841 (kept for the process's life)
    Watcher(bus)
    print("tray host ready", flush=True)
    GLib.MainLoop().run()


class Tray:
    """The application's tray item, read through the watcher."""

    def __init__(self):
        self.bus = dbus.SessionBus()

    def _item(self):
        watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
        items = watcher.Get(WATCHER, "RegisteredStatusNotifierItems", dbus_interface=dbus.PROPERTIES_IFACE)
        for item in items:
            service, path = item.split("/", 1)
            try:
                obj = self.bus.get_object(service, "/" + path)
                props = obj.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)
                return service, props
            except dbus.DBusException:
                continue
        return None, None

    def registered(self):
        return self._item()[0] is not None

    def tooltip(self):
        _, props = self._item()
        if props is None:
            return None
        tip = props["ToolTip"]
        return str(tip[2]) + (("\n" + str(tip[3])) if str(tip[3]) else "")

    def icon_pixels(self):
        """The largest icon pixmap as (width, height, ARGB bytes)."""
        _, props = self._item()
        if props is None or not props["IconPixmap"]:
            return None
        w, h, data = max(props["IconPixmap"], key=lambda p: int(p[0]) * int(p[1]))
        return int(w), int(h), bytes(bytearray(data))

    def menu(self):
        """The menu's entries as a list of (id, label, enabled); separators have label '-'."""
        service, props = self._item()
        if props is None:
            return []
        menu = self.bus.get_object(service, props["Menu"])
        _, layout = menu.GetLayout(0, -1, [], dbus_interface=MENU)
        entries = []

        def walk(node):
            for child in node[2]:
                ident, attrs = int(child[0]), child[1]
                if not attrs.get("visible", True):
                    continue
                if attrs.get("type", "") == "separator":
                    entries.append((ident, "-", False))
                else:
                    entries.append((ident, str(attrs.get("label", "")), bool(attrs.get("enabled", True))))
                walk(child)

        walk(layout)
        return entries

    def has_icon(self, label):
        """Whether the entry with this label shows an icon beside it."""
        service, props = self._item()
        menu = self.bus.get_object(service, props["Menu"])
        _, layout = menu.GetLayout(0, -1, [], dbus_interface=MENU)
        stack = list(layout[2])
        while stack:
            ident, attrs, children = stack.pop()
            if str(attrs.get("label", "")) == label:
                return bool(attrs.get("icon-data") or attrs.get("icon-name"))
            stack.extend(children)
        return False

    def toggle_state(self, label):
        """The check mark of the entry with that label: 1 shown, 0 not, None for a plain entry."""
        service, props = self._item()
        if props is None:
            return None
        menu = self.bus.get_object(service, props["Menu"])
        _, layout = menu.GetLayout(0, -1, [], dbus_interface=MENU)

        def find(node):
            for child in node[2]:
                attrs = child[1]
                if str(attrs.get("label", "")) == label:
                    return int(attrs["toggle-state"]) if "toggle-type" in attrs else None
                found = find(child)
                if found is not None:
                    return found
            return None

        return find(layout)

    def click(self, label):
        service, props = self._item()
        menu = self.bus.get_object(service, props["Menu"])
        for ident, text, enabled in self.menu():
            if text == label:
                menu.Event(dbus.Int32(ident), "clicked", dbus.String("", variant_level=1), dbus.UInt32(0),
                           dbus_interface=MENU)
                return True
        return False


if __name__ == "__main__":
    serve()
