"""A small window that offers files for dragging, as a file manager does: pressing the mouse on
it and moving away starts an XDND drag of text/uri-list with the given file:// URIs.

Usage: dragsource.py TITLE URI... (GTK 3 through PyGObject). It prints "ready" when its window
is shown, "accepted" once a drag is over a target that would take it (the target has
answered with an action), and "sent" each time the drop target took the data."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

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

    def watch(_widget, context):
        # The source has no signal for the target's answer; its chosen action shows it.
        def answered():
            if context.get_selected_action():
                print("accepted", flush=True)
                return GLib.SOURCE_REMOVE
            return GLib.SOURCE_CONTINUE
        GLib.timeout_add(20, answered)

    box.connect("drag-data-get", give)
    box.connect("drag-begin", watch)
    window.connect("map-event", lambda *_: print("ready", flush=True))
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
