"""Stand-in desktop services on the session bus, for the presence tests.

  presence_services.py [--idle-monitor MS] [--hung-idle-monitor]
                       [--screensaver-idle COUNT] [--kde-screensaver]
                       [--screensaver-active true|false]
                       [--notifications inhibited|uninhibited|no-property]
                       [--session-inhibited FLAGS]

--kde-screensaver also owns org.kde.screensaver, as KDE's screen saver does,
whose idle time counts milliseconds.

Prints "ready" once every name asked for is owned, then serves until killed.
Each object also answers com.velno_blinker.Test.Calls(), the number of calls
and property reads the services got, so a test can see what was asked.
"""

import argparse
import sys

from gi.repository import Gio, GLib

TEST_INTERFACE = """
<interface name="com.velno_blinker.Test">
  <method name="Calls"><arg direction="out" type="u"/></method>
</interface>"""

calls = 0
unanswered = []  # a hung service keeps its invocations and never returns them


def serve(bus, name, path, interface, methods, properties, hung=False):
    """Owns `name` with `interface` at `path`. `methods` maps a method name to
    (out type, value); `properties` a property name to (type, value)."""
    method_xml = "".join(
        f'<method name="{m}"><arg direction="out" type="{t}"/></method>'
        for m, (t, _) in methods.items())
    property_xml = "".join(
        f'<property name="{p}" type="{t}" access="read"/>' for p, (t, _) in properties.items())
    xml = (f'<node><interface name="{interface}">{method_xml}{property_xml}</interface>'
           f"{TEST_INTERFACE}</node>")
    info = Gio.DBusNodeInfo.new_for_xml(xml)

    def method_call(_conn, _sender, _path, iface, method, _params, invocation):
        global calls
        if iface == "com.velno_blinker.Test":
            invocation.return_value(GLib.Variant("(u)", (calls,)))
            return
        calls += 1
        if hung:
            unanswered.append(invocation)
            return
        out_type, value = methods[method]
        invocation.return_value(GLib.Variant(f"({out_type})", (value,)))

    def get_property(_conn, _sender, _path, _iface, prop):
        global calls
        calls += 1
        prop_type, value = properties[prop]
        return GLib.Variant(prop_type, value)

    for interface_info in info.interfaces:
        bus.register_object(path, interface_info, method_call, get_property, None)
    own(bus, name)


def own(bus, name):
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", (name, 4)),  # DO_NOT_QUEUE
                          GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
    if reply.unpack()[0] != 1:  # PRIMARY_OWNER
        sys.exit(f"{name} is owned already")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--idle-monitor", type=int)
    parser.add_argument("--hung-idle-monitor", action="store_true")
    parser.add_argument("--screensaver-idle", type=int)
    parser.add_argument("--kde-screensaver", action="store_true")
    parser.add_argument("--screensaver-active", choices=["true", "false"])
    parser.add_argument("--session-inhibited", type=int)
    parser.add_argument("--notifications", choices=["inhibited", "uninhibited", "no-property"])
    args = parser.parse_args()

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    if args.idle_monitor is not None or args.hung_idle_monitor:
        serve(bus, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
              "org.gnome.Mutter.IdleMonitor", {"GetIdletime": ("t", args.idle_monitor or 0)}, {},
              hung=args.hung_idle_monitor)
    screensaver = {}
    if args.screensaver_idle is not None:
        screensaver["GetSessionIdleTime"] = ("u", args.screensaver_idle)
    if args.screensaver_active is not None:
        screensaver["GetActive"] = ("b", args.screensaver_active == "true")
    if screensaver:
        serve(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
              "org.freedesktop.ScreenSaver", screensaver, {})
        if args.kde_screensaver:
            own(bus, "org.kde.screensaver")
    if args.session_inhibited is not None:
        serve(bus, "org.gnome.SessionManager", "/org/gnome/SessionManager",
              "org.gnome.SessionManager", {},
              {"InhibitedActions": ("u", args.session_inhibited)})
    if args.notifications is not None:
        properties = {}
        if args.notifications != "no-property":
            properties["Inhibited"] = ("b", args.notifications == "inhibited")
        serve(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
              "org.freedesktop.Notifications", {"GetCapabilities": ("as", [])}, properties)

    print("ready", flush=True)
    GLib.MainLoop().run()


main()
