"""A desktop client gone wrong, on the session bus (GIO through PyGObject):

  busflood.py flood METHOD COUNT SECONDS   calls METHOD of the player COUNT times, spread evenly
                                           over SECONDS, without waiting for the answers
                                           (Seek: 1 ms forward; Volume: a new volume each time)
  busflood.py probe SECONDS                reads the player's Position every 20 ms for SECONDS,
                                           waiting for each answer

It prints "ready" once connected, then at its end one line of figures: "sent N in S s
answered A refused R in T s" for a flood, "asked N slowest MS" (the slowest answer in milliseconds) for a probe."""

import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

BUS_NAME = "org.mpris.MediaPlayer2.veltra"
OBJECT_PATH = "/org/mpris/MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
PROPERTIES = "org.freedesktop.DBus.Properties"
BATCH_SECONDS = 0.005


def call_arguments(method, number):
    if method == "Seek":
        return PLAYER, "Seek", GLib.Variant("(x)", (1000,))
    if method == "Volume":
        return PROPERTIES, "Set", GLib.Variant("(ssv)", (PLAYER, "Volume",
                                                         GLib.Variant("d", (number % 100) / 100)))
    raise SystemExit(f"busflood.py: no flood of {method}")


def flood(bus, method, count, seconds):
    loop = GLib.MainLoop()
    counts = {"sent": 0, "answered": 0, "refused": 0, "sending": 0.0}

    def answered(connection, result):
        try:
            connection.call_finish(result)
            counts["answered"] += 1
        except GLib.Error:
            counts["refused"] += 1
        if counts["answered"] + counts["refused"] == count:
            loop.quit()

    start = time.monotonic()

    def send_due():
        due = min(count, int((time.monotonic() - start) / seconds * count) + 1)
        while counts["sent"] < due:
            interface, name, args = call_arguments(method, counts["sent"])
            bus.call(BUS_NAME, OBJECT_PATH, interface, name, args, None,
                     Gio.DBusCallFlags.NO_AUTO_START, 60000, None, answered)
            counts["sent"] += 1
        counts["sending"] = time.monotonic() - start
        return counts["sent"] < count

    GLib.timeout_add(int(BATCH_SECONDS * 1000), send_due)
    send_due()
    loop.run()
    print(f"sent {counts['sent']} in {counts['sending']:.1f} s answered {counts['answered']} "
          f"refused {counts['refused']} in {time.monotonic() - start:.1f} s", flush=True)


def probe(bus, seconds):
    slowest = 0.0
    asked = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        began = time.monotonic()
        bus.call_sync(BUS_NAME, OBJECT_PATH, PROPERTIES, "Get",
                      GLib.Variant("(ss)", (PLAYER, "Position")), None,
                      Gio.DBusCallFlags.NO_AUTO_START, 10000, None)
        slowest = max(slowest, time.monotonic() - began)
        asked += 1
        time.sleep(0.02)
    print(f"asked {asked} slowest {slowest * 1000:.1f}", flush=True)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    print("ready", flush=True)
    if sys.argv[1] == "flood":
        flood(bus, sys.argv[2], int(sys.argv[3]), float(sys.argv[4]))
    else:
        probe(bus, float(sys.argv[2]))


if __name__ == "__main__":
    main()
