#!/usr/bin/python3
"""A drag source for end-to-end tests: a small window at the top-left corner
of the screen (or at x y) that offers one file (or one address) as
text/uri-list, the way a file manager does. Prints "ready" once it is on
screen; the test then drags from it with the pointer.
Usage: drag_source.py <file or address> [x y]"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

uri = sys.argv[1] if "://" in sys.argv[1] else GLib.filename_to_uri(sys.argv[1], None)

window = Gtk.Window(title="drag-source")
window.set_decorated(False)
window.set_default_size(100, 100)
window.move(*(int(v) for v in sys.argv[2:4])) if len(sys.argv) > 3 else window.move(0, 0)
box = Gtk.EventBox()
box.add(Gtk.Label(label="file"))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()


def on_data(_widget, _context, data, _info, _time):
    data.set_uris([uri])


box.connect("drag-data-get", on_data)
box.connect("drag-end", lambda *_: print("drag-end", flush=True))
window.connect("map-event", lambda *_: print("ready", flush=True))
window.show_all()
Gtk.main()
