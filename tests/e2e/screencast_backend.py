#!/usr/bin/python3
"""A screen cast back end of the desktop portal, for the tests of
`quelvarin --check` through xdg-desktop-portal where no back end of a
desktop can cast (xdg-desktop-portal-wlr casts nothing from a compositor
that renders without a GPU).

    screencast_backend.py OUTPUT WORK [WxH]

Owns org.freedesktop.impl.portal.desktop.quelvarintest on the session bus
and answers xdg-desktop-portal's org.freedesktop.impl.portal.ScreenCast:
monitors only, no dialog. Start takes grim's screenshot of the Wayland
output OUTPUT (on $WAYLAND_DISPLAY) into the folder WORK and casts it, at
its own size or resized to WxH as a portal that scales would cast it, as a
still PipeWire video source: the program that $QUELVARIN_CAST_SOURCE names
(cast_source.c). The portal hands that to the program through
OpenPipeWireRemote, as it would a desktop's cast. Closing the session ends
the cast. The portal file that names this back end is written by the test.
"""
import os
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.impl.portal.desktop.quelvarintest"
PATH = "/org/freedesktop/portal/desktop"
SCREEN_CAST = "org.freedesktop.impl.portal.ScreenCast"
SESSION = "org.freedesktop.impl.portal.Session"
PROPERTIES = "org.freedesktop.DBus.Properties"
MONITOR = 1


class Session(dbus.service.Object):
    def __init__(self, bus, path, backend):
        super().__init__(bus, path)
        self.path = path
        self.backend = backend
        self.cast = None

    def end(self):
        if self.cast is not None:
            self.cast.terminate()
            self.cast.wait()
            self.cast = None
        self.remove_from_connection()

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.backend.sessions.pop(self.path, None)
        self.end()

    @dbus.service.signal(SESSION, signature="")
    def Closed(self):
        pass


class ScreenCast(dbus.service.Object):
    def __init__(self, bus, output, work, resize):
        super().__init__(bus, PATH)
        self.bus = bus
        self.output = output
        self.work = work
        self.resize = resize
        self.sessions = {}

    @dbus.service.method(SCREEN_CAST, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.sessions[str(session_handle)] = Session(self.bus, str(session_handle), self)
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(SCREEN_CAST, in_signature="oosa{sv}", out_signature="ua{sv}")
    def SelectSources(self, handle, session_handle, app_id, options):
        types = int(options.get("types", MONITOR))
        if str(session_handle) not in self.sessions or not types & MONITOR:
            return dbus.UInt32(2), dbus.Dictionary({}, signature="sv")
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(SCREEN_CAST, in_signature="oossa{sv}", out_signature="ua{sv}")
    def Start(self, handle, session_handle, app_id, parent_window, options):
        session = self.sessions.get(str(session_handle))
        failed = dbus.UInt32(2), dbus.Dictionary({}, signature="sv")
        if session is None:
            return failed
        shot = os.path.join(self.work, "cast.png")
        if subprocess.run(["grim", "-o", self.output, shot], check=False).returncode != 0:
            return failed
        if self.resize:
            subprocess.run(["convert", shot, "-resize", f"{self.resize}!", shot], check=True)
        size = subprocess.run(["identify", "-format", "%w %h", shot], capture_output=True, text=True, check=True)
        width, height = (int(n) for n in size.stdout.split())
        pixels = os.path.join(self.work, "cast.bgra")
        subprocess.run(["convert", shot, "-depth", "8", f"bgra:{pixels}"], check=True)
        session.cast = subprocess.Popen([os.environ["QUELVARIN_CAST_SOURCE"], pixels, str(width), str(height)],
                                        stdout=subprocess.PIPE, text=True)
        # Its node's id, or nothing when it ends first.
        node = session.cast.stdout.readline().strip()
        if not node.isdigit():
            return failed
        stream = dbus.Struct((dbus.UInt32(int(node)), dbus.Dictionary({
            "position": dbus.Struct((dbus.Int32(0), dbus.Int32(0))),
            "size": dbus.Struct((dbus.Int32(width), dbus.Int32(height))),
            "source_type": dbus.UInt32(MONITOR),
        }, signature="sv")))
        return dbus.UInt32(0), dbus.Dictionary({"streams": dbus.Array([stream], signature="(ua{sv})")},
                                               signature="sv")

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != SCREEN_CAST:
            return dbus.Dictionary({}, signature="sv")
        return dbus.Dictionary({"AvailableSourceTypes": dbus.UInt32(MONITOR),
                                "AvailableCursorModes": dbus.UInt32(1),
                                "version": dbus.UInt32(4)}, signature="sv")


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: screencast_backend.py OUTPUT WORK [WxH]")
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    backend = ScreenCast(bus, sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else None)
    name = dbus.service.BusName(NAME, bus)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    for session in list(backend.sessions.values()):
        session.end()
    del name


if __name__ == "__main__":
    main()
