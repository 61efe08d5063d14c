#!/usr/bin/env python3
"""Writes the GUI descriptors of the occlusion inspection and the hole
filling into resources/gui, and their texture-pack descriptors beside the
pictures that scripts/drawOcclusionArt.py draws:

  python3 scripts/writeOcclusionDescriptors.py resources

"occlusionInspection.aui": the command toolbox (sample picture, key picture,
help text); "gwocclusionInspection.aui": the legend of seven distances that
stands above the axis gizmo; "winHoleFillingRes.aui" (loaded with the prefix
"gHoleFilling_"): the Fill command and the undo and redo items (their
icons "RES_UNDO" and "RES_REDO" come from the main window's tool pack).
Positions are in pixels from the parent's bottom-left corner (y up); the
layout codes are those of scripts/writeFrameDescriptors.py.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from drawFrameArt import arc  # noqa: E402
from writeFrameDescriptors import READ_ONLY_TEXT, descriptor, item, widget, write_descriptors  # noqa: E402


def occlusion_toolbox():
    centred = dict(HORIZONTAL=2, VERTICAL=2)
    return descriptor(widget(
        "toolbox", "gOItoolbox", 0, 0, 290, 567,
        widget("panel", "gOIpanelSupportSample", 0, 0, 280, 184,
               widget("picturebox", "gOIpicSample", 26, 6, 228, 172, layout=centred,
                      ICON_TEXTURE="RES_ORTHO_OI_SAMPLE")),
        widget("separator", "gOIseparator0", 0, 0, 280, 4, WIDGET_ORIENTATION=0),
        widget("panel", "gOIpanelSupportKey", 0, 0, 280, 72,
               widget("picturebox", "gOIKey", 35, 9, 210, 54, layout=centred, ICON_TEXTURE="RES_KEY_SHIFT_MOUSE_SX")),
        widget("separator", "gOIseparator1", 0, 0, 280, 4, WIDGET_ORIENTATION=0),
        widget("textedit", "gOITextedit", 0, 0, 280, 132, caption="", WIDGET_ENABLED=0, colours=READ_ONLY_TEXT),
        caption="Occlusion", FIXED=0, BUTTON_CLOSE=0, BUTTON_MINIMIZED=1, AUTO_RESIZE_WIDGET=1))


def occlusion_legend():
    swatches = []
    for k in range(6, -1, -1):
        swatches.append(widget(
            "panel", f"gOIsupportPanel{k}", 5, 5 + 38 * k, 73, 33,
            widget("label", f"gOIlabel{k}", 5, 5, 63, 23, caption=f"{0.5 * k:.2f}".replace(".", ",") + " mm",
                   halign=2, valign=2, layout=dict(HORIZONTAL=2, VERTICAL=2))))
    return descriptor(widget("widgetgroup", "gOIwidgetgroup0", 0, 0, 83, 354, *swatches,
                             layout=dict(HORIZONTAL=1, HORIZONTAL_OFFSET=-10, VERTICAL=1, VERTICAL_OFFSET=128),
                             WIDGET_ORIENTATION=1, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1))


def hole_filling():
    return descriptor(widget(
        "toolbox", "gToolbox", 0, 0, 280, 160,
        widget("widgetgroup", "gWGCommand", 0, 0, 270, 130,
               item("gFill", 0, 0, 260, 40, "RES_HOLE_FILL32", "Fill holes", 32),
               widget("separator", "gEditSeparator", 0, 0, 260, 4, WIDGET_ORIENTATION=0),
               widget("panel", "gPanelUndoRedo", 0, 0, 260, 40,
                      item("gUndo", 5, 4, 120, 32, "RES_UNDO", "Undo", 24),
                      item("gRedo", 135, 4, 120, 32, "RES_REDO", "Redo", 24)),
               WIDGET_ORIENTATION=1, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1),
        caption="Fill holes", FIXED=0, BUTTON_CLOSE=0, BUTTON_MINIMIZED=1, AUTO_RESIZE_WIDGET=1))


DESCRIPTORS = {
    "occlusionInspection.aui": occlusion_toolbox, "gwocclusionInspection.aui": occlusion_legend,
    "winHoleFillingRes.aui": hole_filling,
}
PACKS = {
    "occlusionInspection/occlusionInspection.arc": [("oiSample.png", "RES_ORTHO_OI_SAMPLE"),
                                                    ("keyShiftMouseLeft.png", "RES_KEY_SHIFT_MOUSE_SX")],
    "holeFilling/winHoleFillingRes.arc": [("holeFill32.png", "RES_HOLE_FILL32")],
}

if __name__ == "__main__":
    root = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")
    write_descriptors(DESCRIPTORS)
    for name, entries in PACKS.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(arc(entries, "Plenvue texture pack"))
