#!/usr/bin/env python3
"""Draws the application icon (the cloud figure) into icons/icon.png, 512x512 RGBA."""
import math, struct, sys, zlib

N = 512
SS = 3  # supersamples per axis

BLOBS = [(256, 280, 150), (170, 300, 95), (342, 300, 95), (210, 215, 95), (305, 220, 100)]
BODY = (255, 250, 243)
EDGE = (173, 121, 101)
EYE = (96, 76, 71)
BLUSH = (240, 170, 160)


def cloud_distance(x, y):
    d = min(math.hypot(x - cx, y - cy) - r for cx, cy, r in BLOBS)
    return max(d, y - 390)  # flat base


def colour(x, y):
    d = cloud_distance(x, y)
    if d > 0:
        return None
    if d > -12:
        return EDGE
    for ex in (205, 307):
        if (x - ex) ** 2 / 14 ** 2 + (y - 275) ** 2 / 20 ** 2 <= 1:
            return EYE
    for bx in (170, 342):
        if (x - bx) ** 2 / 30 ** 2 + (y - 318) ** 2 / 16 ** 2 <= 1:
            return BLUSH
    # smile: an arc below the eyes
    r = math.hypot(x - 256, y - 292)
    if 26 <= r <= 34 and y > 300:
        return EYE
    return BODY


def render():
    rows = []
    for py in range(N):
        row = bytearray([0])
        for px in range(N):
            acc = [0, 0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    c = colour(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    if c:
                        acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 1
            n = acc[3]
            if n:
                row += bytes([acc[0] // n, acc[1] // n, acc[2] // n, 255 * n // (SS * SS)])
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(render(), 9)) + chunk(b"IEND", b"")
open(sys.argv[1] if len(sys.argv) > 1 else "icons/icon.png", "wb").write(png)
