#!/usr/bin/env python3
"""Writes the GUI descriptors and texture-pack descriptors of the face
selection edit and decimation tools into resources/, so they can be made
again or changed here:

  python3 scripts/writeEditToolDescriptors.py resources

The pictures the packs name are drawn by scripts/drawEditToolArt.py.
Positions are in pixels from the parent's bottom-left corner (y up), as in
scripts/writeFrameDescriptors.py, whose helpers this script uses.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from drawFrameArt import arc  # noqa: E402
from writeFrameDescriptors import descriptor, item, widget, write_descriptors  # noqa: E402

TOOLBOX = dict(FIXED=0, BUTTON_CLOSE=0, BUTTON_MINIMIZED=1, AUTO_RESIZE_WIDGET=1, ENABLED_SCROLLBAR=1,
               WIDGET_ORIENTATION=1, WIDGET_SPACE=5)


def separator(wid, w=290):
    return widget("separator", wid, 0, 0, w, 4, WIDGET_ORIENTATION=0)


def undo_redo_panel(name, undo, redo):
    return widget("panel", name, 0, 0, 290, 53,
                  item(undo, 10, 10, 53, 32, "RES_UNDO", "", 32, layout=dict(HORIZONTAL=0, HORIZONTAL_OFFSET=10,
                                                                            VERTICAL=2)),
                  item(redo, 227, 10, 53, 32, "RES_REDO", "", 32, layout=dict(HORIZONTAL=1, HORIZONTAL_OFFSET=10,
                                                                            VERTICAL=2)))


def edit_descriptor():
    commands = widget(
        "widgetgroup", "gEditWGCommand", 0, 0, 290, 44,
        item("gEditDeleteSel", 0, 0, 40, 40, "RES_DEL_SELECTION_RED32", "", 32, WIDGET_SHADOW=3),
        widget("separator", "gEditSeparator2", 0, 0, 4, 40, WIDGET_ORIENTATION=1),
        item("gEditClearSel", 0, 0, 40, 40, "RES_SELECTION_RED32", "", 32, WIDGET_SHADOW=3),
        item("gEditInvertSel", 0, 0, 40, 40, "RES_INVERT_SELECTION_RED32", "", 32, WIDGET_SHADOW=3),
        widget("separator", "gEditSeparator3", 0, 0, 4, 40, WIDGET_ORIENTATION=1),
        widget("button", "gEditBackFacesMode", 0, 0, 40, 40, BUTTON_STYLE=3, BUTTON_CHECKABLE=1,
               ICON_TEXTURE="RES_BACK_FACES_MODE", ICON_TEXTURE_SQUARE_SIZE=32),
        WIDGET_ORIENTATION=0, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1, WIDGET_SHADOW=3)
    key = widget("panel", "gEditPanelSupportKey", 0, 0, 290, 70,
                 widget("picturebox", "gEditPicturebox0", 0, 0, 128, 64, layout=dict(HORIZONTAL=2, VERTICAL=2),
                        ICON_TEXTURE="RES_KEY_SHIFT_MOUSE_SX"))
    return descriptor(widget(
        "toolbox", "gEditToolbox", 20, 100, 300, 260, commands, separator("gEditSeparator"), key,
        separator("gEditSeparator1"), undo_redo_panel("gEditPanelUndoRedo", "gEditUndo", "gEditRedo"),
        caption="Edit", **TOOLBOX))


def deci_descriptor():
    bold = dict(font="RESOURCE0", font_name="Arial", font_size=8, bold=True)
    presets = []
    for index, (wid, caption) in enumerate([("gDeci30K", "30K"), ("gDeci50K", "50K"), ("gDeci100K", "100K"),
                                            ("gDeci150K", "150K")]):
        if index:
            presets.append(widget("separator", f"gDeciSeparator{index + 3}", 0, 0, 4, 20, WIDGET_ORIENTATION=1))
        presets.append(item(wid, 0, 2, 60, 20, "RES_DECI16", caption, 16, **bold))
    group = widget("widgetgroup", "gDecitWGCommand", 0, 0, 290, 24, *presets, WIDGET_ORIENTATION=0,
                   WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1, WIDGET_SHADOW=3)
    entry = widget(
        "panel", "gDeciPanelTextEdit", 0, 0, 290, 53,
        item("gDeciOk", 227, 10, 53, 32, "RES_DECI32", "", 32,
             layout=dict(HORIZONTAL=1, HORIZONTAL_OFFSET=10, VERTICAL=2)),
        widget("textedit", "gDeciTextedit", 5, 27, 216, 21, caption="", halign=0, ACCEPT_ONLY_NUMBER=0),
        widget("label", "gDeciLabel", 5, 6, 216, 16, caption="Target face count", halign=0))
    return descriptor(widget(
        "toolbox", "gDeciToolbox", 20, 100, 300, 460, group, separator("gDeciSeparator"), entry,
        separator("gDeciSeparator1"), undo_redo_panel("gDeciPanelUndoRedo", "gDeciUndo", "gDeciRedo"),
        caption="Decimation", **TOOLBOX))


EDIT_PACK = [("RES_EDIT32", "edit.ico32.png", 0), ("RES_SELECTION_RED32", "selection.red.32.png", 0),
             ("RES_DEL_SELECTION_RED32", "selection.delete.red.32.png", 0),
             ("RES_INVERT_SELECTION_RED32", "selection.invert.red.32.png", 0),
             ("RES_KEY_SHIFT_MOUSE_SX", "key.shift.mouse.sx.png", 2), ("RES_REDO", "redo.png", 0),
             ("RES_UNDO", "undo.png", 0), ("RES_BACK_FACES_MODE", "backFacesMode.png", 0)]
DECI_PACK = [("RES_REDO", "redo.png", 0), ("RES_UNDO", "undo.png", 0), ("RES_DECI16", "decimation16.png", 0),
             ("RES_DECI32", "decimation32.png", 0)]

if __name__ == "__main__":
    root = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")
    write_descriptors({"winEditRes.aui": edit_descriptor, "winDeciRes.aui": deci_descriptor})
    for folder, name, entries in (("editImg", "winEditRes.arc", EDIT_PACK), ("deciImg", "winDeciRes.arc", DECI_PACK)):
        (root / folder).mkdir(parents=True, exist_ok=True)
        (root / folder / name).write_text(arc([(file, rid, flt) for rid, file, flt in entries]), encoding="utf-8")
