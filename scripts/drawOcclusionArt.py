#!/usr/bin/env python3
"""Draws the pictures of the occlusion inspection and the hole filling from
simple shapes, so they can be made again or changed here:

  python3 scripts/drawOcclusionArt.py resources

resources/occlusionInspection (packed as "occlusionInspectionRes.zip"): a
sample of the colour map on an arch and the picture of Shift with the left
mouse button. resources/holeFilling (packed as "winHoleFillingRes.zip"): the
Fill icon. The pack descriptors are written by
scripts/writeOcclusionDescriptors.py.
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from drawCursorsAndIcon import write_png  # noqa: E402
from drawFrameArt import canvas, ellipse, rect, line  # noqa: E402

RAMP = [(0.0, (255, 0, 0)), (0.5, (255, 255, 0)), (1.0, (0, 255, 0)), (1.5, (0, 255, 255)), (2.0, (0, 0, 255)),
        (3.0, (120, 120, 120))]


def ramp(d):
    for (s0, c0), (s1, c1) in zip(RAMP, RAMP[1:]):
        if s0 <= d <= s1:
            t = (d - s0) / (s1 - s0)
            return tuple(int(a + (b - a) * t) for a, b in zip(c0, c1)) + (255,)
    return (120, 120, 120, 255)


def sample():
    """An arch seen from above, its cusps coloured by their distance."""
    w, h = 228, 172
    img = canvas(w, h)
    cx, cy = w / 2, h - 20
    for y in range(h):
        for x in range(w):
            dx, dy = (x + 0.5 - cx) / 100, (y + 0.5 - cy) / 140
            r = math.hypot(dx, dy)
            if 0.62 <= r <= 1.0 and y <= cy:
                img[y][x] = (150, 150, 150, 255)
    for i in range(12):
        t = math.pi * (i + 0.5) / 12
        x, y = cx - 81 * math.cos(t), cy - 113 * math.sin(t)
        d = [0.0, 0.4, 0.9, 1.4, 2.0, 2.6][i % 6 if i < 6 else 11 - i]
        ellipse(img, x, y, 7, 7, ramp(d))
    return img


def key_and_mouse():
    """The Shift key, a plus, and a mouse with its left button lit."""
    w, h = 210, 54
    img = canvas(w, h)
    rect(img, 4, 6, 96, 48, (60, 60, 60, 255))
    rect(img, 6, 8, 94, 46, (235, 235, 235, 255))
    # An arrow up: the Shift sign.
    for y in range(14, 40):
        half = max(0, min(12, y - 14)) if y < 27 else 5
        rect(img, 50 - half, y, 51 + half, y + 1, (40, 40, 40, 255))
    rect(img, 117, 25, 133, 29, (40, 40, 40, 255))
    rect(img, 123, 19, 127, 35, (40, 40, 40, 255))
    ellipse(img, 175, 27, 22, 25, (60, 60, 60, 255))
    ellipse(img, 175, 27, 20, 23, (235, 235, 235, 255))
    for y in range(4, 27):
        for x in range(155, 175):
            if ((x + 0.5 - 175) / 20) ** 2 + ((y + 0.5 - 27) / 23) ** 2 <= 1:
                img[y][x] = (220, 40, 40, 255)
    line(img, 175, 4, 175, 27, (60, 60, 60, 255))
    line(img, 155, 27, 195, 27, (60, 60, 60, 255))
    return img


def hole_fill():
    img = canvas(32, 32)
    rect(img, 2, 2, 30, 30, (120, 120, 120, 255))
    ellipse(img, 16, 16, 9, 7, (0, 0, 0, 0))
    for k in range(3):
        line(img, 9 + 7 * k, 10, 9 + 7 * k, 22, (60, 170, 60, 255), 1.5)
    line(img, 8, 16, 24, 16, (60, 170, 60, 255), 1.5)
    return img


def main(root):
    oi = root / "occlusionInspection"
    oi.mkdir(parents=True, exist_ok=True)
    write_png(oi / "oiSample.png", sample())
    write_png(oi / "keyShiftMouseLeft.png", key_and_mouse())
    hf = root / "holeFilling"
    hf.mkdir(parents=True, exist_ok=True)
    write_png(hf / "holeFill32.png", hole_fill())


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else "resources"))
