#!/usr/bin/env python3
"""A stand-in for the desktop portal's file chooser on a private session bus.

Owns org.freedesktop.portal.Desktop and serves FileChooser.OpenFile and
SaveFile: each call is recorded in FOLDER/call as JSON (the method, the title
and the options, the handle token left out), and 50 ms later the request's
Response says success with the URIs of FOLDER/answer (one a line), or
cancelled (1) when there is no such file. Prints "ready" once it owns the
name. Usage: fake_portal.py FOLDER
"""
import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
folder = sys.argv[1]
bus = dbus.SessionBus()


def plain(v):
    if isinstance(v, dbus.Boolean):
        return bool(v)
    if isinstance(v, (dbus.Byte, dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64)):
        return int(v)
    if isinstance(v, (dbus.String, dbus.ObjectPath)):
        return str(v)
    if isinstance(v, dbus.Array):
        if v.signature == "y":
            return "bytes:" + bytes(v).decode("utf-8", "replace")
        return [plain(x) for x in v]
    if isinstance(v, dbus.Struct):
        return [plain(x) for x in v]
    if isinstance(v, dbus.Dictionary):
        return {str(k): plain(x) for k, x in v.items()}
    return v


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass

    @dbus.service.method("org.freedesktop.portal.Request")
    def Close(self):
        pass


class Chooser(dbus.service.Object):
    def answer(self, method, sender, title, options):
        token = str(options.get("handle_token", "t"))
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
        record = {"method": method, "title": str(title),
                  "options": {k: v for k, v in plain(options).items() if k != "handle_token"}}
        with open(os.path.join(folder, "call"), "w") as f:
            json.dump(record, f, sort_keys=True)
        request = Request(bus, path)

        def respond():
            try:
                uris = open(os.path.join(folder, "answer")).read().split()
            except OSError:
                request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
            else:
                request.Response(dbus.UInt32(0),
                                 dbus.Dictionary({"uris": dbus.Array(uris, signature="s")}, signature="sv"))
            return False

        GLib.timeout_add(50, respond)
        return dbus.ObjectPath(path)

    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}", out_signature="o",
                         sender_keyword="sender")
    def OpenFile(self, parent, title, options, sender=None):
        return self.answer("OpenFile", sender, title, options)

    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}", out_signature="o",
                         sender_keyword="sender")
    def SaveFile(self, parent, title, options, sender=None):
        return self.answer("SaveFile", sender, title, options)


name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
Chooser(bus, "/org/freedesktop/portal/desktop")
print("ready", flush=True)
GLib.MainLoop().run()
