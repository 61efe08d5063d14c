#!/usr/bin/env python3
"""Draws the splash-screen picture (bitmap resource 102) as a 24-bit BMP,
from simple shapes, so it can be made again or changed here:

  python3 scripts/drawSplash.py resources

A rounded card in a blue gradient with the two arches of the program's icon
and the name in block letters. Everything outside the card has the colour of
the top-left pixel (magenta), which the splash window cuts out.
"""
import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 420, 220
KEY = (255, 0, 255)
RADIUS = 28

# 5 x 7 block letters, one string per row, '#' lit.
LETTERS = {
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
}


def inside_card(x, y):
    # Rounded rectangle covering the picture, corners of RADIUS.
    cx = min(max(x, RADIUS), WIDTH - 1 - RADIUS)
    cy = min(max(y, RADIUS), HEIGHT - 1 - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS * RADIUS


def draw():
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            if not inside_card(x, y):
                row.append(KEY)
                continue
            t = y / (HEIGHT - 1)
            row.append((int(20 + 30 * t), int(70 + 60 * t), int(140 + 80 * t)))
        rows.append(row)

    def plot(x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT and rows[y][x] != KEY:
            rows[y][x] = colour

    # Two arches (upper and lower jaw) on the left, as on the icon.
    white = (245, 245, 250)
    for arch, (cy, sign) in enumerate(((96, -1), (124, 1))):
        for x in range(40, 141):
            u = (x - 90) / 50.0
            y = cy + sign * int(round(34 * (1 - u * u)))
            for dy in range(-3, 4):
                for dx in range(-1, 2):
                    plot(x + dx, y + dy, white)
    # The name, scaled block letters, on the right.
    scale = 5
    x0, y0 = 170, 110 - 7 * scale // 2
    for i, ch in enumerate("PLENVUE"):
        glyph = LETTERS[ch]
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit != "#":
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        plot(x0 + i * (6 * scale - 2) + gx * scale + sx, y0 + gy * scale + sy, white)
    return rows


def write_bmp(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(header + info + bytes(pixels))


if __name__ == "__main__":
    root = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")
    write_bmp(root / "splash" / "splash.bmp", draw())
