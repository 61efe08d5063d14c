#!/usr/bin/env python3
"""Draws the icons of the face selection edit and decimation tools from
simple shapes, so they can be made again or changed here:

  python3 scripts/drawEditToolArt.py resources

resources/editImg (packed as "winEditRes.zip", named by "winEditRes.arc")
and resources/deciImg (packed as "winDeciRes.zip", named by
"winDeciRes.arc"); the ".arc" files are written by
scripts/writeEditToolDescriptors.py.
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from drawCursorsAndIcon import write_png  # noqa: E402
from drawFrameArt import CLEAR, canvas, ellipse, line, rect  # noqa: E402

RED = (220, 40, 40, 255)
DARK = (40, 40, 40, 255)
BLUE = (90, 140, 210, 255)
GREEN = (40, 150, 60, 255)


def dashed_square(img, x0, y0, x1, y1, colour):
    for x in range(x0, x1 + 1):
        if (x // 2) % 2 == 0:
            img[y0][x] = colour
            img[y1][x] = colour
    for y in range(y0, y1 + 1):
        if (y // 2) % 2 == 0:
            img[y][x0] = colour
            img[y][x1] = colour


def triangles(img, size, colour):
    # A little fan of triangles: the mesh inside the selection.
    s = size / 32
    pts = [(8, 24), (16, 8), (24, 24), (16, 18)]
    for a, b in ((0, 1), (1, 2), (2, 0), (0, 3), (1, 3), (2, 3)):
        line(img, pts[a][0] * s, pts[a][1] * s, pts[b][0] * s, pts[b][1] * s, colour)


def selection(kind):
    img = canvas(32, 32)
    triangles(img, 32, BLUE)
    dashed_square(img, 3, 3, 28, 28, RED)
    if kind == "delete":
        line(img, 18, 18, 30, 30, DARK, 1.5)
        line(img, 18, 30, 30, 18, DARK, 1.5)
    elif kind == "invert":
        for y in range(4, 28):
            for x in range(4, 28):
                if img[y][x] == CLEAR and (x + y) % 3 == 0:
                    img[y][x] = (220, 40, 40, 120)
    return img


def edit_icon():
    img = canvas(32, 32)
    line(img, 6, 26, 24, 8, DARK, 2)
    ellipse(img, 25, 7, 3, 3, RED)
    rect(img, 4, 27, 10, 29, DARK)
    return img


def key_hint():
    img = canvas(128, 64)
    # The Shift key.
    rect(img, 4, 18, 64, 46, (200, 200, 200, 255))
    rect(img, 6, 20, 62, 44, (245, 245, 245, 255))
    for y in range(24, 36):  # an upward arrow
        half = max(0, (36 - y) // 2) if y < 30 else 2
        rect(img, 34 - half, y, 34 + half + 1, y + 1, DARK)
    # The mouse with its left button marked.
    ellipse(img, 98, 32, 18, 26, (200, 200, 200, 255))
    ellipse(img, 98, 32, 16, 24, (245, 245, 245, 255))
    rect(img, 83, 10, 98, 30, RED)
    rect(img, 97, 8, 99, 32, DARK)
    return img


def arrow(kind):
    img = canvas(32, 32)
    colour = GREEN
    for a in range(200, 340) if kind == "undo" else range(200, 340):
        t = math.radians(a)
        x = 16 + 10 * math.cos(t)
        y = 20 + 10 * math.sin(t)
        if kind == "redo":
            x = 32 - x
        ellipse(img, x, y, 1.5, 1.5, colour)
    tip = (6, 20) if kind == "undo" else (26, 20)
    for d in range(6):
        rect(img, tip[0] - d, tip[1] - d, tip[0] + d + 1, tip[1] - d + 1, colour)
    return img


def back_faces():
    img = canvas(32, 32)
    ellipse(img, 16, 16, 12, 12, (90, 140, 210, 110))
    for a in range(0, 360, 4):
        t = math.radians(a)
        img[int(16 + 12 * math.sin(t))][int(16 + 12 * math.cos(t))] = DARK
    for x in range(4, 29):
        if (x // 2) % 2 == 0:
            img[16][x] = DARK
    ellipse(img, 16, 16, 3, 3, RED)
    return img


def decimation(size):
    img = canvas(size, size)
    s = size / 32
    # A dense fan on the left turning into a coarse one on the right.
    for k in range(7):
        line(img, 4 * s, 16 * s, (4 + 10 * math.cos(math.radians(-60 + 20 * k))) * s,
             (16 + 10 * math.sin(math.radians(-60 + 20 * k))) * s, BLUE)
    for p, q in (((18, 6), (28, 16)), ((28, 16), (18, 26)), ((18, 26), (18, 6))):
        line(img, p[0] * s, p[1] * s, q[0] * s, q[1] * s, RED, 1.5 if size > 16 else 1)
    return img


def main(root):
    edit = root / "editImg"
    deci = root / "deciImg"
    edit.mkdir(parents=True, exist_ok=True)
    deci.mkdir(parents=True, exist_ok=True)
    write_png(edit / "edit.ico32.png", edit_icon())
    write_png(edit / "selection.red.32.png", selection("clear"))
    write_png(edit / "selection.delete.red.32.png", selection("delete"))
    write_png(edit / "selection.invert.red.32.png", selection("invert"))
    write_png(edit / "key.shift.mouse.sx.png", key_hint())
    write_png(edit / "backFacesMode.png", back_faces())
    for folder in (edit, deci):
        write_png(folder / "undo.png", arrow("undo"))
        write_png(folder / "redo.png", arrow("redo"))
    write_png(deci / "decimation16.png", decimation(16))
    write_png(deci / "decimation32.png", decimation(32))


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else "resources"))
