#!/usr/bin/env python3
"""Draws the pictures the tools share into the pack "toolimg.zip" that the
main window loads beside its own (resources/toolimg, listed by its
res.arc), so they can be made again or changed here:

  python3 scripts/drawToolArt.py resources

RES_UNDO, RES_REDO        32-pixel curved arrows, left and right.
RES_ORTHO_LOCAL_ORIGO_SAMPLE
                          the help picture of the local-origin tool: an arch
                          seen from above with a coordinate frame on it.
Tools that add pictures append an entry to PICTURES.
"""
import math
import sys
from pathlib import Path

from drawCursorsAndIcon import write_png
from drawFrameArt import arc, canvas, ellipse, line

CLEAR = (0, 0, 0, 0)


def curved_arrow(size, clockwise):
    """A three-quarter circle ending in an arrow head; clockwise for redo."""
    img = canvas(size, size)
    colour = (40, 96, 170, 255)
    cx, cy, r = size / 2, size / 2 + 1, size * 0.3
    for k in range(0, 271, 3):
        a0 = math.radians(135 + k)
        a1 = math.radians(135 + k + 3)
        sign = -1 if clockwise else 1
        line(img, cx + sign * r * math.cos(a0), cy - r * math.sin(a0), cx + sign * r * math.cos(a1),
             cy - r * math.sin(a1), colour, 3.0)
    # The head at the start of the arc, pointing along it.
    a = math.radians(135)
    sign = -1 if clockwise else 1
    tip = (cx + sign * r * math.cos(a), cy - r * math.sin(a))
    for dx, dy in ((sign * 7, -1), (sign * 1, 7)):
        line(img, tip[0], tip[1], tip[0] + dx, tip[1] + dy, colour, 3.0)
    return img


def local_origin_sample():
    """An arch from above (white crowns on grey) with a red, green and blue frame."""
    size = 128
    img = canvas(size, size, (235, 238, 242, 255))
    for i in range(14):
        t = math.pi * (i + 0.5) / 14
        x = 64 - 46 * math.cos(t)
        y = 96 - 62 * math.sin(t)
        r = 6 if 3 < i < 10 else 8
        ellipse(img, x, y, r + 1, r + 1, (150, 150, 150, 255))
        ellipse(img, x, y, r, r, (250, 248, 240, 255))
    o = (64, 76)
    line(img, o[0], o[1], o[0] + 34, o[1], (255, 0, 0, 255), 3.0)
    line(img, o[0], o[1], o[0], o[1] - 34, (0, 198, 0, 255), 3.0)
    line(img, o[0], o[1], o[0] - 20, o[1] + 20, (0, 0, 255, 255), 3.0)
    ellipse(img, o[0], o[1], 4, 4, (60, 60, 60, 255))
    return img


PICTURES = [
    ("RES_UNDO", "undo.png", lambda: curved_arrow(32, False)),
    ("RES_REDO", "redo.png", lambda: curved_arrow(32, True)),
    ("RES_ORTHO_LOCAL_ORIGO_SAMPLE", "localOrigoSample.png", local_origin_sample),
]


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "resources") / "toolimg"
    folder.mkdir(parents=True, exist_ok=True)
    for tid, name, draw in PICTURES:
        write_png(folder / name, draw())
    (folder / "res.arc").write_text(arc([(name, tid, 1) for tid, name, _ in PICTURES], "Plenvue texture pack"))


if __name__ == "__main__":
    main()
