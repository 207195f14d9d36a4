"""A stand-in for the accessibility bus launcher on the bus named by the first argument:
org.a11y.Bus at /org/a11y/bus answering GetAddress with the second argument and holding the
org.a11y.Status IsEnabled property ("on" or "off", third argument), announcing each change with
PropertiesChanged as the real launcher does; a fourth argument "refuse" refuses to change it.
org.a11y.Test.Calls counts the calls that read it. Prints "ready" once the name is owned."""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PROPERTIES = "org.freedesktop.DBus.Properties"


class Launcher(dbus.service.Object):
    def __init__(self, bus, address, enabled, refuse):
        super().__init__(bus, "/org/a11y/bus")
        self.address, self.enabled, self.refuse = address, enabled, refuse

        self.calls = 0

    @dbus.service.method("org.a11y.Bus", out_signature="s")
    def GetAddress(self):
        self.calls += 1
        return self.address

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        self.calls += 1
        if (interface, name) != ("org.a11y.Status", "IsEnabled"):
            raise dbus.exceptions.DBusException("no such property")
        return dbus.Boolean(self.enabled)

    @dbus.service.method(PROPERTIES, in_signature="ssv")
    def Set(self, interface, name, value):
        if self.refuse or (interface, name) != ("org.a11y.Status", "IsEnabled"):
            raise dbus.exceptions.DBusException("refused")
        self.enabled = bool(value)
        self.PropertiesChanged(interface, {name: dbus.Boolean(self.enabled)}, [])

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.method("org.a11y.Test", out_signature="i")
    def Calls(self):
        return self.calls


def main():
    address, bus_address, enabled = sys.argv[1], sys.argv[2], sys.argv[3] == "on"
    refuse = len(sys.argv) > 4 and sys.argv[4] == "refuse"
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    launcher = Launcher(bus, bus_address, enabled, refuse)
    name = dbus.service.BusName("org.a11y.Bus", bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del launcher, name


if __name__ == "__main__":
    main()
