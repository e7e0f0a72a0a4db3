#!/usr/bin/env python3
"""A stand-in for the accessibility bus launcher on a private session bus:
owns org.a11y.Bus and answers GetAddress with the address of a bus that is
not there, as a launcher whose bus died would. Prints "ready" once it owns
the name. Usage: refusing_a11y_bus.py
"""
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


class Launcher(dbus.service.Object):
    @dbus.service.method('org.a11y.Bus', in_signature='', out_signature='s')
    def GetAddress(self):
        return 'unix:path=/nonexistent/accessibility-bus'


def main():
    DBusGMainLoop(set_as_default=True)
    session = dbus.SessionBus()
    name = dbus.service.BusName('org.a11y.Bus', session)
    Launcher(session, '/org/a11y/bus')
    print('ready', flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == '__main__':
    main()
