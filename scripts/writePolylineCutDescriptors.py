#!/usr/bin/env python3
"""Writes the GUI descriptors of the polyline cut and object-position tools
into resources/gui, so they can be made again or changed here:

  python3 scripts/writePolylineCutDescriptors.py resources

"gwEditWithPolyline.aui": the polyline cut's Clear, Undo and Redo items
(loaded with the prefix "gwEditWithPolyline_").
"gwWizardContainerObjPosition.aui": the object-position frame's toolbox with
Reset, Undo, Redo and the one/two/four-view choice (prefix
"gwWizardContainerObjPosition_").
"winObjPosition.aui": the view toolbar of every object-position view (prefix:
the view's name).
The icons come from the pack drawn by scripts/drawPolylineCutIcons.py and
from the main window's "img.zip".
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import writeFrameDescriptors  # noqa: E402
from writeFrameDescriptors import descriptor, item, widget, write_descriptors  # noqa: E402

writeFrameDescriptors.CLASS.setdefault("buttongroup", 21)


def polyline_tools():
    shadow = dict(WIDGET_SHADOW=3)
    return descriptor(widget(
        "widgetgroup", "gWidgetgroupTools", 30, 27, 211, 44,
        item("gClear", 5, 5, 53, 34, "RES_POLYLINE_DEL", "", 32, **shadow),
        item("gUndo", 63, 5, 53, 34, "RES_UNDO", "", 32, **shadow),
        item("gRedo", 121, 5, 53, 34, "RES_REDO", "", 32, **shadow),
        WIDGET_ORIENTATION=0, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1, **shadow))


def object_position_frame():
    shadow = dict(WIDGET_SHADOW=3)
    views = widget("buttongroup", "gButtongroup", 174, 5, 53, 34,
                   item("gWin1", 0, 0, 53, 34, "RES_VIEWS_ONE", "", 32),
                   item("gWin2", 0, 0, 53, 34, "RES_VIEWS_TWO", "", 32),
                   item("gWin4", 0, 0, 53, 34, "RES_VIEWS_FOUR", "", 32),
                   ITEM_SELECT=0)
    command = widget(
        "widgetgroup", "gWcWidgetgroupCommand", 0, 0, 248, 44,
        item("gReset", 5, 5, 53, 34, "RES_TRANSFORM_RESET", "", 32, **shadow),
        item("gUndo", 63, 5, 53, 34, "RES_UNDO", "", 32, **shadow),
        item("gRedo", 121, 5, 53, 34, "RES_REDO", "", 32, **shadow),
        views, WIDGET_ORIENTATION=0, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1)
    return descriptor(widget("toolbox", "gWcToolbox", 20, 100, 248, 70, command, caption="Position", FIXED=0,
                             BUTTON_CLOSE=0, BUTTON_MINIMIZED=1, AUTO_RESIZE_WIDGET=1))


def view_toolbar():
    entries = [("gFrontView", "RES_FRONT_VIEW"), ("gRearView", "RES_REAR_VIEW"), ("gRightView", "RES_RIGHT_VIEW"),
               ("gLeftView", "RES_LEFT_VIEW"), ("gTopView", "RES_TOP_VIEW"), ("gBottomView", "RES_BOTTOM_VIEW"),
               ("gConstrain", "RES_CONSTRAIN_ROTATION")]
    children = [item(wid, 5 + 29 * i, 2, 24, 24, icon, "", 16, WIDGET_SHADOW=3)
                for i, (wid, icon) in enumerate(entries)]
    return descriptor(widget("widgetgroup", "gToolbarView", 0, 0, 5 + 29 * len(entries), 28, *children,
                             layout=dict(HORIZONTAL=2, VERTICAL=0), WIDGET_SPACE=5, WIDGET_ORIENTATION=0,
                             AUTO_RESIZE_WIDGET=1))


DESCRIPTORS = {
    "gwEditWithPolyline.aui": polyline_tools,
    "gwWizardContainerObjPosition.aui": object_position_frame,
    "winObjPosition.aui": view_toolbar,
}

if __name__ == "__main__":
    write_descriptors(DESCRIPTORS)
