"""Stand-in desktop services on a test session's bus, steered line by line
through stdin, for the end-to-end presence tests.

  notifications inhibited|uninhibited   own org.freedesktop.Notifications, with
                                        that Inhibited property
  idle-monitor MS                       own org.gnome.Mutter.IdleMonitor, whose
                                        GetIdletime answers MS
  drop notifications|idle-monitor       give the name up

Prints "ready" once connected, "ok N" once the Nth command has taken effect,
and "asked MEMBER MS" for every call or property read (MS: the Unix time in
milliseconds), so a test can see when the application looked.
"""

import os
import sys
import time

from gi.repository import Gio, GLib

SERVICES = {
    "notifications": ("org.freedesktop.Notifications", "/org/freedesktop/Notifications", """
      <interface name="org.freedesktop.Notifications">
        <method name="GetCapabilities"><arg direction="out" type="as"/></method>
        <property name="Inhibited" type="b" access="read"/>
      </interface>"""),
    "idle-monitor": ("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", """
      <interface name="org.gnome.Mutter.IdleMonitor">
        <method name="GetIdletime"><arg direction="out" type="t"/></method>
      </interface>"""),
}

state = {"inhibited": False, "idle_ms": 0}


def fail(text):
    print(text, file=sys.stderr, flush=True)
    os._exit(1)


def told(member):
    print(f"asked {member} {int(time.time() * 1000)}", flush=True)


def method_call(_conn, _sender, _path, _iface, method, _params, invocation):
    told(method)
    if method == "GetIdletime":
        invocation.return_value(GLib.Variant("(t)", (state["idle_ms"],)))
    else:
        invocation.return_value(GLib.Variant("(as)", ([],)))


def get_property(_conn, _sender, _path, _iface, prop):
    told(prop)
    return GLib.Variant("b", state["inhibited"])


def bus_call(bus, method, args):
    return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         method, args, GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1,
                         None).unpack()[0]


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for _name, path, xml in SERVICES.values():
        for info in Gio.DBusNodeInfo.new_for_xml(f"<node>{xml}</node>").interfaces:
            bus.register_object(path, info, method_call, get_property, None)
    owned = set()
    done = [0]

    def own(service):
        if service not in owned:
            if bus_call(bus, "RequestName", GLib.Variant("(su)", (SERVICES[service][0], 4))) != 1:
                fail(f"{SERVICES[service][0]} is owned already")
            owned.add(service)

    def on_line(_source, _condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if words[:1] == ["notifications"]:
            state["inhibited"] = words[1] == "inhibited"
            own("notifications")
        elif words[:1] == ["idle-monitor"]:
            state["idle_ms"] = int(words[1])
            own("idle-monitor")
        elif words[:1] == ["drop"] and words[1] in SERVICES:
            if words[1] in owned:
                bus_call(bus, "ReleaseName", GLib.Variant("(s)", (SERVICES[words[1]][0],)))
                owned.discard(words[1])
        else:
            fail(f"unknown command: {line.strip()}")
        done[0] += 1
        print(f"ok {done[0]}", flush=True)
        return True

    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
    print("ready", flush=True)
    loop.run()


main()
