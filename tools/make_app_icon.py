#!/usr/bin/env python3
"""Draws mapedit's application icon, a 64 x 64 PNG: a piece of town (blocks, two streets,
a river) on a rounded tile with a red map pin. Plain Python, no imaging library: every
pixel is sampled 4 x 4 times for smooth edges and written as an RGBA PNG.

    tools/make_app_icon.py resources/desktop/mapedit.png
"""
import math
import struct
import sys
import zlib

SIZE = 64
SUB = 4  # samples per pixel side


def inside_rounded_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def near_segment(x, y, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= half_width ** 2


def river_y(x):
    return 47 + 5 * math.sin(x / 9.0)


def pin(x, y):
    """The map pin: a round head over a point; 'ring' for its white eye."""
    hx, hy, r = 44.0, 20.0, 9.0
    d = math.hypot(x - hx, y - hy)
    if d <= 3.2:
        return "eye"
    if d <= r:
        return "pin"
    # The point: a triangle from the head's sides down to (hx, 40).
    if hy <= y <= 40:
        half = r * (40 - y) / (40 - hy) * 0.78
        if abs(x - hx) <= half:
            return "pin"
    return None


def colour_at(x, y):
    """The colour (r, g, b, a) of the point (x, y) in icon units, later shapes on top."""
    if not inside_rounded_rect(x, y, 2, 2, 62, 62, 10):
        return (0, 0, 0, 0)
    c = (242, 238, 226, 255)  # paper
    # Blocks between the streets.
    for (x0, y0, x1, y1) in [(7, 7, 25, 21), (31, 7, 57, 21), (7, 27, 25, 39), (31, 27, 57, 39)]:
        if x0 <= x <= x1 and y0 <= y <= y1:
            c = (214, 196, 170, 255)
    # River across the bottom.
    if abs(y - river_y(x)) <= 4.0:
        c = (120, 170, 222, 255)
    # Streets: a dark casing under a white carriageway.
    for seg in [(2, 24, 62, 24), (28, 2, 28, 62)]:
        if near_segment(x, y, *seg, 3.2):
            c = (120, 110, 100, 255)
    for seg in [(2, 24, 62, 24), (28, 2, 28, 62)]:
        if near_segment(x, y, *seg, 2.0):
            c = (255, 255, 255, 255)
    p = pin(x, y)
    if p == "pin":
        c = (214, 48, 49, 255)
    elif p == "eye":
        c = (255, 255, 255, 255)
    return c


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # PNG filter: none
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SUB):
                for sx in range(SUB):
                    r, g, b, a = colour_at(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SUB * SUB
            alpha = acc[3] / n
            if acc[3]:
                row += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rgba, 9)) +
            chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_app_icon.py OUT.png\n")
        return 2
    with open(sys.argv[1], "wb") as f:
        f.write(png(SIZE, SIZE, render()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
