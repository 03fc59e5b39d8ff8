"""A stand-in StatusNotifierHost for the end-to-end sessions: owns
org.kde.StatusNotifierHost-<pid> on the session bus and registers it with the
StatusNotifierWatcher, as a desktop's panel does, so that the watcher says a
host shows the tray's items. Prints "ready" once registered and runs until it
is ended; the watcher forgets the host when its name goes.
"""

import os
import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    name = f"org.kde.StatusNotifierHost-{os.getpid()}"
    # 4: do not queue; 1: now the primary owner.
    owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"),
                          Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    if owned != 1:
        print(f"{name} is owned already", file=sys.stderr, flush=True)
        sys.exit(1)
    bus.call_sync(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisterStatusNotifierHost",
                  GLib.Variant("(s)", (name,)), None, Gio.DBusCallFlags.NONE, -1, None)
    print("ready", flush=True)
    GLib.MainLoop().run()


main()
