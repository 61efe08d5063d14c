#!/usr/bin/env python3
"""Draws the pictures of the teeth-measures and arch-measures tools and
writes the texture-pack descriptor that names them, so they can be made
again or changed here:

  python3 scripts/drawMeasuresToolArt.py resources

resources/measuresTools (packed as "measuresToolsRes.zip", descriptor
"measuresTools.arc"): the clear icon of the tools' toolboxes (their undo
and redo icons are the shared ones of "toolimg.zip"), the tooth and remove
icons of the tooth-position lists, and the help toolbox's sample picture
of a measured arch and its picture of the picking gesture (Shift and the
left mouse button).
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from drawCursorsAndIcon import write_png  # noqa: E402
from drawFrameArt import arc, canvas, ellipse, line, rect  # noqa: E402

DARK = (40, 40, 40, 255)
BLUE = (30, 80, 200, 255)
RED = (200, 30, 30, 255)
GREEN = (30, 160, 30, 255)
WHITE = (255, 255, 255, 255)


def polyline_delete(size):
    """A polyline through four points, crossed out in red."""
    img = canvas(size, size)
    points = [(0.15, 0.75), (0.38, 0.35), (0.62, 0.6), (0.85, 0.25)]
    pts = [(x * size, y * size) for x, y in points]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        line(img, x0, y0, x1, y1, GREEN, size / 14)
    for x, y in pts:
        ellipse(img, x, y, size / 10, size / 10, DARK)
    line(img, size * 0.55, size * 0.62, size * 0.9, size * 0.97, RED, size / 20)
    line(img, size * 0.55, size * 0.97, size * 0.9, size * 0.62, RED, size / 20)
    return img


def tooth(size):
    """A molar crown with two roots."""
    img = canvas(size, size)
    s = size / 16
    ellipse(img, 8 * s, 6 * s, 6 * s, 4.5 * s, DARK)
    ellipse(img, 8 * s, 6 * s, 5 * s, 3.5 * s, WHITE)
    for x in (5, 11):
        rect(img, int((x - 1.5) * s), int(8 * s), int((x + 1.5) * s), int(14.5 * s), DARK)
        rect(img, int((x - 0.5) * s), int(8 * s), int((x + 0.5) * s), int(13.5 * s), WHITE)
    return img


def cancel(size):
    img = canvas(size, size)
    line(img, 3, 3, size - 3, size - 3, RED, 1.2)
    line(img, 3, size - 3, size - 3, 3, RED, 1.2)
    return img


def arch_sample(size):
    """An arch seen from the occlusal side with its measured curve: teeth
    along a half ellipse, a blue curve through green points."""
    img = canvas(size, size, (235, 235, 235, 255))
    cx, cy = size / 2, size * 0.2
    for i in range(14):
        t = math.pi * (i + 0.5) / 14
        x, y = cx - size * 0.38 * math.cos(t), cy + size * 0.62 * math.sin(t)
        ellipse(img, x, y, size * 0.055, size * 0.055, (160, 160, 160, 255))
        ellipse(img, x, y, size * 0.045, size * 0.045, WHITE)
    for a in range(0, 181):
        t = math.radians(a)
        ellipse(img, cx - size * 0.38 * math.cos(t), cy + size * 0.62 * math.sin(t), 1.0, 1.0, BLUE)
    for i in range(5):
        t = math.pi * i / 4
        ellipse(img, cx - size * 0.38 * math.cos(t), cy + size * 0.62 * math.sin(t), 3, 3, (0, 200, 0, 255))
    return img


def shift_and_left_button(width, height):
    """The help toolbox's key picture: the Shift key beside a mouse whose
    left button is pressed."""
    img = canvas(width, height)
    rect(img, 6, 18, 62, 46, DARK)
    rect(img, 8, 20, 60, 44, (245, 245, 245, 255))
    # An arrow up on the key.
    for k in range(8):
        rect(img, 34 - k, 24 + k, 35 + k, 25 + k, DARK)
    rect(img, 31, 32, 38, 40, DARK)
    ellipse(img, 96, 32, 20, 28, DARK)
    ellipse(img, 96, 32, 18, 26, (245, 245, 245, 255))
    for y in range(6, 30):
        for x in range(78, 96):
            if ((x + 0.5 - 96) / 18) ** 2 + ((y + 0.5 - 32) / 26) ** 2 <= 1:
                img[y][x] = (40, 160, 40, 255)
    rect(img, 95, 6, 97, 30, DARK)
    rect(img, 78, 29, 114, 31, DARK)
    return img


def main(root):
    folder = root / "measuresTools"
    pictures = [
        ("polylineDel.png", "RES_POLYLINE_DEL", polyline_delete(32)),
        ("tooth16.png", "RES_TOOTH_1_16", tooth(16)),
        ("cancel16.png", "RES_CANCEL16", cancel(16)),
        ("archSample.png", "RES_ORTHO_ARCH_MEASURES_SAMPLE", arch_sample(128)),
        ("keyShiftMouseLeft.png", "RES_KEY_SHIFT_MOUSE_SX", shift_and_left_button(128, 64)),
    ]
    for file, _, img in pictures:
        write_png(folder / file, img)
    (folder / "measuresTools.arc").write_text(arc([(file, tid) for file, tid, _ in pictures]))


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else "resources"))
