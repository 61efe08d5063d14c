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
from xml.sax.saxutils import quoteattr

sys.path.insert(0, str(Path(__file__).resolve().parent))
from writeFrameDescriptors import CLASS, widget, item  # noqa: E402

COLOUR_ELEMENTS = {"normal": "WIDGET_COLOR_NORMAL", "text": "WIDGET_TEXT_COLOR_NORMAL"}


def render(node, depth):
    """As the frame script's, with optional colour elements ("colours")."""
    pad = "    " * depth
    attrs = {"WIDGET_CLASS": CLASS[node["cls"]], "WIDGET_ID": node["id"]}
    attrs.update({k: v for k, v in node["attrs"].items() if k != "colours"})
    colours = node["attrs"].get("colours", {})
    if colours:
        attrs["WIDGET_USE_SCHEMA_COLOR"] = 0
    head = " ".join(f"{k}={quoteattr(str(v))}" for k, v in attrs.items())
    out = [f"{pad}<WIDGET {head}>"]
    out.append(f'{pad}    <WIDGET_POSITION X="{node["x"]:.6f}" Y="{node["y"]:.6f}" Z="0.000000" />')
    out.append(f'{pad}    <WIDGET_SIZE X="{node["w"]:.6f}" Y="{node["h"]:.6f}" Z="1.000000" />')
    layout = {"WIDTH": 1, "HEIGHT": 1, "HORIZONTAL": 3, "VERTICAL": 3}
    layout.update(node["layout"])
    for key in ("WIDTH", "HEIGHT", "HORIZONTAL", "VERTICAL"):
        layout.setdefault(key + "_OFFSET", 0)
        layout.setdefault(key + "_PERC", 0)
    text = " ".join(f'{k}="{v}"' for k, v in sorted(layout.items()))
    out.append(f"{pad}    <LAYOUT {text} />")
    for kind, (r, g, b, a) in colours.items():
        out.append(f'{pad}    <{COLOUR_ELEMENTS[kind]} Alpha="{a}" Blue="{b}" Green="{g}" Red="{r}" />')
    if node["caption"] is not None:
        font = {"APPEND": "...", "CAPTION": node["caption"], "CUT_TYPE": 1,
                "HORIZONTAL_ALIGNMENT": node["halign"], "RESOURCE_ID": node["font"],
                "VERTICAL_ALIGNMENT": node["valign"]}
        text = " ".join(f"{k}={quoteattr(str(v))}" for k, v in font.items())
        r, g, b, a = colours.get("text", (0, 0, 0, 255))
        out.append(f"{pad}    <FONT_ISTANCE {text}>")
        out.append(f'{pad}        <COLOR Alpha="{a}" Blue="{b}" Green="{g}" Red="{r}" />')
        out.append(f"{pad}    </FONT_ISTANCE>")
    for child in node["children"]:
        out.extend(render(child, depth + 1))
    out.append(f"{pad}</WIDGET>")
    return out


def descriptor(*roots):
    lines = ["<!-- VYR3D -->", "<!-- VYR - gui descriptor -->", '<?xml version="1.0" ?>', "<VYR_GUI_PROJECT>"]
    for root in roots:
        lines.extend(render(root, 1))
    lines.append("</VYR_GUI_PROJECT>")
    return "\n".join(lines) + "\n"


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
        widget("textedit", "gOITextedit", 0, 0, 280, 132, caption="", WIDGET_ENABLED=0,
               colours=dict(normal=(255, 255, 255, 255), text=(6, 6, 6, 255))),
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


def arc(entries):
    lines = ["<!-- Plenvue texture pack -->", '<?xml version="1.0" ?>', "<VYR_RCC>"]
    for file, tid in entries:
        lines.append(f'    <RESOURCE_TEXTURE FILE="{file}" ID="{tid}" FILTER="2" PRIORITY="1" />')
    lines.append("</VYR_RCC>")
    return "\n".join(lines) + "\n"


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
    (root / "gui").mkdir(parents=True, exist_ok=True)
    for name, build in DESCRIPTORS.items():
        (root / "gui" / name).write_text(build(), encoding="utf-8")
    for name, entries in PACKS.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(arc(entries))
