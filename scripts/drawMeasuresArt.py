#!/usr/bin/env python3
"""Draws the icons of the general-measures and 1-2-3 alignment tools and
writes their texture-pack descriptors, so they can be made again or changed
here:

  python3 scripts/drawMeasuresArt.py resources

resources/measures (packed as "winMeasuresRes.zip", named by
"winMeasuresRes.arc"): the Shift + left button hint, undo, redo, the
distance and angle tab icons and the clear-polyline icon.
resources/align123 (packed as "win123AlignRes.zip", named by
"win123AlignRes.arc"): the hint, undo, redo, fine alignment, replace and
the two clear-points icons.
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from drawCursorsAndIcon import write_png  # noqa: E402
from drawFrameArt import CLEAR, arc, canvas, ellipse, line, rect  # noqa: E402

INK = (40, 40, 40, 255)
WHITE = (255, 255, 255, 255)
RED = (200, 40, 40, 255)
BLUE = (50, 100, 200, 255)
GREEN = (40, 150, 60, 255)


def arrow_turn(size, clockwise):
    """A three-quarter circle with an arrow head: undo (anticlockwise) and redo."""
    img = canvas(size, size)
    c, r = size / 2, size * 0.32
    for a in range(40, 320):
        t = math.radians(a if clockwise else 180 - a)
        ellipse(img, c + r * math.cos(t), c - r * math.sin(t), size / 16, size / 16, BLUE)
    t = math.radians(40 if clockwise else 140)
    tip = (c + r * math.cos(t), c - r * math.sin(t))
    for d in range(int(size / 5)):
        rect(img, int(tip[0] - d / 2), int(tip[1] - size / 5 + d), int(tip[0] + d / 2) + 1,
             int(tip[1] - size / 5 + d) + 1, BLUE)
    return img


def key_shift_mouse():
    """128 x 64: a Shift key, a plus and a mouse with its left button dark."""
    img = canvas(128, 64)
    rect(img, 4, 18, 60, 46, INK)
    rect(img, 6, 20, 58, 44, (235, 235, 235, 255))
    for y in range(24, 34):
        half = (y - 24) // 1
        rect(img, 32 - half // 2, y, 32 + half // 2 + 1, y + 1, INK)
    rect(img, 29, 34, 36, 41, INK)
    rect(img, 66, 31, 78, 33, INK)
    rect(img, 71, 26, 73, 38, INK)
    ellipse(img, 104, 34, 18, 26, INK)
    ellipse(img, 104, 34, 16, 24, (235, 235, 235, 255))
    rect(img, 88, 10, 104, 32, RED)
    rect(img, 103, 10, 105, 32, INK)
    rect(img, 86, 31, 122, 33, INK)
    return img


def distance_icon(size):
    img = canvas(size, size)
    s = size / 16
    line(img, 2 * s, 13 * s, 13 * s, 2 * s, INK, max(1.0, s / 2))
    for x, y in ((2 * s, 13 * s), (13 * s, 2 * s)):
        ellipse(img, x, y, 2 * s, 2 * s, RED)
    return img


def angle_icon(size):
    img = canvas(size, size)
    s = size / 16
    line(img, 2 * s, 13 * s, 14 * s, 13 * s, INK, max(1.0, s / 2))
    line(img, 2 * s, 13 * s, 12 * s, 3 * s, INK, max(1.0, s / 2))
    for a in range(0, 46, 3):
        t = math.radians(a)
        x, y = 2 * s + 6 * s * math.cos(t), 13 * s - 6 * s * math.sin(t)
        if 0 <= int(y) < size and 0 <= int(x) < size:
            img[int(y)][int(x)] = RED
    return img


def polyline_delete(size):
    img = canvas(size, size)
    pts = [(4, 24), (12, 10), (20, 20), (28, 6)]
    for p, q in zip(pts, pts[1:]):
        line(img, p[0], p[1], q[0], q[1], INK, 1.5)
    for p in pts:
        ellipse(img, p[0], p[1], 2.5, 2.5, BLUE)
    line(img, 16, 18, 30, 30, RED, 1.5)
    line(img, 16, 30, 30, 18, RED, 1.5)
    return img


def points_clear(colour):
    img = canvas(32, 32)
    for i, (x, y) in enumerate(((8, 8), (22, 10), (14, 22))):
        ellipse(img, x, y, 5, 5, colour)
        ellipse(img, x, y, 3, 3, WHITE)
    line(img, 17, 19, 30, 30, RED, 1.5)
    line(img, 17, 30, 30, 19, RED, 1.5)
    return img


def fine_align():
    img = canvas(32, 32)
    ellipse(img, 13, 16, 10, 10, BLUE)
    ellipse(img, 13, 16, 8, 8, CLEAR)
    ellipse(img, 19, 16, 10, 10, GREEN)
    ellipse(img, 19, 16, 8, 8, CLEAR)
    rect(img, 15, 15, 18, 18, RED)
    return img


def replace_icon():
    img = canvas(32, 32)
    rect(img, 4, 4, 16, 16, BLUE)
    rect(img, 16, 16, 28, 28, GREEN)
    line(img, 10, 22, 22, 10, INK, 1.5)
    return img


def common(folder):
    write_png(folder / "key.shift.mouse.sx.png", key_shift_mouse())
    write_png(folder / "undo.png", arrow_turn(32, False))
    write_png(folder / "redo.png", arrow_turn(32, True))
    return [("key.shift.mouse.sx.png", "RES_KEY_SHIFT_MOUSE_SX", 2), ("redo.png", "RES_REDO", 0),
            ("undo.png", "RES_UNDO", 0)]


def main(root):
    measures = root / "measures"
    measures.mkdir(parents=True, exist_ok=True)
    entries = common(measures)
    write_png(measures / "distance16.png", distance_icon(16))
    write_png(measures / "angle16.png", angle_icon(16))
    write_png(measures / "polyline.delete.png", polyline_delete(32))
    entries += [("distance16.png", "RES_MEASURES_DISTANCE16", 0), ("angle16.png", "RES_MEASURES_ANGLE16", 0),
                ("polyline.delete.png", "RES_POLYLINE_DEL", 0)]
    (measures / "winMeasuresRes.arc").write_text(arc(entries))

    align = root / "align123"
    align.mkdir(parents=True, exist_ok=True)
    entries = common(align)
    write_png(align / "fine.align.png", fine_align())
    write_png(align / "replace.png", replace_icon())
    write_png(align / "clearFix.png", points_clear(BLUE))
    write_png(align / "clearMov.png", points_clear(GREEN))
    entries += [("fine.align.png", "RES_FINE_ALIGN32", 0), ("replace.png", "RES_123_ALIGN_REPLACE32", 0),
                ("clearFix.png", "RES_123_ALIGN_CLEAR_FIX_POINTS", 0),
                ("clearMov.png", "RES_123_ALIGN_CLEAR_MOV_POINTS", 0)]
    (align / "win123AlignRes.arc").write_text(arc(entries))


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else "resources"))
