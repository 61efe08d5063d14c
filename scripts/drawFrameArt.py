#!/usr/bin/env python3
"""Draws the pictures of the application frame's windows from simple shapes
and writes the texture-pack descriptors that name them, so they can be made
again or changed here:

  python3 scripts/drawFrameArt.py resources

resources/teeth (packed as "gToolboxTeethRes.zip"): the upper and lower arch
pictures of the teeth toolbox and the 32 tooth pictures placed over them,
named by "gToolboxTeeth.arc". Tooth pictures are white so that the toolbox
tints them by their colour.
resources/img (packed as "img.zip"): the language window's flags and globe,
the about window's background and engine logo, and the frame's icons (the
preview toolbar, the data tree, the information panel, the step buttons),
named by "frame.arc".
resources/appimg (packed as "appimg.zip"): the about window's program icon.
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from drawCursorsAndIcon import write_png  # noqa: E402

CLEAR = (0, 0, 0, 0)


def canvas(width, height, colour=CLEAR):
    return [[colour] * width for _ in range(height)]


def ellipse(img, cx, cy, rx, ry, colour):
    for y in range(len(img)):
        for x in range(len(img[0])):
            if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1:
                img[y][x] = colour


def rect(img, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(img), y1)):
        for x in range(max(0, x0), min(len(img[0]), x1)):
            img[y][x] = colour


def line(img, x0, y0, x1, y1, colour, width=1.0):
    steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for i in range(steps + 1):
        t = i / steps
        ellipse(img, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width, width, colour) if width > 1 else None
        x, y = int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t)
        if 0 <= y < len(img) and 0 <= x < len(img[0]):
            img[y][x] = colour


def arch(width, height, upper):
    img = canvas(width, height)
    gum = (236, 160, 160, 255)
    for y in range(height):
        for x in range(width):
            # A horseshoe between two half ellipses around a centre 20 pixels
            # from an edge, as the tool's view shows the arch: the upper
            # one opens downwards (front teeth at the top), the lower one
            # upwards (front teeth at the bottom). Rows run from the top.
            cy = height - 20 if upper else 20
            dx, dy = (x + 0.5 - width / 2), (y + 0.5 - cy)
            outer = (dx / 118) ** 2 + (dy / (height - 30)) ** 2
            inner = (dx / 80) ** 2 + (dy / (height - 70)) ** 2
            if outer <= 1 and inner > 1 and ((dy < 0) == upper):
                img[y][x] = gum
    return img


def tooth():
    img = canvas(22, 22)
    ellipse(img, 11, 11, 10, 10, (120, 120, 120, 255))
    ellipse(img, 11, 11, 9, 9, (255, 255, 255, 255))
    return img


def flag(stripes, vertical):
    img = canvas(16, 16)
    for i, colour in enumerate(stripes):
        if vertical:
            rect(img, i * 16 // len(stripes), 3, (i + 1) * 16 // len(stripes), 13, colour)
        else:
            rect(img, 0, 3 + i * 10 // len(stripes), 16, 3 + (i + 1) * 10 // len(stripes), colour)
    return img


def union_jack():
    img = canvas(16, 16)
    rect(img, 0, 3, 16, 13, (1, 33, 105, 255))
    for t in range(-1, 2):
        line(img, 0, 3 + t, 16, 13 + t, (255, 255, 255, 255))
        line(img, 0, 13 + t, 16, 3 + t, (255, 255, 255, 255))
    rect(img, 6, 3, 10, 13, (255, 255, 255, 255))
    rect(img, 0, 6, 16, 10, (255, 255, 255, 255))
    rect(img, 7, 3, 9, 13, (200, 16, 46, 255))
    rect(img, 0, 7, 16, 9, (200, 16, 46, 255))
    return img


def globe(size):
    img = canvas(size, size)
    c, r = size / 2, size / 2 - 2
    ellipse(img, c, c, r, r, (40, 110, 200, 255))
    for k in (-0.5, 0, 0.5):
        for a in range(360):
            t = math.radians(a)
            x = c + r * math.cos(t) * math.cos(k * math.pi / 2)
            y = c + r * math.sin(t)
            if 0 <= int(y) < size and 0 <= int(x) < size:
                img[int(y)][int(x)] = (255, 255, 255, 255)
        rect(img, 2, int(c + k * r), size - 2, int(c + k * r) + 1, (255, 255, 255, 255))
    return img


def glyph(kind, colour=(40, 40, 40, 255)):
    """16-pixel icons drawn as simple symbols."""
    img = canvas(16, 16)
    if kind in ("plus", "minus"):
        ellipse(img, 7, 7, 5.5, 5.5, colour)
        ellipse(img, 7, 7, 4.5, 4.5, (255, 255, 255, 255))
        rect(img, 5, 7, 10, 8, colour)
        if kind == "plus":
            rect(img, 7, 5, 8, 10, colour)
        line(img, 11, 11, 15, 15, colour)
    elif kind == "ball":
        ellipse(img, 8, 8, 7, 7, (60, 160, 60, 255))
        ellipse(img, 8, 8, 7, 3, (255, 255, 255, 255))
    elif kind == "reset":
        for a in range(30, 330):
            t = math.radians(a)
            img[int(8 + 6 * math.sin(t))][int(8 + 6 * math.cos(t))] = colour
        rect(img, 12, 2, 15, 5, colour)
    elif kind == "parallel":
        rect(img, 3, 3, 13, 13, colour)
        rect(img, 4, 4, 12, 12, CLEAR)
    elif kind == "perspective":
        for y in range(3, 13):
            inset = (13 - y) // 3
            rect(img, 3 + inset, y, 13 - inset, y + 1, colour)
        rect(img, 5, 4, 11, 12, CLEAR)
    elif kind in ("smooth", "flat", "faces"):
        ellipse(img, 8, 8, 7, 7, (120, 160, 220, 255))
        if kind == "flat":
            rect(img, 1, 7, 15, 8, colour)
            rect(img, 7, 1, 8, 15, colour)
        if kind == "faces":
            img = canvas(16, 16)
            for y in range(2, 14):
                rect(img, 2 + (y - 2) // 2, y, 14 - (y - 2) // 2, y + 1, (120, 160, 220, 255))
    elif kind == "edges":
        for p, q in (((2, 13), (8, 2)), ((8, 2), (14, 13)), ((2, 13), (14, 13))):
            line(img, p[0], p[1], q[0], q[1], colour)
    elif kind == "points":
        for x, y in ((3, 12), (8, 3), (13, 12), (8, 9)):
            rect(img, x - 1, y - 1, x + 1, y + 1, colour)
    elif kind == "ok":
        line(img, 2, 8, 6, 13, (30, 150, 30, 255))
        line(img, 6, 13, 14, 3, (30, 150, 30, 255))
    elif kind == "del":
        line(img, 3, 3, 13, 13, (200, 30, 30, 255))
        line(img, 3, 13, 13, 3, (200, 30, 30, 255))
    elif kind == "folder":
        rect(img, 1, 4, 15, 13, (230, 190, 80, 255))
        rect(img, 1, 2, 7, 4, (230, 190, 80, 255))
    elif kind == "person":
        ellipse(img, 8, 5, 3, 3, colour)
        ellipse(img, 8, 13, 5, 3, colour)
    elif kind == "house":
        rect(img, 3, 7, 13, 14, colour)
        for y in range(2, 7):
            rect(img, 8 - (y - 1), y, 8 + (y - 1), y + 1, colour)
    elif kind == "calendar":
        rect(img, 2, 3, 14, 14, colour)
        rect(img, 3, 6, 13, 13, (255, 255, 255, 255))
    elif kind == "case":
        rect(img, 2, 5, 14, 13, (150, 100, 50, 255))
        rect(img, 6, 3, 10, 5, (150, 100, 50, 255))
    elif kind == "arch":
        for a in range(0, 181, 3):
            t = math.radians(a)
            ellipse(img, 8 + 6 * math.cos(t), 12 - 8 * math.sin(t), 1.5, 1.5, (240, 240, 240, 255))
        for a in range(0, 181, 3):
            t = math.radians(a)
            img[int(12 - 8 * math.sin(t))][int(8 + 6 * math.cos(t))] = colour
    elif kind == "stump":
        rect(img, 5, 4, 11, 14, colour)
        rect(img, 6, 5, 10, 13, (240, 240, 240, 255))
    elif kind == "antagonist":
        for y0 in (3, 9):
            rect(img, 3, y0, 13, y0 + 4, colour)
            rect(img, 4, y0 + 1, 12, y0 + 3, (240, 240, 240, 255))
    elif kind == "open":
        rect(img, 1, 5, 15, 14, (230, 190, 80, 255))
        rect(img, 1, 3, 7, 5, (230, 190, 80, 255))
        for y in range(6, 10):
            rect(img, 8 - (y - 5), y, 8 + (y - 5), y + 1, (40, 110, 200, 255))
        rect(img, 7, 10, 9, 13, (40, 110, 200, 255))
    elif kind == "root":
        ellipse(img, 8, 8, 6, 6, (60, 110, 180, 255))
    return img


def scaled(img, factor):
    return [[px for px in row for _ in range(factor)] for row in img for _ in range(factor)]


def arc(entries, comment=None):
    """A texture pack: entries (file, id) or (file, id, filter; 2 when left
    out); comment, when given, heads it as an XML comment."""
    lines = [f"<!-- {comment} -->"] if comment else []
    lines += ['<?xml version="1.0" ?>', "<VYR_RCC>"]
    for file, tid, *rest in entries:
        filt = rest[0] if rest else 2
        lines.append(f'    <RESOURCE_TEXTURE FILE="{file}" ID="{tid}" FILTER="{filt}" PRIORITY="1" />')
    lines.append("</VYR_RCC>")
    return "\n".join(lines) + "\n"


def about_background():
    img = canvas(564, 282)
    for y in range(282):
        shade = 255 - y * 60 // 282
        rect(img, 0, y, 564, y + 1, (shade * 179 // 255, shade * 209 // 255, shade * 237 // 255, 255))
    return img


def engine_logo():
    img = canvas(564, 64)
    for i, x in enumerate(range(220, 344, 44)):
        ellipse(img, x, 32, 18, 18, [(200, 40, 40, 255), (40, 160, 40, 255), (40, 80, 200, 255)][i])
    return img


def program_icon():
    img = canvas(64, 64)
    ellipse(img, 32, 32, 30, 30, (40, 110, 200, 255))
    for a in range(0, 181, 2):
        t = math.radians(a)
        ellipse(img, 32 + 20 * math.cos(t), 44 - 22 * math.sin(t), 3, 3, (255, 255, 255, 255))
    return img


def main(root):
    teeth = root / "teeth"
    entries = [("archUp.png", "RES_ARCH_PREVIEW_UP"), ("archDown.png", "RES_ARCH_PREVIEW_DOWN")]
    write_png(teeth / "archUp.png", arch(248, 190, True))
    write_png(teeth / "archDown.png", arch(248, 200, False))
    for i in range(16):
        for name, key in (("toothUp", "UP"), ("toothDown", "DOWN")):
            write_png(teeth / f"{name}{i}.png", tooth())
            entries.append((f"{name}{i}.png", f"RES_ARCH_PREVIEW_{key}_{i}"))
    (teeth / "gToolboxTeeth.arc").write_text(arc(entries))

    img = root / "img"
    write_png(img / "worldLanguage64.png", globe(64))
    write_png(img / "it.png", flag([(0, 146, 70, 255), (255, 255, 255, 255), (206, 43, 55, 255)], True))
    write_png(img / "es.png", flag([(170, 21, 27, 255), (241, 191, 0, 255), (241, 191, 0, 255),
                                    (170, 21, 27, 255)], False))
    write_png(img / "gb.png", union_jack())
    write_png(img / "aboutBackGround.png", about_background())
    write_png(img / "VYR.Logo.png", engine_logo())
    icons = {
        "RES_MAGNIFY_IN16": "plus", "RES_MAGNIFY_OUT16": "minus", "RES_TRACKBALL_HIDE_SHOW16": "ball",
        "RES_TRACKBALL_RESET16": "reset", "RES_PARALLEL_PROJ16": "parallel", "RES_PERSPECT_PROJ16": "perspective",
        "RES_MESH_SHADING_SMOOTH16": "smooth", "RES_MESH_SHADING_FLAT16": "flat",
        "RES_RENDER_FLAGS_SHOW_FACES16": "faces", "RES_RENDER_FLAGS_SHOW_EDGE16": "edges",
        "RES_RENDER_FLAGS_SHOW_POINTS16": "points", "RES_OK": "ok", "RES_DEL": "del",
        "RES_TREE_ROOT": "root", "RES_TREE_GROUP": "folder", "RES_TREE_ARC": "arch", "RES_TREE_STUMP": "stump",
        "RES_TREE_ANTAGONIST": "antagonist", "RES_SURGERY": "house", "RES_DOCTOR": "person",
        "RES_PATIENT": "person", "RES_INSERT_DATA": "calendar", "RES_CASE16": "case", "RES_CALENDAR16": "calendar",
        "RES_ORTHO_OPEN": "open",
    }
    frame = []
    for tid, kind in icons.items():
        file = tid.lower().replace("res_", "") + ".png"
        write_png(img / file, glyph(kind))
        frame.append((file, tid))
    (img / "frame.arc").write_text(arc(frame))

    settings = root / "settingsImg"
    sicons = [("RES_COLOR16", "smooth", 1), ("RES_COLOR32", "smooth", 2), ("RES_OK16", "ok", 1),
              ("RES_OK32", "ok", 2), ("RES_CANCEL16", "del", 1), ("RES_CANCEL32", "del", 2),
              ("RES_ADD16", "plus", 1), ("RES_REFRESH16", "reset", 1), ("RES_REFRESH32", "reset", 2),
              ("RES_123_16", "points", 1), ("RES_123_32", "points", 2), ("RES_WORLD_LANGUAGE16", None, 1),
              ("RES_WORLD_LANGUAGE32", None, 2)]
    sentries = []
    for tid, kind, factor in sicons:
        picture = glyph(kind) if kind else globe(16)
        file = tid.lower().replace("res_", "") + ".png"
        write_png(settings / file, scaled(picture, factor))
        sentries.append((file, tid))
    for file, tid, stripes in (("langEn.png", "RES_LANG_EN", None),
                               ("langEs.png", "RES_LANG_ES", [(170, 21, 27, 255), (241, 191, 0, 255),
                                                              (241, 191, 0, 255), (170, 21, 27, 255)]),
                               ("langIt.png", "RES_LANG_IT", [(0, 146, 70, 255), (255, 255, 255, 255),
                                                              (206, 43, 55, 255)]),
                               ("langFr.png", "RES_LANG_FR", [(0, 85, 164, 255), (255, 255, 255, 255),
                                                              (239, 65, 53, 255)])):
        picture = union_jack() if stripes is None else flag(stripes, tid != "RES_LANG_ES")
        write_png(settings / file, scaled(picture, 2))
        sentries.append((file, tid))
    (settings / "winSettings.arc").write_text(arc(sentries))

    write_png(root / "appimg" / "application.about.icon.png", program_icon())


if __name__ == "__main__":
    main(Path(sys.argv[1] if len(sys.argv) > 1 else "resources"))
