#!/usr/bin/env python3
"""Writes the local-origin tool's GUI descriptor "localOrigo.aui" into
resources/gui (loaded with the id prefix "localOrigo_"):

  python3 scripts/writeLocalOrigoDescriptors.py resources

A toolbox "gToolbox" holding the command group "gWidgetgroupCommand" with
the Reset, Undo and Redo items side by side; captions and tooltips come
from the translations at run time.
"""
import sys
from pathlib import Path

from writeFrameDescriptors import descriptor, item, widget, write_descriptors


def local_origo():
    items = [item(wid, x, 5, 53, 32, icon, "", 32, WIDGET_SHADOW=3)
             for wid, x, icon in (("gReset", 5, "RES_TRACKBALL_RESET"), ("gUndo", 63, "RES_UNDO"),
                                  ("gRedo", 121, "RES_REDO"))]
    group = widget("widgetgroup", "gWidgetgroupCommand", 5, 5, 254, 42, *items, WIDGET_ORIENTATION=0,
                   WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1)
    return descriptor(widget("toolbox", "gToolbox", 20, 200, 264, 229, group, caption="Local origin", FIXED=0,
                             BUTTON_CLOSE=0, BUTTON_MINIMIZED=1, AUTO_RESIZE_WIDGET=1))


if __name__ == "__main__":
    write_descriptors({"localOrigo.aui": local_origo})
