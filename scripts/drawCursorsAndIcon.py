#!/usr/bin/env python3
"""Draws the executable's cursor and icon pictures (resources/cursors,
resources/icons) as RGBA PNG files, from simple shapes, so the pictures can
be made again or changed here:

  python3 scripts/drawCursorsAndIcon.py resources

Cursor 2002: a left-right resize arrow (hot spot at its centre, 15 15).
Cursor 2003: an arrow carrying a case card (hot spot at the arrow's tip, 0 0).
Icon 1000: the program's icon, two arches on a blue rounded square.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def canvas(size):
    return [[CLEAR] * size for _ in range(size)]


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png)


def fill_polygon(img, points, colour):
    """Even-odd fill, sampled at pixel centres."""
    size = len(img)
    for y in range(size):
        cy = y + 0.5
        xs = []
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 <= cy < y1) or (y1 <= cy < y0):
                xs.append(x0 + (cy - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for a, b in zip(xs[0::2], xs[1::2]):
            for x in range(size):
                if a <= x + 0.5 < b:
                    img[y][x] = colour


def outlined(size, points):
    """A white shape with a one-pixel black outline, as system cursors look."""
    shape = canvas(size)
    fill_polygon(shape, points, WHITE)
    img = canvas(size)
    for y in range(size):
        for x in range(size):
            if shape[y][x] == WHITE:
                img[y][x] = WHITE
                continue
            near = any(0 <= y + dy < size and 0 <= x + dx < size and shape[y + dy][x + dx] == WHITE
                       for dy in (-1, 0, 1) for dx in (-1, 0, 1))
            if near:
                img[y][x] = BLACK
    return img


def resize_cursor():
    # A double arrow from x 3 to 28 around the centre line y 15.5.
    pts = [(3, 15.5), (10, 8.5), (10, 13), (21, 13), (21, 8.5), (28, 15.5),
           (21, 22.5), (21, 18), (10, 18), (10, 22.5)]
    return outlined(32, pts)


def drag_case_cursor():
    arrow = [(1, 1), (1, 17), (5, 13), (8, 20), (10.5, 19), (7.5, 12.5), (13, 12.5)]
    img = outlined(32, arrow)
    # A case card below right of the arrow: white with a black frame and lines.
    for y in range(17, 30):
        for x in range(14, 30):
            edge = y in (17, 29) or x in (14, 29)
            img[y][x] = BLACK if edge else WHITE
    for y in (21, 24, 27):
        for x in range(17, 27):
            img[y][x] = (40, 90, 160, 255)
    return img


def icon():
    size = 48
    img = canvas(size)
    radius = 9
    for y in range(size):
        for x in range(size):
            cx = min(max(x + 0.5, radius + 1), size - radius - 1)
            cy = min(max(y + 0.5, radius + 1), size - radius - 1)
            if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius:
                t = y / (size - 1)
                img[y][x] = (int(30 + 20 * t), int(100 - 30 * t), int(190 - 40 * t), 255)
    # Two dental arches: half rings, the upper opening down, the lower up.
    for y in range(size):
        for x in range(size):
            for centre_y, upper in ((21.0, True), (27.0, False)):
                dx, dy = x + 0.5 - 24, y + 0.5 - centre_y
                if (dy <= 0) != upper:
                    continue
                r = math.hypot(dx / 1.15, dy)
                if 10.5 <= r <= 15.5:
                    img[y][x] = (250, 248, 240, 255) if upper else (225, 230, 240, 255)
    return img


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")
    write_png(root / "cursors" / "sizeWE.png", resize_cursor())
    write_png(root / "cursors" / "dragCase.png", drag_case_cursor())
    write_png(root / "icons" / "plenvue.png", icon())


if __name__ == "__main__":
    main()
