#!/usr/bin/env python3
"""Counts how many times an X window is repainted over some seconds, from the
X server's damage reports: reports closer together than a few milliseconds
are one repaint. Prints "repaints <count> <seconds> <mean damaged pixels>".
Usage: x11_repaints.py <display> <window-id> <seconds>"""
import ctypes
import ctypes.util
import select
import sys
import time

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
damage = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xdamage"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
damage.XDamageCreate.restype = ctypes.c_ulong
damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

RAW_RECTANGLES = 0  # XDamageReportRawRectangles
DAMAGE_NOTIFY = 0
# Reports of one repaint arrive together; the next repaint is a display frame later at least.
SAME_REPAINT = 0.004


class Rectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class DamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", Rectangle), ("geometry", Rectangle)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", DamageNotify), ("pad", ctypes.c_long * 24)]


display = x11.XOpenDisplay(sys.argv[1].encode())
if not display:
    sys.exit("cannot open display")
window = int(sys.argv[2], 0)
seconds = float(sys.argv[3])
event_base, error_base = ctypes.c_int(), ctypes.c_int()
if not damage.XDamageQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
    sys.exit("the X server has no DAMAGE extension")
damage.XDamageCreate(display, window, RAW_RECTANGLES)
x11.XSync(display, 0)

connection = x11.XConnectionNumber(display)
start = time.monotonic()
last = None
repaints = 0
pixels = 0
event = Event()
while (left := seconds - (time.monotonic() - start)) > 0:
    if not x11.XPending(display):
        select.select([connection], [], [], min(left, 0.05))
    while x11.XPending(display):
        x11.XNextEvent(display, ctypes.byref(event))
        if event.type != event_base.value + DAMAGE_NOTIFY:
            continue
        now = time.monotonic()
        if last is None or now - last > SAME_REPAINT:
            repaints += 1
        last = now
        pixels += event.damage.area.width * event.damage.area.height
x11.XCloseDisplay(display)
print(f"repaints {repaints} {seconds} {pixels / repaints if repaints else 0:.0f}")
