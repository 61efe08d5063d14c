#!/usr/bin/env python3
"""Writes the GUI descriptors of the general-measures and 1-2-3 alignment
tools into resources/gui, so they can be made again or changed here:

  python3 scripts/writeMeasuresDescriptors.py resources

winMeasuresRes.aui   the measures toolbox (tool tab panel, Clear, the Shift +
                     left button hint, Undo and Redo) and the two tab pages
                     with the unit radio buttons.
win123AlignRes.aui   the alignment toolbox (clear fixed points, clear moving
                     points, fine alignment, the hint, Undo and Redo).

Positions are in pixels from the parent's bottom-left corner (y up); the
layout codes are those of writeFrameDescriptors.py.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from writeFrameDescriptors import descriptor, item, widget, write_descriptors  # noqa: E402

WIDTH = 286
TOOLBOX = dict(FIXED=1, BUTTON_CLOSE=0, BUTTON_MINIMIZED=1, WIDGET_ORIENTATION=1, WIDGET_SPACE=4,
               AUTO_RESIZE_WIDGET=1)


def separator(wid):
    return widget("separator", wid, 0, 0, WIDTH, 4, WIDGET_ORIENTATION=0)


def hint(panel, picture):
    return widget("panel", panel, 0, 0, WIDTH, 70,
                  widget("picturebox", picture, 0, 0, 128, 64, layout=dict(HORIZONTAL=2, VERTICAL=2),
                         ICON_TEXTURE="RES_KEY_SHIFT_MOUSE_SX"),
                  WIDGET_SHADOW=3)


def undo_redo(panel, undo, redo):
    centred = dict(VERTICAL=2)
    return widget("panel", panel, 0, 0, WIDTH, 44,
                  item(undo, 5, 4, 36, 36, "RES_UNDO", "", 32, layout=dict(centred, HORIZONTAL=0,
                                                                           HORIZONTAL_OFFSET=5)),
                  item(redo, 46, 4, 36, 36, "RES_REDO", "", 32, layout=dict(centred, HORIZONTAL=0,
                                                                            HORIZONTAL_OFFSET=46)),
                  WIDGET_SHADOW=3)


def unit_page(panel, first, first_caption, second, second_caption):
    return widget("panel", panel, 0, 0, WIDTH - 10, 60,
                  widget("radiobutton", first, 10, 32, 200, 20, caption=first_caption, halign=0),
                  widget("radiobutton", second, 10, 8, 200, 20, caption=second_caption, halign=0),
                  WIDGET_SHADOW=3)


def measures():
    distance = unit_page("gMeasuresDistancePanel", "gMeasuresInches", "inches", "gMeasuresMm", "mm")
    angle = unit_page("gMeasuresAnglePanel", "gMeasuresRad", "radians", "gMeasuresDeg", "degrees")
    box = widget(
        "toolbox", "gMeasuresToolbox", 0, 0, WIDTH, 330,
        widget("panel", "gMeasuresPanelTools", 0, 0, WIDTH, 110, WIDGET_SHADOW=3),
        widget("widgetgroup", "gMeasuresWidgetgroupCmd", 0, 0, WIDTH, 44,
               item("gItemClear", 5, 4, 90, 36, "RES_POLYLINE_DEL", "Clear", 32),
               WIDGET_ORIENTATION=0, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1),
        separator("gMeasuresSeparator"),
        hint("gMeasuresPanelSupportKey", "gMeasuresPicturebox0"),
        separator("gMeasuresSeparator1"),
        undo_redo("gMeasuresPanelUndoRedo", "gMeasuresUndo", "gMeasuresRedo"),
        caption="Measures", **TOOLBOX)
    return descriptor(distance, angle, box)


def align123():
    command = widget("widgetgroup", "g123AlignWGCommand", 0, 0, WIDTH, 44,
                     item("g123AlignClearFixPoints", 5, 4, 36, 36, "RES_123_ALIGN_CLEAR_FIX_POINTS", "", 32),
                     item("g123AlignClearMovPoints", 46, 4, 36, 36, "RES_123_ALIGN_CLEAR_MOV_POINTS", "", 32),
                     widget("separator", "g123AlignSep1", 87, 4, 4, 36, WIDGET_ORIENTATION=1),
                     item("g123AlignFineAlign", 96, 4, 36, 36, "RES_FINE_ALIGN32", "", 32),
                     WIDGET_ORIENTATION=0, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1)
    box = widget(
        "toolbox", "g123AlignToolbox", 0, 0, WIDTH, 200,
        command,
        separator("g123AlignSeparator"),
        hint("g123AlignPanelSupportKey", "g123AlignPicturebox0"),
        separator("g123AlignSeparator1"),
        undo_redo("g123AlignPanelUndoRedo", "g123AlignUndo", "g123AlignRedo"),
        caption="123", **TOOLBOX)
    return descriptor(box)


DESCRIPTORS = {"winMeasuresRes.aui": measures, "win123AlignRes.aui": align123}

if __name__ == "__main__":
    write_descriptors(DESCRIPTORS)
