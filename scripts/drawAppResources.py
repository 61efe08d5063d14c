#!/usr/bin/env python3
"""Draws the main window's texture packs and writes its two GUI descriptors,
so they can be made again or changed here:

  python3 scripts/drawAppResources.py resources

resources/img      the main window's pack "img.zip": the product logo, the
                   tab icons, OK and delete, and an icon for every item of
                   gui.aui (res.arc lists them).
resources/appimg   the frame's pack "appimg.zip": bottom-toolbar, menu and
                   snapshot icons.
resources/gui      "gui.aui" (the main tool bars) and "gMainWindow.aui" (the
                   menu bar, status bar, bottom toolbar and progress panel).

Icons are rounded squares in one colour per group with a short white label
drawn in a 5 x 7 pixel font.
"""
import sys
from pathlib import Path

from drawCursorsAndIcon import write_png

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)

FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "10001", "11001", "10101", "10011", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "+": ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    "-": ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    "?": ["01110", "10001", "00001", "00010", "00100", "00000", "00100"],
    "@": ["01110", "10001", "10111", "10101", "10111", "10000", "01111"],
    " ": ["00000"] * 7,
}


def text_width(label, scale):
    return (6 * len(label) - 1) * scale


def draw_text(img, label, x0, y0, scale, colour):
    for n, ch in enumerate(label):
        glyph = FONT[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit != "1":
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        x = x0 + (n * 6 + gx) * scale + sx
                        y = y0 + gy * scale + sy
                        if 0 <= y < len(img) and 0 <= x < len(img[0]):
                            img[y][x] = colour


def icon(size, label, colour):
    img = [[CLEAR] * size for _ in range(size)]
    radius = max(2, size // 6)
    for y in range(size):
        for x in range(size):
            # Rounded corners: outside the quarter circles stays clear.
            cx = min(max(x + 0.5, radius), size - radius)
            cy = min(max(y + 0.5, radius), size - radius)
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                shade = 1.0 - 0.25 * y / size
                img[y][x] = tuple(int(c * shade) for c in colour[:3]) + (255,)
    scale = 2 if text_width(label, 2) <= size - 4 and size >= 24 else 1
    w, h = text_width(label, scale), 7 * scale
    draw_text(img, label, (size - w) // 2, (size - h) // 2, scale, WHITE)
    return img


def logo():
    width, height = 132, 26
    img = [[CLEAR] * width for _ in range(height)]
    draw_text(img, "PLENVUE", 3, 2, 3, (30, 70, 140, 255))
    return img


BLUE = (60, 110, 190)
GREEN = (50, 150, 80)
ORANGE = (215, 120, 40)
PURPLE = (130, 80, 170)
GREY = (110, 115, 125)
RED = (190, 50, 50)
TEAL = (40, 140, 150)

# id, file, label, colour (the main window's pack)
IMG_ICONS = [
    ("RES_HOME16", "home16.png", "H", BLUE, 16),
    ("RES_ANALISYS_INFO16", "analisys16.png", "I", GREEN, 16),
    ("RES_EXIT", "exit.png", "X", RED, 32),
    ("RES_NEW", "new.png", "NEW", BLUE, 32),
    ("RES_OPEN", "open.png", "OPN", BLUE, 32),
    ("RES_SAVE", "save.png", "SAV", BLUE, 32),
    ("RES_EXPORT_STL", "exportStl.png", "STL", GREY, 32),
    ("RES_EXPORT_ORTHO", "exportOrtho.png", "ORT", GREY, 32),
    ("RES_EXPORT_ORTHOIPAD", "exportOrthoipad.png", "IPD", GREY, 32),
    ("RES_LOCAL_ORIGO", "localOrigo.png", "LO", GREEN, 32),
    ("RES_VIRTUAL_BASE", "virtualBase.png", "VB", GREEN, 32),
    ("RES_OCCLUSION", "occlusion.png", "OCC", GREEN, 32),
    ("RES_SECTION", "section.png", "SEC", GREEN, 32),
    ("RES_MEASURES", "measures.png", "TM", GREEN, 32),
    ("RES_ARC_MEASURES", "arcMeasures.png", "AM", GREEN, 32),
    ("RES_GLOBAL_MEASURES", "globalMeasures.png", "GM", GREEN, 32),
    ("RES_6VIEW", "sixView.png", "6V", PURPLE, 32),
    ("RES_FRONT_VIEW", "frontView.png", "FR", PURPLE, 32),
    ("RES_REAR_VIEW", "rearView.png", "RE", PURPLE, 32),
    ("RES_RIGHT_VIEW", "rightView.png", "RI", PURPLE, 32),
    ("RES_LEFT_VIEW", "leftView.png", "LE", PURPLE, 32),
    ("RES_TOP_VIEW", "topView.png", "TO", PURPLE, 32),
    ("RES_BOTTOM_VIEW", "bottomView.png", "BO", PURPLE, 32),
    ("RES_OPEN_MOUTH", "openMouth.png", "OM", ORANGE, 32),
    ("RES_CLOSE_MOUTH", "closeMouth.png", "CM", ORANGE, 32),
    ("RES_SHOW_UP", "showUp.png", "UP", TEAL, 32),
    ("RES_SHOW_DOWN", "showDown.png", "LO", TEAL, 32),
    ("RES_SHOW_UPDOWN", "showUpDown.png", "UL", TEAL, 32),
]

APPIMG_ICONS = [
    ("RES_MAGNIFY_IN", "magnifyIn.png", "+", BLUE, 32),
    ("RES_MAGNIFY_OUT", "magnifyOut.png", "-", BLUE, 32),
    ("RES_TRACKBALL", "trackball.png", "TB", GREEN, 32),
    ("RES_TRACKBALL_RESET", "trackballReset.png", "R", GREEN, 32),
    ("RES_PARALLEL", "parallel.png", "O", PURPLE, 32),
    ("RES_PERSPECTIVE", "perspective.png", "P", PURPLE, 32),
    ("RES_SMOOTH", "smooth.png", "S", ORANGE, 32),
    ("RES_FLAT", "flat.png", "F", ORANGE, 32),
    ("RES_FACES", "faces.png", "FC", TEAL, 32),
    ("RES_EDGES", "edges.png", "E", TEAL, 32),
    ("RES_POINTS", "points.png", "V", TEAL, 32),
    ("RES_FULLSCREEN", "fullScreen.png", "FS", GREY, 16),
    ("RES_EXIT16", "exit16.png", "X", RED, 16),
    ("RES_HELP16", "help16.png", "?", BLUE, 16),
    ("RES_ABOUT16", "about16.png", "I", BLUE, 16),
    ("RES_WEB16", "web16.png", "@", BLUE, 16),
    ("RES_SETTINGS", "settings.png", "ST", GREY, 24),
    ("RES_SNAPSHOT", "snapshot.png", "SN", GREY, 24),
    ("RES_MAIL_PNG", "mailPng.png", "MP", GREY, 24),
    ("RES_MAIL_JPG", "mailJpg.png", "MJ", GREY, 24),
    ("RES_MAIL_BMP", "mailBmp.png", "MB", GREY, 24),
    ("RES_PRINT", "print.png", "PR", GREY, 24),
    ("RES_INFO16", "info16.png", "I", TEAL, 16),
]


def write_pack(folder, entries, extra=(), existing=()):
    lines = ["<!-- Plenvue texture pack -->", '<?xml version="1.0" ?>', "<VYR_RCC>"]
    # Pictures of the pack drawn elsewhere (scripts/drawFrameArt.py).
    for tid, name in existing:
        lines.append(f'    <RESOURCE_TEXTURE FILE="{name}" ID="{tid}" FILTER="1" PRIORITY="1" />')
    for tid, name, label, colour, size in entries:
        write_png(folder / name, icon(size, label, colour))
        lines.append(f'    <RESOURCE_TEXTURE FILE="{name}" ID="{tid}" FILTER="1" PRIORITY="1" />')
    for tid, name, rows in extra:
        write_png(folder / name, rows)
        lines.append(f'    <RESOURCE_TEXTURE FILE="{name}" ID="{tid}" FILTER="1" PRIORITY="1" />')
    lines.append("</VYR_RCC>")
    (folder / "res.arc").write_text("\n".join(lines) + "\n")


# --- descriptors ---------------------------------------------------------------------

FONT_ATTRS = 'FONT_NAME="DejaVu Sans" FONT_SIZE="9" FONT_BOLD="0" FONT_ITALIC="0" RESOURCE_ID="ID_FONT1"'


def widget(cls, wid, indent, attrs="", size=None, pos=None, layout=None, caption=None, children=()):
    pad = "    " * indent
    out = [f'{pad}<WIDGET WIDGET_CLASS="{cls}" WIDGET_ID="{wid}"{(" " + attrs) if attrs else ""}>']
    if pos:
        out.append(f'{pad}    <WIDGET_POSITION X="{pos[0]}" Y="{pos[1]}" Z="0" />')
    if size:
        out.append(f'{pad}    <WIDGET_SIZE X="{size[0]}" Y="{size[1]}" Z="1" />')
    if layout:
        out.append(f"{pad}    <LAYOUT {layout} />")
    if caption is not None:
        out.append(f'{pad}    <FONT_ISTANCE CAPTION="{caption}" {FONT_ATTRS} HORIZONTAL_ALIGNMENT="0" '
                   f'VERTICAL_ALIGNMENT="1" CUT_TYPE="1" APPEND="..." />')
    for child in children:
        out.extend(child)
    out.append(f"{pad}</WIDGET>")
    return out


def item(wid, texture, indent, size=32, caption="", attrs=""):
    extra = f'ICON_TEXTURE="{texture}" ICON_SIZE="{size}"' + ((" " + attrs) if attrs else "")
    return widget(22, wid, indent, extra, caption=caption)


def separator(wid, indent, vertical=True):
    return widget(9, wid, indent, f'WIDGET_ORIENTATION="{1 if vertical else 0}"', size=(4, 32))


def document(widgets):
    lines = ["<!-- Plenvue -->", "<!-- VYR - gui descriptor -->", '<?xml version="1.0" ?>', "<VYR_GUI_PROJECT>"]
    for w in widgets:
        lines.extend(w)
    lines.append("</VYR_GUI_PROJECT>")
    return "\n".join(lines) + "\n"


def group(wid, children, indent=1, attrs='WIDGET_ORIENTATION="0"', size=(200, 42), layout=None):
    return widget(15, wid, indent, attrs, size=size, layout=layout, children=children)


def gui_aui():
    i = 2
    export = widget(21, "gButtongroupExport", i, "", size=(60, 32), children=[
        item("gItemExportSTL", "RES_EXPORT_STL", 3, caption="STL"),
        item("gItemExportOrtho", "RES_EXPORT_ORTHO", 3, caption="Ortho"),
        item("gItemExportOrthoipad", "RES_EXPORT_ORTHOIPAD", 3, caption="Orthoipad"),
    ])
    toolbar = group("gToolbar", [
        item("gItemNew", "RES_NEW", i), item("gItemOpen", "RES_OPEN", i), item("gItemSave", "RES_SAVE", i),
        separator("gSeparator1", i), export, separator("gSeparator2", i),
        item("gItemLocalOrigo", "RES_LOCAL_ORIGO", i), item("gItemVirtualBase", "RES_VIRTUAL_BASE", i),
    ])
    analysis = group("gToolbarAnalisys", [
        item("gItemOcclusionInspection", "RES_OCCLUSION", i), item("gItemSection", "RES_SECTION", i),
        item("gItemMeasures", "RES_MEASURES", i), item("gItemArcMeasures", "RES_ARC_MEASURES", i),
        item("gItemGlobalMeasures", "RES_GLOBAL_MEASURES", i),
    ])
    view = group("gToolbarView", [
        item("g6View", "RES_6VIEW", i),
        item("gFrontView", "RES_FRONT_VIEW", i), item("gRearView", "RES_REAR_VIEW", i),
        item("gRightView", "RES_RIGHT_VIEW", i), item("gLeftView", "RES_LEFT_VIEW", i),
        item("gTopView", "RES_TOP_VIEW", i), item("gBottomView", "RES_BOTTOM_VIEW", i),
        item("gOpenMouth", "RES_OPEN_MOUTH", i), item("gCloseMouth", "RES_CLOSE_MOUTH", i),
        item("gShowUp", "RES_SHOW_UP", i), item("gShowDown", "RES_SHOW_DOWN", i),
        item("gShowUpDown", "RES_SHOW_UPDOWN", i),
    ])
    exit_bar = group("gToolbar2", [item("gExit", "RES_EXIT", i)], size=(48, 68))
    return document([toolbar, analysis, view, exit_bar])


def main_window_aui():
    i = 2
    top_left = 'HORIZONTAL="0" VERTICAL="0" WIDTH="0"'
    panel = widget(4, "gPanel", 1, "", size=(800, 400), layout='HORIZONTAL="1" VERTICAL="1" VERTICAL_OFFSET="42" WIDTH="0"')
    snapshot = widget(21, "gButtongroupSnapshot", i, "", size=(120, 28), children=[
        item("gItemSnap", "RES_SNAPSHOT", 3, 24, caption="Snapshot"),
        item("gItemSnapMailPng", "RES_MAIL_PNG", 3, 24, caption="Mail (Png)"),
        item("gItemSnapMailJpg", "RES_MAIL_JPG", 3, 24, caption="Mail (Jpg)"),
        item("gItemSnapMailBmp", "RES_MAIL_BMP", 3, 24, caption="Mail (Bmp)"),
        item("gItemPrintSnap", "RES_PRINT", 3, 24, caption="Print"),
    ])
    main_menu = widget(3, "gMainMenu", 1, 'NOTCLOSABLE="1" WIDGET_ORIENTATION="0"', size=(800, 32), layout=top_left,
                       children=[
        widget(5, "gBrivant", i, "", size=(132, 26)),
        item("gItemFile", "RES_FULLSCREEN", i, 16, caption="File", attrs='SUB_MENU="gFileMenu"'),
        separator("separator17", i),
        item("gItemHelpMenu", "RES_HELP16", i, 16, caption="?", attrs='SUB_MENU="gMenuHelp"'),
        separator("separatorSnap", i),
        snapshot,
        separator("gSeparatorSettings", i),
        item("gItemSettings", "RES_SETTINGS", i, 24, caption="Settings"),
    ])
    file_menu = widget(3, "gFileMenu", 1, 'NOTCLOSABLE="1" WIDGET_ORIENTATION="1"', size=(160, 60), children=[
        item("gItemFullScreen", "RES_FULLSCREEN", i, 16, caption="Full screen"),
        separator("separator15", i, False),
        item("gItemExit", "RES_EXIT16", i, 16, caption="Exit"),
    ])
    help_menu = widget(3, "gMenuHelp", 1, 'NOTCLOSABLE="1" WIDGET_ORIENTATION="1"', size=(160, 120), children=[
        item("gItemHelp", "RES_HELP16", i, 16, caption="Help"),
        separator("separator18", i, False),
        item("gItemAbout", "RES_ABOUT16", i, 16, caption="About"),
        separator("separator20", i, False),
        item("gItemWeb", "RES_WEB16", i, 16, caption="www.brivant.com"),
        separator("separator21", i, False),
        item("gItemWeb2", "RES_WEB16", i, 16, caption="www.plenvue.com"),
    ])
    status = widget(4, "gStatusBar", 1, "", size=(400, 42), layout='HORIZONTAL="0" VERTICAL="1"', children=[
        widget(5, "gPictureboxInfoIcon", i, "", size=(16, 16), pos=(8, 13)),
        widget(2, "gLabelInfo", i, "", size=(360, 16), pos=(30, 13), caption=""),
    ])
    toolbar = group("gBottomToolbar", [
        item("gMagnifyIn", "RES_MAGNIFY_IN", i), item("gMagnifyOut", "RES_MAGNIFY_OUT", i),
        separator("separator11", i),
        item("gTrackballHideShow", "RES_TRACKBALL", i), item("gTrackballReset", "RES_TRACKBALL_RESET", i),
        separator("separator12", i),
        item("gParallelProj", "RES_PARALLEL", i), item("gPerspProj", "RES_PERSPECTIVE", i),
        separator("separator16", i),
        item("gMeshShadingSmooth", "RES_SMOOTH", i), item("gMeshShadingFlat", "RES_FLAT", i),
        separator("separator22", i),
        item("gRenderFlagsShowFaces", "RES_FACES", i), item("gRenderFlagsShowEdge", "RES_EDGES", i),
        item("gRenderFlagsShowPoints", "RES_POINTS", i),
    ], layout='HORIZONTAL="1" VERTICAL="1"')
    progress = widget(4, "gPanelProgressBar", 1, 'WIDGET_VISIBLE="0"', size=(400, 42),
                      layout='HORIZONTAL="1" VERTICAL="1"', children=[
        widget(6, "gProgressBar", i, "", size=(380, 22), pos=(10, 10), layout='WIDTH="0" WIDTH_OFFSET="-20"'),
    ])
    return document([panel, status, toolbar, progress, main_menu, file_menu, help_menu])


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")
    write_pack(root / "img", IMG_ICONS, [("RES_ORTHO_VIEWER_LOGO", "logo.png", logo())],
               [("RES_OK", "ok.png"), ("RES_DEL", "del.png")])
    write_pack(root / "appimg", APPIMG_ICONS)
    (root / "gui").mkdir(parents=True, exist_ok=True)
    (root / "gui" / "gui.aui").write_text(gui_aui())
    (root / "gui" / "gMainWindow.aui").write_text(main_window_aui())


if __name__ == "__main__":
    main()
