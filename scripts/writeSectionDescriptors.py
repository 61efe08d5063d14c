#!/usr/bin/env python3
"""Writes the section tool's GUI descriptors into resources/gui and draws
its icons into the main window's pack (resources/appimg, listed in its
res.arc), so they can be made again or changed here:

  python3 scripts/writeSectionDescriptors.py resources

winSection.aui   the tool's side toolbox: plane choice, plane offset and
                 sweep, model opacity, grid switch, overbite/overjet item
                 and the tree of saved sections with add and delete.
gwSection2D.aui  the 2D view's tool group with its view reset item.
"""
import sys
from pathlib import Path

from drawAppResources import GREEN, GREY, ORANGE, RED, icon
from drawCursorsAndIcon import write_png
from writeFrameDescriptors import CLASS, descriptor, item, widget

CLASS.update({"slider": 10, "combobox": 12})

# id, file, label, colour, size: the icons the tool takes from the main
# window's pack.
ICONS = [
    ("RES_SECTION_PLANE16", "SectionPlane16.png", "P", GREEN, 16),
    ("RES_PLAY16", "play16.png", "PL", ORANGE, 16),
    ("RES_ORTHO_CLOSE_MOUTH", "close.mouth.png", "A", GREY, 32),
    ("RES_ORTHO_SECTION32", "Ortho.Section32.png", "OB", GREEN, 32),
    ("RES_ORTHO_SECTION16", "Ortho.Section16.png", "S", GREEN, 16),
    ("RES_ADD_ICO16", "add16.png", "+", GREEN, 16),
    ("RES_CANCEL16", "cancel16.png", "-", RED, 16),
]

FLOW = dict(WIDTH=0, WIDTH_OFFSET=-10, HORIZONTAL=2)


def win_section():
    plane_items = [item(wid, 0, 2, 60, 18, "RES_SECTION_PLANE16", caption, 16)
                   for wid, caption in (("gItemPlaneXZ", "XZ"), ("gItemPlaneYZ", "YZ"),
                                        ("gItemPlaneXY", "XY"))]
    plane = widget("panel", "gPanelPlane", 0, 0, 286, 30,
                   widget("label", "gLabelPlane", 5, 5, 120, 20, caption="Plane"),
                   widget("combobox", "gComboboxPlane", 130, 5, 120, 20, *plane_items, caption="",
                          ITEM_SELECT=1),
                   layout=FLOW)
    move = widget("panel", "gPanelAlpha", 0, 0, 286, 54,
                  widget("label", "gLabelMovePlane", 5, 30, 200, 20, caption="Move plane"),
                  widget("slider", "gPlaneSlider", 5, 5, 236, 20, WIDGET_VALUE_TYPE=1, WIDGET_VALUE=50,
                         WIDGET_VALUE_MIN=0, WIDGET_VALUE_MAX=100, WIDGET_TOOLTIP="SHIFT + Mouse Wheel"),
                  item("gPlay", 250, 5, 24, 20, "RES_PLAY16", "", 16),
                  layout=FLOW)
    alpha = widget("panel", "gPanelMove", 0, 0, 286, 40,
                   widget("picturebox", "gPicAlpha", 5, 4, 32, 32, ICON_TEXTURE="RES_ORTHO_CLOSE_MOUTH"),
                   widget("slider", "gAlphaSlider", 45, 10, 230, 20, WIDGET_VALUE_TYPE=1, WIDGET_VALUE=100,
                          WIDGET_VALUE_MIN=0, WIDGET_VALUE_MAX=100),
                   layout=FLOW)
    buttons = widget("panel", "gPanelAddRemoveSection", 0, 0, 286, 28,
                     item("gAdd", 5, 4, 24, 20, "RES_ADD_ICO16", "", 16),
                     item("gDel", 35, 4, 24, 20, "RES_CANCEL16", "", 16),
                     layout=FLOW)
    return descriptor(widget(
        "toolbox", "gToolbox", 0, 0, 286, 520,
        plane,
        move,
        widget("separator", "gSeparator1", 0, 0, 286, 4, WIDGET_ORIENTATION=0, layout=FLOW),
        alpha,
        widget("separator", "separator1", 0, 0, 286, 4, WIDGET_ORIENTATION=0, layout=FLOW),
        widget("checkbox", "gShowGrid", 0, 0, 286, 20, caption="Grid", WIDGET_CHECKED=1, layout=FLOW),
        widget("separator", "gSeparator2", 0, 0, 286, 4, WIDGET_ORIENTATION=0, layout=FLOW),
        item("gShowOverBiteOverJet", 0, 0, 286, 36, "RES_ORTHO_SECTION32", "Overbite / overjet", 32,
             layout=FLOW),
        widget("treeview", "gTree", 0, 0, 286, 120, SELECTION_MODE=0, layout=FLOW),
        buttons,
        caption="Sections", WIDGET_ORIENTATION=1, FIXED=1, BUTTON_CLOSE=0, BUTTON_MINIMIZED=0,
        AUTO_RESIZE_WIDGET=1, WIDGET_SPACE=4))


def gw_section_2d():
    return descriptor(widget(
        "widgetgroup", "gWidgetgroupTools", 0, 0, 42, 42,
        item("gReset", 5, 5, 32, 32, "RES_TRACKBALL_RESET", "", 32),
        WIDGET_ORIENTATION=0))


def add_icons(folder):
    arc = folder / "res.arc"
    lines = arc.read_text().splitlines()
    for tid, name, label, colour, size in ICONS:
        write_png(folder / name, icon(size, label, colour))
        entry = f'    <RESOURCE_TEXTURE FILE="{name}" ID="{tid}" FILTER="2" PRIORITY="1" />'
        if not any(f'ID="{tid}"' in line for line in lines):
            lines.insert(lines.index("</VYR_RCC>"), entry)
    arc.write_text("\n".join(lines) + "\n")


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")
    (root / "gui").mkdir(parents=True, exist_ok=True)
    (root / "gui" / "winSection.aui").write_text(win_section())
    (root / "gui" / "gwSection2D.aui").write_text(gw_section_2d())
    add_icons(root / "appimg")


if __name__ == "__main__":
    main()
