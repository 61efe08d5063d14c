#!/usr/bin/env python3
"""Draws the patient database window's pictures (resources/database) as RGBA
PNG files from simple shapes, and writes the texture-pack descriptor that
names them, so both can be made again or changed here:

  python3 scripts/drawDatabaseIcons.py resources

Record pictures (surgery, doctor, patient, 32 pixels) with add, delete and
select marks; the case card (16 and 32), sort arrows, Insert, Clear, Ok and
Cancel marks; the male and female signs and the 17 flags of the country
lists (16 pixels).
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from drawCursorsAndIcon import write_png  # noqa: E402

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
BLACK = (20, 20, 20, 255)
RED = (206, 17, 38, 255)
GREEN = (0, 146, 70, 255)
BLUE = (0, 56, 168, 255)
YELLOW = (252, 209, 22, 255)
NAVY = (1, 33, 105, 255)


def canvas(w, h=None):
    return [[CLEAR] * w for _ in range(h or w)]


def rect(img, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(img), y1)):
        for x in range(max(0, x0), min(len(img[0]), x1)):
            img[y][x] = colour


def disc(img, cx, cy, r, colour):
    for y in range(len(img)):
        for x in range(len(img[0])):
            if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r:
                img[y][x] = colour


def ring(img, cx, cy, r0, r1, colour):
    for y in range(len(img)):
        for x in range(len(img[0])):
            if r0 <= math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r1:
                img[y][x] = colour


def line(img, x0, y0, x1, y1, width, colour):
    for y in range(len(img)):
        for x in range(len(img[0])):
            px, py = x + 0.5, y + 0.5
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
            if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2:
                img[y][x] = colour


def person(img, colour, coat):
    disc(img, 16, 9, 6, colour)
    for y in range(16, 31):
        for x in range(4, 28):
            if math.hypot((x + 0.5 - 16) / 12, (y + 0.5 - 31) / 14) <= 1:
                img[y][x] = coat


def surgery():
    img = canvas(32)
    rect(img, 4, 10, 28, 30, (236, 236, 236, 255))
    rect(img, 4, 10, 28, 12, (90, 110, 140, 255))
    line(img, 2, 11, 16, 2, 2.5, (90, 110, 140, 255))
    line(img, 16, 2, 30, 11, 2.5, (90, 110, 140, 255))
    rect(img, 13, 14, 19, 26, RED)
    rect(img, 10, 17, 22, 23, RED)
    rect(img, 14, 26, 18, 30, (90, 110, 140, 255))
    return img


def doctor():
    img = canvas(32)
    person(img, (230, 190, 150, 255), (240, 240, 245, 255))
    rect(img, 14, 20, 18, 29, (60, 140, 200, 255))
    line(img, 10, 18, 13, 26, 1.5, (60, 60, 60, 255))
    return img


def patient():
    img = canvas(32)
    person(img, (230, 190, 150, 255), (70, 130, 200, 255))
    return img


def with_mark(img, mark):
    """A small badge in the bottom-right corner: add, delete or select."""
    disc(img, 24, 24, 7.5, WHITE)
    if mark == "add":
        disc(img, 24, 24, 6.5, GREEN)
        rect(img, 23, 19, 25, 29, WHITE)
        rect(img, 19, 23, 29, 25, WHITE)
    elif mark == "delete":
        disc(img, 24, 24, 6.5, RED)
        line(img, 20.5, 20.5, 27.5, 27.5, 2, WHITE)
        line(img, 27.5, 20.5, 20.5, 27.5, 2, WHITE)
    else:
        disc(img, 24, 24, 6.5, (40, 110, 200, 255))
        ring(img, 23, 23, 2.2, 3.4, WHITE)
        line(img, 25.5, 25.5, 28, 28, 1.8, WHITE)
    return img


def case_card(size):
    img = canvas(size)
    s = size / 32
    rect(img, int(4 * s), int(3 * s), int(28 * s), int(29 * s), (250, 250, 245, 255))
    for y in range(int(3 * s), int(29 * s)):
        for x in range(int(4 * s), int(28 * s)):
            if y in (int(3 * s), int(29 * s) - 1) or x in (int(4 * s), int(28 * s) - 1):
                img[y][x] = (70, 80, 100, 255)
    # Two arches on the card.
    for y in range(size):
        for x in range(size):
            dx, dy = (x + 0.5 - 16 * s) / s, (y + 0.5 - 14 * s) / s
            r = math.hypot(dx / 1.1, dy)
            if dy <= 0 and 5 <= r <= 8.5:
                img[y][x] = (230, 200, 190, 255)
            dy2 = (y + 0.5 - 18 * s) / s
            r2 = math.hypot(dx / 1.1, dy2)
            if dy2 >= 0 and 5 <= r2 <= 8.5:
                img[y][x] = (200, 170, 165, 255)
    return img


def sort_arrow(ascending):
    img = canvas(16)
    for i, width in enumerate((3, 6, 9, 12)):
        y = 3 + i * 3 if ascending else 12 - i * 3
        rect(img, 2, y, 2 + width, y + 2, (60, 90, 150, 255))
    tip, base = (2, 13) if ascending else (13, 2)
    line(img, 13.5, base + 0.5, 13.5, tip + 0.5, 1.6, BLACK)
    line(img, 13.5, tip + 0.5, 11, tip + (2.5 if ascending else -2.5), 1.4, BLACK)
    line(img, 13.5, tip + 0.5, 16, tip + (2.5 if ascending else -2.5), 1.4, BLACK)
    return img


def sign(kind):
    img = canvas(32)
    if kind == "ok":
        line(img, 6, 17, 13, 25, 4, GREEN)
        line(img, 13, 25, 27, 7, 4, GREEN)
    elif kind == "del":
        line(img, 7, 7, 25, 25, 4, RED)
        line(img, 25, 7, 7, 25, 4, RED)
    elif kind == "insert":
        rect(img, 5, 4, 23, 28, (250, 250, 245, 255))
        for y in (9, 13, 17):
            rect(img, 8, y, 20, y + 1, (120, 120, 120, 255))
        with_mark(img, "add")
    elif kind == "clear":
        rect(img, 5, 4, 23, 28, (250, 250, 245, 255))
        line(img, 9, 24, 24, 9, 4, (230, 150, 60, 255))
        rect(img, 5, 24, 12, 28, (200, 120, 40, 255))
    return img


def gender(male):
    img = canvas(16)
    colour = (40, 100, 210, 255) if male else (215, 60, 140, 255)
    ring(img, 7, 9 if male else 6, 3, 4.6, colour)
    if male:
        line(img, 10.5, 5.5, 14, 2, 1.6, colour)
        line(img, 14, 2, 10.5, 2, 1.6, colour)
        line(img, 14, 2, 14, 5.5, 1.6, colour)
    else:
        line(img, 7, 10.5, 7, 15, 1.6, colour)
        line(img, 4.5, 13, 9.5, 13, 1.6, colour)
    return img


def stripes(colours, vertical, w=16, h=12):
    img = canvas(w, h)
    n = len(colours)
    for y in range(h):
        for x in range(w):
            img[y][x] = colours[min(n - 1, (x if vertical else y) * n // (w if vertical else h))]
    return img


def cross(img, colour, cx, width):
    rect(img, cx - width // 2, 0, cx + (width + 1) // 2, len(img), colour)
    cy = len(img) // 2
    rect(img, 0, cy - width // 2, len(img[0]), cy + (width + 1) // 2, colour)
    return img


def flag(code):
    if code == "IT":
        return stripes([GREEN, WHITE, RED], True)
    if code == "FR":
        return stripes([BLUE, WHITE, RED], True)
    if code == "BELGIUM":
        return stripes([BLACK, YELLOW, RED], True)
    if code == "DE":
        return stripes([BLACK, RED, YELLOW], False)
    if code == "ES":
        return stripes([RED, YELLOW, YELLOW, RED], False)
    if code == "THAILAND":
        return stripes([RED, WHITE, NAVY, NAVY, WHITE, RED], False)
    if code == "SINGAPORE":
        img = stripes([RED, WHITE], False)
        disc(img, 4, 3, 2, WHITE)
        return img
    if code == "DENMARK":
        img = stripes([RED], False)
        rect(img, 4, 0, 6, 12, WHITE)
        rect(img, 0, 5, 16, 7, WHITE)
        return img
    if code == "EN":
        img = stripes([NAVY], False)
        line(img, 0, 0, 16, 12, 2, WHITE)
        line(img, 16, 0, 0, 12, 2, WHITE)
        rect(img, 6, 0, 10, 12, WHITE)
        rect(img, 0, 4, 16, 8, WHITE)
        rect(img, 7, 0, 9, 12, RED)
        rect(img, 0, 5, 16, 7, RED)
        return img
    if code == "USA":
        img = stripes([RED, WHITE] * 3 + [RED], False)
        rect(img, 0, 0, 7, 6, NAVY)
        return img
    if code == "CANADA":
        img = stripes([RED, WHITE, WHITE, RED], True)
        disc(img, 8, 6, 2.2, RED)
        return img
    if code == "JAPAN":
        img = stripes([WHITE], False)
        disc(img, 8, 6, 3.2, RED)
        return img
    if code == "CHINA":
        img = stripes([RED], False)
        disc(img, 3.5, 3.5, 1.8, YELLOW)
        for cx, cy in ((7, 1.5), (8, 3.5), (8, 5.5), (7, 7)):
            disc(img, cx, cy, 0.7, YELLOW)
        return img
    if code == "HONGKONG":
        img = stripes([RED], False)
        disc(img, 8, 6, 3, WHITE)
        disc(img, 8, 6, 1, RED)
        return img
    if code == "AUSTRALIA":
        img = stripes([NAVY], False)
        rect(img, 0, 0, 8, 6, NAVY)
        rect(img, 3, 0, 5, 6, RED)
        rect(img, 0, 2, 8, 4, RED)
        disc(img, 4, 9, 1.3, WHITE)
        for cx, cy in ((12, 2), (14, 5), (11, 7), (12.5, 10)):
            disc(img, cx, cy, 0.9, WHITE)
        return img
    if code == "NORTHKOREA":
        img = stripes([BLUE, WHITE, RED, RED, RED, WHITE, BLUE], False)
        disc(img, 5, 6, 2.2, WHITE)
        disc(img, 5, 6, 1.2, RED)
        return img
    if code == "SOUTHKOREA":
        img = stripes([WHITE], False)
        disc(img, 8, 6, 3, RED)
        for y in range(6, 10):
            for x in range(4, 12):
                if math.hypot(x + 0.5 - 8, y + 0.5 - 6) <= 3 and y >= 6:
                    img[y][x] = BLUE
        for cx, cy in ((2, 2), (14, 2), (2, 10), (14, 10)):
            rect(img, cx - 1, cy - 1, cx + 1, cy + 1, BLACK)
        return img
    raise ValueError(code)


FLAGS = ["AUSTRALIA", "BELGIUM", "CANADA", "CHINA", "DENMARK", "FR", "DE", "HONGKONG", "IT", "JAPAN",
         "NORTHKOREA", "SINGAPORE", "SOUTHKOREA", "ES", "THAILAND", "EN", "USA"]


def pictures():
    out = {
        "RES_SURGERY": surgery(),
        "RES_DOCTOR": doctor(),
        "RES_PATIENT": patient(),
        "RES_SURGERY_ADD": with_mark(surgery(), "add"),
        "RES_DOCTOR_ADD": with_mark(doctor(), "add"),
        "RES_PATIENT_ADD": with_mark(patient(), "add"),
        "RES_SURGERY_DELETE": with_mark(surgery(), "delete"),
        "RES_DOCTOR_DELETE": with_mark(doctor(), "delete"),
        "RES_PATIENT_DELETE": with_mark(patient(), "delete"),
        "RES_PATIENT_SELECT": with_mark(patient(), "select"),
        "RES_CASE16": case_card(16),
        "RES_CASE32": case_card(32),
        "RES_CASE_DELETE": with_mark(case_card(32), "delete"),
        "RES_SORT_ASCENDING16": sort_arrow(True),
        "RES_SORT_DESCENDING16": sort_arrow(False),
        "RES_INSERT_DATA": sign("insert"),
        "RES_CLEAR_DATA": sign("clear"),
        "RES_OK": sign("ok"),
        "RES_DEL": sign("del"),
        "RES_MALE16": gender(True),
        "RES_FEMALE16": gender(False),
    }
    for code in FLAGS:
        # The 16 x 12 flag in the middle of a square picture.
        out["RES_LANG_" + code] = [[CLEAR] * 16] * 2 + flag(code) + [[CLEAR] * 16] * 2
    return out


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else "resources") / "database"
    entries = []
    for texture_id, img in pictures().items():
        name = texture_id[4:].lower() + ".png"
        write_png(root / name, img)
        entries.append(f'    <RESOURCE_TEXTURE FILE="{name}" ID="{texture_id}" FILTER="0" PRIORITY="1" />')
    (root / "database.arc").write_text(
        '<?xml version="1.0" ?>\n<VYR_RCC>\n' + "\n".join(entries) + "\n</VYR_RCC>\n", encoding="ascii")


if __name__ == "__main__":
    main()
