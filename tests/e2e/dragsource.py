"""A small window that offers files for dragging, as a file manager does: pressing the mouse on
it and moving away starts an XDND drag of text/uri-list with the given file:// URIs.

Usage: dragsource.py TITLE URI... (GTK 3 through PyGObject). It prints "ready" when its window
is shown and "sent" each time the drop target took the data."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

URI_LIST = 0


def main():
    title, uris = sys.argv[1], sys.argv[2:]
    window = Gtk.Window(title=title)
    window.set_default_size(200, 150)
    window.connect("destroy", Gtk.main_quit)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="drag me"))
    window.add(box)
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                        [Gtk.TargetEntry.new("text/uri-list", 0, URI_LIST)],
                        Gdk.DragAction.COPY)

    def give(_widget, _context, data, _info, _time):
        data.set_uris(uris)
        print("sent", flush=True)

    box.connect("drag-data-get", give)
    window.connect("map-event", lambda *_: print("ready", flush=True))
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
