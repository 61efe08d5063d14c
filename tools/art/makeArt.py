#!/usr/bin/env python3
"""Draws the engine's built-in art: the five GUI skins, the 27 GUI icons and
the engine logo, written as PNG files into resources/builtin/ (the folder the
build packs into archive "#2000"). Standard library only; the output is the
same on every run. Run it again after changing a drawing:

    python3 tools/art/makeArt.py [output folder]

Skins are 256 x 256 and divided into 16 x 16 cells. The GUI names a cell by
its (u, v) texture position; textures are uploaded bottom row first, so the
cell (u, v) covers picture rows 240 - v to 255 - v counted from the top, and
it shows upright. A cell's 4-pixel frame keeps its size on screen while its
inner 8 x 8 pixels stretch, so frames sit in the outer 4 pixels and centres
are even. Widgets modulate the skin by their class colour, so the skins are
drawn in light neutral tones and glyphs in dark grey on transparency.
"""

import math
import os
import struct
import sys
import zlib

SS = 4  # supersampling per axis


# ---------------------------------------------------------------- PNG output

def write_png(path, width, height, rgba):
    """rgba: flat list of floats 0..1, premultiplied=False, row-major top-down."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        row = rgba[y * width * 4:(y + 1) * width * 4]
        raw.extend(max(0, min(255, int(round(c * 255)))) for c in row)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ------------------------------------------------------------------- Canvas

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [0.0] * (w * h * 4)

    def blend(self, x, y, color, cover):
        if cover <= 0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        r, g, b, a = color
        a *= cover
        i = (y * self.w + x) * 4
        dr, dg, db, da = self.px[i:i + 4]
        out = a + da * (1 - a)
        if out <= 0:
            return
        self.px[i] = (r * a + dr * da * (1 - a)) / out
        self.px[i + 1] = (g * a + dg * da * (1 - a)) / out
        self.px[i + 2] = (b * a + db * da * (1 - a)) / out
        self.px[i + 3] = out

    def shape(self, inside, box, color):
        """Fills the points where inside(x, y) holds, within box = (x0, y0, x1, y1).
        color is an (r, g, b, a) tuple or a function of (x, y) giving one."""
        x0, y0, x1, y1 = box
        for py in range(max(0, int(math.floor(y0))), min(self.h, int(math.ceil(y1)))):
            for px in range(max(0, int(math.floor(x0))), min(self.w, int(math.ceil(x1)))):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS):
                            hits += 1
                if hits:
                    c = color(px + 0.5, py + 0.5) if callable(color) else color
                    self.blend(px, py, c, hits / (SS * SS))

    def save(self, path):
        write_png(path, self.w, self.h, self.px)


def rgba(hexstr, a=1.0):
    v = int(hexstr, 16)
    return ((v >> 16 & 255) / 255, (v >> 8 & 255) / 255, (v & 255) / 255, a)


def mix(c0, c1, t):
    t = max(0.0, min(1.0, t))
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def vgrad(c0, c1, y0, y1):
    return lambda x, y: mix(c0, c1, (y - y0) / max(1e-6, y1 - y0))


def hgrad(c0, c1, x0, x1):
    return lambda x, y: mix(c0, c1, (x - x0) / max(1e-6, x1 - x0))


# Shapes: each gives (inside, box).

def rect(x0, y0, x1, y1):
    return (lambda x, y: x0 <= x < x1 and y0 <= y < y1), (x0, y0, x1, y1)


def rrect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside, (x0, y0, x1, y1)


def ring_rrect(x0, y0, x1, y1, r, t):
    outer, box = rrect(x0, y0, x1, y1, r)
    inner, _ = rrect(x0 + t, y0 + t, x1 - t, y1 - t, max(0.0, r - t))
    return (lambda x, y: outer(x, y) and not inner(x, y)), box


def circle(cx, cy, r):
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r), (cx - r, cy - r, cx + r, cy + r)


def ellipse(cx, cy, rx, ry):
    return (lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1), (cx - rx, cy - ry, cx + rx, cy + ry)


def ring(cx, cy, r, t):
    return (lambda x, y: (r - t) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r), (cx - r, cy - r, cx + r, cy + r)


def poly(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]

    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside, (min(xs), min(ys), max(xs), max(ys))


def seg(ax, ay, bx, by, w):
    r = w / 2

    def inside(x, y):
        dx, dy = bx - ax, by - ay
        l2 = dx * dx + dy * dy
        t = 0 if l2 == 0 else max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / l2))
        qx, qy = ax + t * dx - x, ay + t * dy - y
        return qx * qx + qy * qy <= r * r
    return inside, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r)


def arc(cx, cy, r, w, a0, a1):
    """Stroke of width w along the circle, angles in degrees (0 = +x, counter-clockwise on screen)."""
    h = w / 2

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > h:
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        lo, hi = a0 % 360, a1 % 360
        return lo <= a <= hi if lo <= hi else (a >= lo or a <= hi)
    return inside, (cx - r - h, cy - r - h, cx + r + h, cy + r + h)


def union(*shapes):
    return (lambda x, y: any(s[0](x, y) for s in shapes),
            (min(s[1][0] for s in shapes), min(s[1][1] for s in shapes),
             max(s[1][2] for s in shapes), max(s[1][3] for s in shapes)))


def fill(cv, shape, color):
    cv.shape(shape[0], shape[1], color)


# -------------------------------------------------------------------- Skins

class Style:
    """Colours and corner treatment of one skin."""

    def __init__(self, name, light, face, dark, edge, radius, gloss=0.0, noise=0.0, seed=1):
        self.name = name
        self.light, self.face, self.dark, self.edge = light, face, dark, edge
        self.radius = radius
        self.gloss = gloss
        self.noise = noise
        self.seed = seed


STYLES = [
    # file name, highlight, face, shadow, outline, corner radius
    Style("defaultSkin.png", rgba("FFFFFF"), rgba("E4E4E4"), rgba("A0A0A0"), rgba("505050"), 0.0),
    Style("plastiqueSkin.png", rgba("FFFFFF"), rgba("E8E8EC"), rgba("B4B4BE"), rgba("6A6A78"), 2.5, gloss=0.35),
    Style("xpSkin.png", rgba("FFFFFF"), rgba("EEF2F8"), rgba("BCC8DC"), rgba("4A5F8A"), 3.5, gloss=0.5),
    Style("ragSkin.png", rgba("F8F4EC"), rgba("E6DFD0"), rgba("A89C88"), rgba("5A4E3E"), 1.5, noise=0.10, seed=7),
    Style("ibrid.png", rgba("FFFFFF"), rgba("E2E6E6"), rgba("9EAAAA"), rgba("3E4A4A"), 2.0, gloss=0.25),
]


class Skin:
    def __init__(self, style):
        self.s = style
        self.cv = Canvas(256, 256)
        self.rng = style.seed

    def rand(self):
        # LCG so the rag skin's grain is the same on every run.
        self.rng = (self.rng * 1103515245 + 12345) & 0x7FFFFFFF
        return self.rng / 0x7FFFFFFF

    def origin(self, u, v):
        return u, 240 - v

    def face_color(self, top, bottom, y0, y1):
        s = self.s
        base = vgrad(top, bottom, y0, y1)
        if s.gloss <= 0 and s.noise <= 0:
            return base

        def color(x, y):
            c = base(x, y)
            t = (y - y0) / max(1e-6, y1 - y0)
            if s.gloss > 0 and t < 0.45:
                c = mix(c, s.light, s.gloss * (1 - t / 0.45))
            if s.noise > 0:
                k = (math.sin(x * 12.9898 + y * 78.233 + s.seed) * 43758.5453) % 1.0
                c = mix(c, s.dark if k < 0.5 else s.light, s.noise * abs(k - 0.5) * 2)
            return c
        return color

    def box(self, u, v, top, bottom, outline, inset=0.0, radius=None, outline_w=1.0, bevel=None):
        """A framed box filling the cell (minus inset)."""
        x, y = self.origin(u, v)
        r = self.s.radius if radius is None else radius
        x0, y0, x1, y1 = x + inset, y + inset, x + 16 - inset, y + 16 - inset
        fill(self.cv, rrect(x0, y0, x1, y1, r), self.face_color(top, bottom, y0, y1))
        if bevel:
            hi, lo = bevel
            fill(self.cv, seg(x0 + 1.5, y0 + 1.5, x1 - 2, y0 + 1.5, 1), hi)
            fill(self.cv, seg(x0 + 1.5, y0 + 1.5, x0 + 1.5, y1 - 2, 1), hi)
            fill(self.cv, seg(x0 + 1.5, y1 - 1.5, x1 - 1.5, y1 - 1.5, 1), lo)
            fill(self.cv, seg(x1 - 1.5, y0 + 1.5, x1 - 1.5, y1 - 1.5, 1), lo)
        if outline is not None:
            fill(self.cv, ring_rrect(x0, y0, x1, y1, r, outline_w), outline)

    def glyph(self, u, v, shape_fn, color=None):
        x, y = self.origin(u, v)
        fill(self.cv, shape_fn(x, y), color or rgba("202020"))

    def draw(self):
        s = self.s
        white = rgba("FFFFFF")
        # Row 0: panels, buttons, inputs, caret, progress, item, sunken panel.
        self.box(16, 0, s.face, s.face, s.dark)                                   # panel, shadow 0
        self.box(0, 0, s.light, s.face, s.edge, bevel=(s.light, s.dark))          # panel, shadow 1 (raised)
        self.box(32, 0, white, white, s.edge, radius=min(s.radius, 2.0))         # tooltip, shadow 2
        self.box(192, 0, s.dark, s.face, s.edge, bevel=(s.dark, s.light))         # panel, shadow 3 (sunken)
        self.box(48, 0, s.light, s.face, s.edge, bevel=(white, s.dark))           # button
        self.box(64, 0, white, mix(s.light, s.face, 0.4), s.edge, bevel=(white, s.face))  # button, pointer over
        self.box(80, 0, s.dark, s.face, s.edge, bevel=(s.dark, s.light))          # button, pressed
        self.box(96, 0, white, white, s.dark, radius=min(s.radius, 1.5))         # input area
        self.box(112, 0, white, white, s.edge, radius=min(s.radius, 1.5), outline_w=2.0)  # input, focused
        self.glyph(128, 0, lambda x, y: rect(x + 7, y, x + 9, y + 16))            # caret
        x, y = self.origin(144, 0)                                                # progress, horizontal
        fill(self.cv, rrect(x, y + 1, x + 16, y + 15, min(s.radius, 2)), vgrad(white, s.dark, y + 1, y + 15))
        x, y = self.origin(160, 0)                                                # progress, vertical
        fill(self.cv, rrect(x + 1, y, x + 15, y + 16, min(s.radius, 2)), hgrad(white, s.dark, x + 1, x + 15))
        x, y = self.origin(176, 0)                                                # item background
        fill(self.cv, rrect(x, y, x + 16, y + 16, min(s.radius, 2)), white)

        # Row 16: check box and radio button indicators.
        for i, (checked, over) in enumerate([(False, False), (False, True), (True, False), (True, True)]):
            edge = s.edge if not over else mix(s.edge, rgba("3070D0"), 0.7)
            x, y = self.origin(16 * i, 16)
            fill(self.cv, rrect(x + 2, y + 2, x + 14, y + 14, min(s.radius, 2)), vgrad(s.face, white, y + 2, y + 14))
            fill(self.cv, ring_rrect(x + 2, y + 2, x + 14, y + 14, min(s.radius, 2), 1.2 if over else 1), edge)
            if checked:
                fill(self.cv, union(seg(x + 4.5, y + 8, x + 7, y + 10.8, 1.8), seg(x + 7, y + 10.8, x + 11.5, y + 5, 1.8)),
                     rgba("202020"))
            x, y = self.origin(64 + 16 * i, 16)
            fill(self.cv, circle(x + 8, y + 8, 6), vgrad(s.face, white, y + 2, y + 14))
            fill(self.cv, ring(x + 8, y + 8, 6, 1.2 if over else 1), edge)
            if checked:
                fill(self.cv, circle(x + 8, y + 8, 2.6), rgba("202020"))

        # Row 32: slider cursors, tracks, separators, cursor grips.
        x, y = self.origin(0, 32)
        self.box(0, 32, s.light, s.face, s.edge, inset=0, bevel=(white, s.dark))
        self.box(16, 32, s.light, s.face, s.edge, inset=0, bevel=(white, s.dark))
        x, y = self.origin(32, 32)
        fill(self.cv, rect(x, y + 6, x + 16, y + 10), vgrad(s.dark, s.light, y + 6, y + 10))
        fill(self.cv, rect(x, y + 6, x + 16, y + 7), s.edge)
        x, y = self.origin(48, 32)
        fill(self.cv, rect(x + 6, y, x + 10, y + 16), hgrad(s.dark, s.light, x + 6, x + 10))
        fill(self.cv, rect(x + 6, y, x + 7, y + 16), s.edge)
        x, y = self.origin(64, 32)
        fill(self.cv, rect(x, y + 7, x + 16, y + 8), s.dark)
        fill(self.cv, rect(x, y + 8, x + 16, y + 9), white)
        x, y = self.origin(80, 32)
        fill(self.cv, rect(x + 7, y, x + 8, y + 16), s.dark)
        fill(self.cv, rect(x + 8, y, x + 9, y + 16), white)
        for k in (5, 8, 11):
            self.glyph(96, 32, lambda x, y, k=k: rect(x + k - 0.5, y + 4, x + k + 0.5, y + 12), s.edge)
            self.glyph(112, 32, lambda x, y, k=k: rect(x + 4, y + k - 0.5, x + 12, y + k + 0.5), s.edge)

        # Rows 48 to 80: arrow-button backgrounds and their glyphs.
        self.box(0, 48, s.light, s.face, s.edge, bevel=(white, s.dark))
        self.box(0, 64, white, s.light, s.edge, bevel=(white, s.face))
        self.box(0, 80, s.dark, s.face, s.edge, bevel=(s.dark, s.light))
        tri_right = lambda x, y: poly([(x + 6, y + 4), (x + 11, y + 8), (x + 6, y + 12)])
        tri_left = lambda x, y: poly([(x + 10, y + 4), (x + 5, y + 8), (x + 10, y + 12)])
        tri_down = lambda x, y: poly([(x + 4, y + 6), (x + 12, y + 6), (x + 8, y + 11)])
        tri_up = lambda x, y: poly([(x + 4, y + 10), (x + 12, y + 10), (x + 8, y + 5)])
        self.glyph(32, 48, tri_right)
        self.glyph(48, 48, tri_down)
        self.glyph(16, 80, tri_left)
        self.glyph(32, 80, tri_right)
        self.glyph(48, 80, tri_down)
        self.glyph(64, 80, tri_up)
        self.glyph(64, 64, lambda x, y: union(seg(x + 4.5, y + 4.5, x + 11.5, y + 11.5, 2), seg(x + 11.5, y + 4.5, x + 4.5, y + 11.5, 2)))
        self.glyph(48, 64, lambda x, y: union(ring_rrect(x + 3, y + 3, x + 13, y + 13, 0, 1.2), rect(x + 3, y + 3, x + 13, y + 5.5)))
        self.glyph(32, 64, lambda x, y: union(ring_rrect(x + 6, y + 3, x + 13, y + 10, 0, 1.2), rect(x + 6, y + 3, x + 13, y + 5),
                                              ring_rrect(x + 3, y + 6, x + 10, y + 13, 0, 1.2), rect(x + 3, y + 6, x + 10, y + 8)))
        # Row 96: the toolbox pin, loose and pinned.
        self.glyph(0, 96, lambda x, y: union(rect(x + 3, y + 6, x + 9, y + 10), rect(x + 9, y + 4, x + 11, y + 12), seg(x + 11, y + 8, x + 14, y + 8, 1.2), seg(x + 2, y + 8, x + 3, y + 8, 1.2)))
        self.glyph(16, 96, lambda x, y: union(rect(x + 6, y + 2, x + 10, y + 8), rect(x + 4, y + 8, x + 12, y + 10), seg(x + 8, y + 10, x + 8, y + 14, 1.2)))

        # Rows 112 and 128: scroll bar tracks and the thumb grip.
        x, y = self.origin(48, 112)
        fill(self.cv, rect(x, y, x + 16, y + 16), hgrad(s.dark, s.face, x, x + 16))
        x, y = self.origin(48, 128)
        fill(self.cv, rect(x, y, x + 16, y + 16), vgrad(s.dark, s.face, y, y + 16))
        for k in (5, 8, 11):
            self.glyph(64, 128, lambda x, y, k=k: union(rect(x + k - 0.5, y + 5, x + k + 0.5, y + 11)), s.edge)

        # Rows 144 to 176: the eight pieces of a window border (16 pixels thick;
        # the outer 12 lie outside the window, the inner 4 over its edge).
        band_h = vgrad(s.light, s.dark, 0, 1)
        for (u, v, kind) in [(0, 160, "left"), (32, 160, "right"), (16, 144, "bottom"), (16, 176, "top"),
                             (0, 144, "bl"), (32, 144, "br"), (0, 176, "tl"), (32, 176, "tr")]:
            x, y = self.origin(u, v)
            if kind in ("left", "right"):
                fill(self.cv, rect(x, y, x + 16, y + 16), hgrad(s.light, s.face, x, x + 16) if kind == "left" else hgrad(s.face, s.light, x, x + 16))
                ox = x if kind == "left" else x + 15
                fill(self.cv, rect(ox, y, ox + 1, y + 16), s.edge)
                ix = x + 11 if kind == "left" else x + 4
                fill(self.cv, rect(ix, y, ix + 1, y + 16), s.dark)
            elif kind in ("top", "bottom"):
                fill(self.cv, rect(x, y, x + 16, y + 16), vgrad(s.light, s.face, y, y + 16) if kind == "top" else vgrad(s.face, s.light, y, y + 16))
                oy = y if kind == "top" else y + 15
                fill(self.cv, rect(x, oy, x + 16, oy + 1), s.edge)
                iy = y + 11 if kind == "top" else y + 4
                fill(self.cv, rect(x, iy, x + 16, iy + 1), s.dark)
            else:
                left = kind in ("tl", "bl")
                top = kind in ("tl", "tr")
                r = max(3.0, s.radius * 2)
                # Rounded outer corner: a box reaching past the cell on the inner sides.
                bx0 = x if left else x - 16
                bx1 = x + 32 if left else x + 16
                by0 = y if top else y - 16
                by1 = y + 32 if top else y + 16
                inside_o, _ = rrect(bx0, by0, bx1, by1, r)
                inside_i, _ = ring_rrect(bx0, by0, bx1, by1, r, 1)
                cell = (x, y, x + 16, y + 16)
                self.cv.shape(lambda px, py: inside_o(px, py), cell, vgrad(s.light, s.face, y, y + 16))
                self.cv.shape(lambda px, py: inside_i(px, py), cell, s.edge)
                ix = x + 11 if left else x + 4
                iy = y + 11 if top else y + 4
                # The inner line turns the corner.
                if left:
                    fill(self.cv, rect(ix, iy, x + 16, iy + 1), s.dark)
                else:
                    fill(self.cv, rect(x, iy, ix + 1, iy + 1), s.dark)
                if top:
                    fill(self.cv, rect(ix, iy, ix + 1, y + 16), s.dark)
                else:
                    fill(self.cv, rect(ix, y, ix + 1, iy + 1), s.dark)

        # Row 224: tree expanders, closed (+) and open (-).
        for u, plus in ((0, True), (16, False)):
            x, y = self.origin(u, 224)
            fill(self.cv, rect(x + 3, y + 3, x + 13, y + 13), white)
            fill(self.cv, ring_rrect(x + 3, y + 3, x + 13, y + 13, 0, 1), s.edge)
            fill(self.cv, rect(x + 5, y + 7.5, x + 11, y + 8.5), rgba("202020"))
            if plus:
                fill(self.cv, rect(x + 7.5, y + 5, x + 8.5, y + 11), rgba("202020"))
        return self.cv


# -------------------------------------------------------------------- Icons

INK = rgba("2A2A2A")
PAPER = rgba("FAFAFA")
BLUE = rgba("2F6FC6")
GREEN = rgba("2E9A3A")
RED = rgba("C83232")
YELLOW = rgba("E8B83A")
GREY = rgba("8A8A8A")


def document(cv, x0, y0, x1, y1, fold=6):
    outline = poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    fill(cv, outline, INK)
    fill(cv, poly([(x0 + 1.2, y0 + 1.2), (x1 - fold - 0.5, y0 + 1.2), (x1 - 1.2, y0 + fold + 0.5),
                   (x1 - 1.2, y1 - 1.2), (x0 + 1.2, y1 - 1.2)]), vgrad(PAPER, rgba("E2E6EC"), y0, y1))
    fill(cv, poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]), rgba("C8CED8"))


def lines(cv, x0, x1, ys):
    for y in ys:
        fill(cv, rect(x0, y, x1, y + 1.2), GREY)


def arrow(cv, ax, ay, bx, by, w, head, color):
    dx, dy = bx - ax, by - ay
    l = math.hypot(dx, dy)
    ux, uy = dx / l, dy / l
    hx, hy = bx - ux * head, by - uy * head
    fill(cv, seg(ax, ay, hx, hy, w), color)
    fill(cv, poly([(bx, by), (hx - uy * head * 0.7, hy + ux * head * 0.7), (hx + uy * head * 0.7, hy - ux * head * 0.7)]), color)


def big_arrow(cv, direction):
    pts = [(4, 12), (16, 12), (16, 5), (28, 16), (16, 27), (16, 20), (4, 20)]
    def rot(p):
        x, y = p[0] - 16, p[1] - 16
        if direction == "right":
            return (16 + x, 16 + y)
        if direction == "left":
            return (16 - x, 16 + y)
        if direction == "down":
            return (16 - y, 16 + x)
        return (16 + y, 16 - x)
    p = [rot(q) for q in pts]
    fill(cv, poly(p), INK)
    cx, cy = 16, 16
    inner = [(cx + (x - cx) * 0.82, cy + (y - cy) * 0.82) for x, y in p]
    fill(cv, poly(inner), vgrad(rgba("7BD67F"), GREEN, 6, 26))


def curved_arrow(cv, clockwise):
    if clockwise:
        fill(cv, arc(16, 18, 9, 3.2, 20, 180), BLUE)
        fill(cv, poly([(20, 10), (29, 13), (24, 21)]), BLUE)
    else:
        fill(cv, arc(16, 18, 9, 3.2, 0, 160), BLUE)
        fill(cv, poly([(12, 10), (3, 13), (8, 21)]), BLUE)


def floppy(cv, x0, y0, s):
    fill(cv, rrect(x0, y0, x0 + s, y0 + s, 2), INK)
    fill(cv, rrect(x0 + 1.5, y0 + 1.5, x0 + s - 1.5, y0 + s - 1.5, 1), BLUE)
    fill(cv, rect(x0 + s * 0.22, y0 + 1.5, x0 + s * 0.78, y0 + s * 0.38), PAPER)
    fill(cv, rect(x0 + s * 0.56, y0 + s * 0.08, x0 + s * 0.68, y0 + s * 0.32), INK)
    fill(cv, rect(x0 + s * 0.18, y0 + s * 0.56, x0 + s * 0.82, y0 + s - 1.5), rgba("DDE3EA"))


def draw_icon(name):
    cv = Canvas(32, 32)
    if name == "null":
        pass
    elif name == "axis":
        arrow(cv, 9, 24, 29, 24, 2.4, 6, RED)
        arrow(cv, 9, 24, 9, 3, 2.4, 6, GREEN)
        arrow(cv, 9, 24, 2, 31, 2.4, 5, BLUE)
        fill(cv, circle(9, 24, 2.6), INK)
    elif name == "bunny":
        body = rgba("D8D0C4")
        fill(cv, union(ellipse(18, 22, 10, 7.5), circle(10, 14, 5.5), ellipse(7.5, 5.5, 2.2, 6), ellipse(12.5, 5.5, 2.2, 6),
                       circle(28, 19, 2.8)), INK)
        fill(cv, union(ellipse(18, 22, 8.8, 6.3), circle(10, 14, 4.3), ellipse(7.5, 5.8, 1.2, 5), ellipse(12.5, 5.8, 1.2, 5),
                       circle(28, 19, 1.8)), body)
        fill(cv, circle(8.5, 13, 1.1), INK)
        fill(cv, rect(12, 27, 24, 29.5), INK)
    elif name in ("edit_copy",):
        document(cv, 4, 3, 20, 23, 5)
        document(cv, 12, 9, 28, 29, 5)
        lines(cv, 15, 25, (16, 19, 22, 25))
    elif name == "edit_cut":
        fill(cv, union(seg(9, 4, 20, 21, 2.6), seg(23, 4, 12, 21, 2.6)), GREY)
        fill(cv, union(ring(9, 25, 5, 2.2), ring(23, 25, 5, 2.2)), RED)
        fill(cv, circle(16, 14, 1.3), INK)
    elif name == "edit_paste":
        fill(cv, rrect(5, 5, 25, 29, 2), INK)
        fill(cv, rrect(6.5, 6.5, 23.5, 27.5, 1), rgba("B27A3C"))
        fill(cv, rrect(10, 3, 20, 9, 1.5), GREY)
        document(cv, 14, 12, 29, 30, 4)
        lines(cv, 17, 26, (19, 22, 25))
    elif name == "exit":
        fill(cv, rect(5, 3, 19, 29), INK)
        fill(cv, rect(6.5, 4.5, 17.5, 27.5), rgba("A86A30"))
        fill(cv, circle(15, 16, 1.2), YELLOW)
        arrow(cv, 14, 16, 30, 16, 3, 7, RED)
    elif name == "file_new":
        document(cv, 6, 3, 26, 29, 7)
        fill(cv, poly([(24, 1), (25.5, 5), (30, 5), (26.5, 8), (28, 12.5), (24, 10), (20, 12.5), (21.5, 8), (18, 5), (22.5, 5)]), YELLOW)
    elif name == "file_open":
        fill(cv, poly([(2, 8), (12, 8), (14, 11), (27, 11), (27, 27), (2, 27)]), INK)
        fill(cv, poly([(3.5, 9.5), (11.2, 9.5), (13.2, 12.5), (25.5, 12.5), (25.5, 25.5), (3.5, 25.5)]), rgba("C8962E"))
        fill(cv, poly([(7, 15), (31, 15), (26, 27), (2, 27)]), INK)
        fill(cv, poly([(8, 16.5), (29, 16.5), (25, 25.5), (4, 25.5)]), vgrad(rgba("F6D470"), YELLOW, 16, 26))
    elif name == "file_save":
        floppy(cv, 4, 4, 24)
    elif name == "file_save_as":
        floppy(cv, 2, 2, 22)
        fill(cv, seg(14, 29, 29, 14, 5), INK)
        fill(cv, seg(15.5, 27.5, 27.5, 15.5, 2.8), YELLOW)
        fill(cv, poly([(12, 31), (13, 26), (17, 30)]), INK)
    elif name == "fullscreen":
        fill(cv, ring_rrect(8, 8, 24, 24, 1, 1.5), GREY)
        for (ax, ay, bx, by) in ((12, 12, 3, 3), (20, 12, 29, 3), (12, 20, 3, 29), (20, 20, 29, 29)):
            arrow(cv, ax, ay, bx, by, 2.4, 6, BLUE)
    elif name == "help":
        fill(cv, circle(16, 16, 14), INK)
        fill(cv, circle(16, 16, 12.6), vgrad(rgba("6AA2EE"), BLUE, 3, 29))
        fill(cv, arc(16, 12, 4.8, 3, -90, 180), PAPER)
        fill(cv, seg(16, 16.8, 16, 19.5, 3), PAPER)
        fill(cv, circle(16, 24, 1.9), PAPER)
    elif name == "list_add":
        fill(cv, union(rect(13, 4, 19, 28), rect(4, 13, 28, 19)), INK)
        fill(cv, union(rect(14.3, 5.3, 17.7, 26.7), rect(5.3, 14.3, 26.7, 17.7)), GREEN)
    elif name == "list_remove":
        fill(cv, rect(4, 13, 28, 19), INK)
        fill(cv, rect(5.3, 14.3, 26.7, 17.7), RED)
    elif name == "mouse":
        fill(cv, rrect(8, 3, 24, 29, 8), INK)
        fill(cv, rrect(9.5, 4.5, 22.5, 27.5, 6.5), vgrad(PAPER, rgba("C8CCD2"), 4, 28))
        fill(cv, rect(15.4, 4.5, 16.6, 13), INK)
        fill(cv, rect(9.5, 12.5, 22.5, 13.7), INK)
        fill(cv, rrect(15, 6.5, 17, 10.5, 1), BLUE)
    elif name == "print":
        fill(cv, rect(9, 3, 23, 13), INK)
        fill(cv, rect(10.3, 4.3, 21.7, 13), PAPER)
        fill(cv, rrect(3, 11, 29, 24, 2), INK)
        fill(cv, rrect(4.5, 12.5, 27.5, 22.5, 1), vgrad(rgba("D4D8DE"), GREY, 12, 23))
        fill(cv, circle(25, 15.5, 1.2), GREEN)
        fill(cv, rect(9, 19, 23, 30), INK)
        fill(cv, rect(10.3, 19, 21.7, 28.7), PAPER)
        lines(cv, 12, 20, (22, 25))
    elif name == "redo":
        curved_arrow(cv, True)
    elif name == "undo":
        curved_arrow(cv, False)
    elif name == "refresh":
        fill(cv, arc(16, 16, 10, 3.4, 40, 330), GREEN)
        fill(cv, poly([(22, 3), (30, 10), (20, 13)]), GREEN)
    elif name == "search":
        fill(cv, seg(19, 19, 28, 28, 5), INK)
        fill(cv, circle(13, 13, 10), INK)
        fill(cv, circle(13, 13, 8), vgrad(rgba("DDEEFF"), rgba("9CC4F0"), 5, 21))
        fill(cv, arc(13, 13, 5.5, 1.6, 100, 170), PAPER)
    elif name == "tools":
        fill(cv, seg(7, 25, 21, 11, 5), INK)
        fill(cv, seg(7, 25, 21, 11, 2.8), GREY)
        fill(cv, circle(23, 9, 6.5), INK)
        fill(cv, circle(23, 9, 5), GREY)
        # The wrench's open jaw: clear a disc out of its head.
        for y in range(0, 12):
            for x in range(22, 32):
                if (x + 0.5 - 27) ** 2 + (y + 0.5 - 5) ** 2 < 9:
                    cv.px[(y * 32 + x) * 4 + 3] = 0.0
        fill(cv, seg(7, 7, 25, 25, 2.2), rgba("2F2F2F"))
        fill(cv, seg(5, 5, 10, 10, 4.2), RED)
    elif name == "trackball":
        fill(cv, circle(16, 16, 11), INK)
        fill(cv, circle(16, 16, 9.8), lambda x, y: mix(rgba("BFD8F6"), BLUE, math.hypot(x - 12, y - 12) / 14))
        fill(cv, arc(16, 16, 14, 2, 200, 340), GREEN)
        fill(cv, poly([(29, 21), (31.5, 14), (25, 16)]), GREEN)
        fill(cv, arc(16, 16, 14, 2, 20, 160), GREEN)
        fill(cv, poly([(3, 11), (0.5, 18), (7, 16)]), GREEN)
    elif name in ("arrow_left", "arrow_right", "arrow_up", "arrow_down"):
        big_arrow(cv, name.split("_")[1])
    else:
        raise ValueError(name)
    return cv


ICONS = ["null", "axis", "bunny", "edit_copy", "edit_cut", "edit_paste", "exit", "file_new", "file_open",
         "file_save", "file_save_as", "fullscreen", "help", "list_add", "list_remove", "mouse", "print", "redo",
         "undo", "refresh", "search", "tools", "trackball", "arrow_left", "arrow_right", "arrow_up", "arrow_down"]


# --------------------------------------------------------------------- Logo

# Stroke font for the logo's letters on a 0..4 x 0..6 grid.
LETTERS = {
    "V": [((0, 0), (2, 6)), ((2, 6), (4, 0))],
    "Y": [((0, 0), (2, 3)), ((4, 0), (2, 3)), ((2, 3), (2, 6))],
    "R": [((0, 6), (0, 0)), ((0, 0), (3, 0)), ((3, 0), (4, 1)), ((4, 1), (4, 2)), ((4, 2), (3, 3)), ((3, 3), (0, 3)),
          ((2, 3), (4, 6))],
    "3": [((0, 0), (4, 0)), ((4, 0), (2, 2.6)), ((2, 2.6), (3, 2.6)), ((3, 2.6), (4, 3.6)), ((4, 3.6), (4, 5)),
          ((4, 5), (3, 6)), ((3, 6), (0, 6))],
    "D": [((0, 0), (0, 6)), ((0, 0), (2.5, 0)), ((2.5, 0), (4, 1.5)), ((4, 1.5), (4, 4.5)), ((4, 4.5), (2.5, 6)),
          ((2.5, 6), (0, 6))],
}


def draw_logo():
    cv = Canvas(256, 96)
    fill(cv, rrect(2, 2, 254, 94, 14), vgrad(rgba("23395D"), rgba("0E1A2E"), 2, 94))
    # A small wire cube beside the name.
    cube = [(22, 34), (46, 26), (66, 34), (42, 42)]
    for (ax, ay), (bx, by) in zip(cube, cube[1:] + cube[:1]):
        fill(cv, seg(ax, ay, bx, by, 2.4), rgba("7FB8FF"))
    for (ax, ay) in cube:
        fill(cv, seg(ax, ay, ax, ay + 30, 2.4), rgba("7FB8FF"))
    bottom = [(x, y + 30) for x, y in cube]
    for (ax, ay), (bx, by) in zip(bottom, bottom[1:] + bottom[:1]):
        fill(cv, seg(ax, ay, bx, by, 2.4), rgba("7FB8FF"))
    x = 84
    for ch in "VYR3D":
        for (a, b) in LETTERS[ch]:
            fill(cv, seg(x + a[0] * 6, 24 + a[1] * 8, x + b[0] * 6, 24 + b[1] * 8, 5), PAPER)
        x += 34
    return cv


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "builtin")
    os.makedirs(out, exist_ok=True)
    for style in STYLES:
        Skin(style).draw().save(os.path.join(out, style.name))
    for name in ICONS:
        draw_icon(name).save(os.path.join(out, name + ".png"))
    draw_logo().save(os.path.join(out, "vyr3dLogo.png"))


if __name__ == "__main__":
    main()
