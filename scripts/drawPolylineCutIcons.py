#!/usr/bin/env python3
"""Draws the icons of the polyline cut and object-position tools from simple
shapes and writes the texture-pack descriptor that names them:

  python3 scripts/drawPolylineCutIcons.py resources

resources/polylineCut (packed as "polylineCutRes.zip", named by
"polylineCutRes.arc"): Clear polyline, Reset transforms, one, two and four
views, and the constrained-rotation switch, 32 x 32 each. Undo and Redo are
the tools' shared "RES_UNDO" and "RES_REDO" of "toolimg.zip".
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from drawCursorsAndIcon import write_png  # noqa: E402
from drawFrameArt import arc, canvas, ellipse, line, rect  # noqa: E402

INK = (40, 40, 40, 255)
RED = (200, 30, 30, 255)
BLUE = (40, 90, 200, 255)
GREEN = (30, 150, 60, 255)
PAPER = (250, 250, 250, 255)


def polyline_delete():
    img = canvas(32, 32)
    points = [(5, 22), (11, 8), (19, 12), (25, 5)]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        line(img, x0, y0, x1, y1, BLUE, 1.5)
    for x, y in points:
        ellipse(img, x, y, 2.5, 2.5, BLUE)
    line(img, 17, 19, 28, 30, RED, 1.5)
    line(img, 28, 19, 17, 30, RED, 1.5)
    return img


def reset_transform():
    img = canvas(32, 32)
    line(img, 6, 26, 6, 6, RED, 1.3)
    line(img, 6, 26, 26, 26, GREEN, 1.3)
    line(img, 6, 26, 16, 16, BLUE, 1.3)
    ellipse(img, 6, 26, 3, 3, INK)
    return img


def views(columns, rows):
    img = canvas(32, 32)
    rect(img, 3, 5, 29, 27, INK)
    w, h = 24 // columns, 20 // rows
    for c in range(columns):
        for r in range(rows):
            rect(img, 4 + c * w + (1 if c else 0), 6 + r * h + (1 if r else 0), 4 + (c + 1) * w, 6 + (r + 1) * h,
                 PAPER)
    return img


def constrain():
    img = canvas(32, 32)
    for i in range(50):
        a = 2 * math.pi * i / 50
        ellipse(img, 16 + 11 * math.cos(a), 16 + 5 * math.sin(a), 1.3, 1.3, BLUE)
    line(img, 16, 3, 16, 29, RED, 1.3)
    return img


ICONS = [
    ("polylineDel.png", "RES_POLYLINE_DEL", polyline_delete),
    ("transformReset.png", "RES_TRANSFORM_RESET", reset_transform),
    ("viewsOne.png", "RES_VIEWS_ONE", lambda: views(1, 1)),
    ("viewsTwo.png", "RES_VIEWS_TWO", lambda: views(2, 1)),
    ("viewsFour.png", "RES_VIEWS_FOUR", lambda: views(2, 2)),
    ("constrainRotation.png", "RES_CONSTRAIN_ROTATION", constrain),
]


def main(root):
    folder = Path(root) / "polylineCut"
    folder.mkdir(parents=True, exist_ok=True)
    for file, _, draw in ICONS:
        write_png(folder / file, draw())
    (folder / "polylineCutRes.arc").write_text(arc([(file, tid) for file, tid, _ in ICONS]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources")
