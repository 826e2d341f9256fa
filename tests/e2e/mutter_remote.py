"""A remote-desktop session on mutter, kept for as long as this process runs: it records the
monitor for pictures, and plays keys and the pointer the test writes on standard input.

Run by Debian's python3, which has GLib's bindings. Prints "node N" once the monitor's stream
is up, then "ok" after each line it has played:
    key CODE 1|0        an evdev key code pressed (1) or released (0)
    move X Y            the pointer to (X, Y) of the monitor
    button CODE 1|0     an evdev button code pressed or released
"""

import sys

from gi.repository import Gio, GLib

MUTTER = "org.gnome.Mutter"


def call(bus, path, interface, method, arguments=None, reply=None):
    return bus.call_sync(MUTTER + "." + interface.split(".")[0], path, MUTTER + "." + interface,
                         method, arguments, GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 10000, None)


def main():
    connector = sys.argv[1]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    # mutter takes its names on the bus one by one once it has started: wait for both.
    owned = set()
    for name in ("RemoteDesktop", "ScreenCast"):
        Gio.bus_watch_name_on_connection(bus, MUTTER + "." + name, Gio.BusNameWatcherFlags.NONE,
                                         lambda _, owner, *rest: owned.add(owner), None)
    context = GLib.MainContext.default()
    while len(owned) < 2:
        context.iteration(True)
    desktop = call(bus, "/org/gnome/Mutter/RemoteDesktop", "RemoteDesktop", "CreateSession",
                   None, "(o)").unpack()[0]
    session_id = bus.call_sync(
        MUTTER + ".RemoteDesktop", desktop, "org.freedesktop.DBus.Properties", "Get",
        GLib.Variant("(ss)", (MUTTER + ".RemoteDesktop.Session", "SessionId")),
        GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    cast = call(bus, "/org/gnome/Mutter/ScreenCast", "ScreenCast", "CreateSession",
                GLib.Variant("(a{sv})", ({"remote-desktop-session-id":
                                          GLib.Variant("s", session_id)},)), "(o)").unpack()[0]
    stream = call(bus, cast, "ScreenCast.Session", "RecordMonitor",
                  GLib.Variant("(sa{sv})", (connector, {"cursor-mode": GLib.Variant("u", 0)})),
                  "(o)").unpack()[0]
    nodes = []
    bus.signal_subscribe(MUTTER + ".ScreenCast", MUTTER + ".ScreenCast.Stream",
                         "PipeWireStreamAdded", stream, None, Gio.DBusSignalFlags.NONE,
                         lambda *signal: nodes.append(signal[5].unpack()[0]))
    call(bus, desktop, "RemoteDesktop.Session", "Start")
    while not nodes:
        context.iteration(True)
    print("node %d" % nodes[0], flush=True)

    for line in sys.stdin:
        word, *values = line.split()
        if word == "key":
            call(bus, desktop, "RemoteDesktop.Session", "NotifyKeyboardKeycode",
                 GLib.Variant("(ub)", (int(values[0]), values[1] == "1")))
        elif word == "move":
            call(bus, desktop, "RemoteDesktop.Session", "NotifyPointerMotionAbsolute",
                 GLib.Variant("(sdd)", (stream, float(values[0]), float(values[1]))))
        elif word == "button":
            call(bus, desktop, "RemoteDesktop.Session", "NotifyPointerButton",
                 GLib.Variant("(ib)", (int(values[0]), values[1] == "1")))
        else:
            raise SystemExit("unknown line for the session: " + line)
        while context.pending():
            context.iteration(False)
        print("ok", flush=True)
    call(bus, desktop, "RemoteDesktop.Session", "Stop")


if __name__ == "__main__":
    main()
