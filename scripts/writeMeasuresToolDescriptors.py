#!/usr/bin/env python3
"""Writes the GUI descriptors (".aui") of the teeth-measures and
arch-measures tool windows into resources/gui, so they can be made again or
changed here:

  python3 scripts/writeMeasuresToolDescriptors.py resources

Each descriptor holds the command toolbox the tool shows in its frame's
command column; the tool loads it with its own prefix ("teethMeasures_",
"arcMeasures_"). Positions and layout codes as in writeFrameDescriptors.py.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from writeFrameDescriptors import descriptor, item, widget, write_descriptors  # noqa: E402

TOOLBOX = dict(FIXED=0, BUTTON_CLOSE=0, BUTTON_MINIMIZED=1, AUTO_RESIZE_WIDGET=1)
ROW = dict(WIDGET_ORIENTATION=0, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1)
COLUMN = dict(WIDGET_ORIENTATION=1, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1)


def commands(group):
    """Clear, undo and redo in one row of 32-pixel items."""
    return widget("widgetgroup", group, 0, 0, 120, 36,
                  item("gClear", 0, 0, 32, 32, "RES_POLYLINE_DEL", "", 24, WIDGET_SHADOW=3),
                  item("gUndo", 37, 0, 32, 32, "RES_UNDO", "", 24, WIDGET_SHADOW=3),
                  item("gRedo", 74, 0, 32, 32, "RES_REDO", "", 24, WIDGET_SHADOW=3),
                  **ROW)


def teeth_measures():
    return descriptor(widget("toolbox", "gToolbox", 0, 0, 280, 60, commands("gWidgetgroupCmd"),
                             caption="Analyze the measures of the teeth", **TOOLBOX))


def arch_measures():
    return descriptor(widget(
        "toolbox", "gToolbox", 0, 0, 280, 140,
        widget("widgetgroup", "gWidgetgroupCommand", 0, 0, 270, 120,
               commands("gWidgetgroupCommandItems"),
               widget("checkbox", "gCheckboxShowSegment", 0, 0, 200, 20, caption="Show segments", halign=0,
                      WIDGET_CHECKED=0),
               widget("label", "gLabelLenght", 0, 0, 260, 20, caption="Length: 0 mm", halign=0),
               **COLUMN),
        caption="Measure the arch", **TOOLBOX))


DESCRIPTORS = {"teethMeasures.aui": teeth_measures, "arcMeasures.aui": arch_measures}

if __name__ == "__main__":
    write_descriptors(DESCRIPTORS)
