#!/usr/bin/env python3
"""Writes the GUI descriptors (".aui") of the application frame's windows
into resources/gui, so they can be made again or changed here:

  python3 scripts/writeFrameDescriptors.py resources

Positions are in pixels from the parent's bottom-left corner (y up), as the
GUI toolkit reads them. Layout codes: WIDTH/HEIGHT 0 fill the parent's inner
size plus the offset, 1 free, 2 half; HORIZONTAL 0 left, 1 right, 2 centre,
3 free; VERTICAL 0 top, 1 bottom, 2 centre, 3 free.
"""
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

CLASS = {
    "button": 0, "checkbox": 1, "label": 2, "panel": 4, "picturebox": 5, "radiobutton": 7,
    "separator": 9, "textedit": 11, "toolbox": 13, "widgetgroup": 15, "treeview": 20, "item": 22,
}


def widget(cls, wid, x, y, w, h, *children, layout=None, caption=None, font="ID_FONT1", font_name=None,
           font_size=None, bold=False, halign=1, valign=1, **attrs):
    return dict(cls=cls, id=wid, x=x, y=y, w=w, h=h, children=list(children), layout=layout or {},
                caption=caption, font=font, font_name=font_name, font_size=font_size, bold=bold,
                halign=halign, valign=valign, attrs=attrs)


# The colour elements a widget may carry (its "colours" attribute: a kind to
# (red, green, blue, alpha)); a widget with any leaves the schema's colours.
COLOUR_ELEMENTS = {"normal": "WIDGET_COLOR_NORMAL", "disabled": "WIDGET_COLOR_DISABLED",
                   "text": "WIDGET_TEXT_COLOR_NORMAL", "disabled_text": "WIDGET_TEXT_COLOR_DISABLED"}

# A read-only text box: a disabled text edit that keeps a white face and dark
# text, so that the help it holds reads as on paper.
READ_ONLY_TEXT = dict(normal=(255, 255, 255, 255), disabled=(255, 255, 255, 255),
                      text=(6, 6, 6, 255), disabled_text=(6, 6, 6, 255))


def render(node, depth):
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
        if node["font_name"]:
            font.update(FONT_NAME=node["font_name"], FONT_SIZE=node["font_size"], FONT_BOLD=int(node["bold"]),
                        FONT_ITALIC=0)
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


def write_descriptors(descriptors):
    """Writes each named descriptor (name: function making its text) into
    <resources>/gui, the resources folder the first argument ("resources")."""
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "resources") / "gui"
    folder.mkdir(parents=True, exist_ok=True)
    for name, build in descriptors.items():
        (folder / name).write_text(build(), encoding="utf-8")


def item(wid, x, y, w, h, icon, caption="", size=16, **kw):
    return widget("item", wid, x, y, w, h, caption=caption, ICON_TEXTURE=icon, ICON_SIZE=size, **kw)


def wizard_container():
    command = dict(WIDGET_ORIENTATION=1, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1, ENABLED_SCROLLBAR=1)
    column = dict(HEIGHT=0, HEIGHT_OFFSET=-10, HORIZONTAL=0, HORIZONTAL_OFFSET=5, VERTICAL=0, VERTICAL_OFFSET=5)
    centred = dict(HORIZONTAL=1, VERTICAL=2)
    return descriptor(widget(
        "panel", "PanelForm", 17, 93, 723, 463,
        widget("widgetgroup", "CommandWidgetGroup", 5, 5, 229, 453, layout=column, **command),
        widget("widgetgroup", "CommandPanel", 5, 5, 229, 453, layout=column, **command),
        widget("panel", "PanelNext", 110, 0, 613, 48,
               item("Prev", 352, 8, 61, 32, "GUI_ARROW_LEFT_ICON", "Back", 32,
                    layout=dict(centred, HORIZONTAL_OFFSET=-200)),
               item("Next", 445, 8, 68, 32, "GUI_ARROW_RIGHT_ICON", "Avanti", 32,
                    layout=dict(centred, HORIZONTAL_OFFSET=-100)),
               item("Cancel", 538, 8, 70, 32, "GUI_UNDO_ICON", "Cancel", 32,
                    layout=dict(centred, HORIZONTAL_OFFSET=-5)),
               layout=dict(WIDTH=0, WIDTH_OFFSET=-100, HORIZONTAL=1, VERTICAL=1))))


def preview_toolbar():
    entries = [
        ("gwPreviewMagnifyIn", "RES_MAGNIFY_IN16"), ("gwPreviewMagnifyOut", "RES_MAGNIFY_OUT16"),
        ("gwPreviewseparator11", None),
        ("gwPreviewTrackballHideShow", "RES_TRACKBALL_HIDE_SHOW16"),
        ("gwPreviewTrackballReset", "RES_TRACKBALL_RESET16"), ("gwPreviewseparator12", None),
        ("gwPreviewParallelProj", "RES_PARALLEL_PROJ16"), ("gwPreviewPerspProj", "RES_PERSPECT_PROJ16"),
        ("gwPreviewseparator16", None),
        ("gwPreviewMeshShadingSmooth", "RES_MESH_SHADING_SMOOTH16"),
        ("gwPreviewMeshShadingFlat", "RES_MESH_SHADING_FLAT16"), ("gwPreviewseparator22", None),
        ("gwPreviewRenderFlagsShowFaces", "RES_RENDER_FLAGS_SHOW_FACES16"),
        ("gwPreviewRenderFlagsShowEdge", "RES_RENDER_FLAGS_SHOW_EDGE16"),
        ("gwPreviewRenderFlagsShowPoints", "RES_RENDER_FLAGS_SHOW_POINTS16"),
    ]
    children, x = [], 5
    for wid, icon in entries:
        if icon:
            children.append(item(wid, x, 2, 22, 22, icon, WIDGET_SHADOW=3))
            x += 27
        else:
            children.append(widget("separator", wid, x, 2, 4, 22, WIDGET_ORIENTATION=1))
            x += 9
    return descriptor(widget("widgetgroup", "gwPreviewToolbar", 0, 0, 577, 26, *children,
                             layout=dict(HORIZONTAL=2, VERTICAL=0), WIDGET_SPACE=5, WIDGET_ORIENTATION=0,
                             AUTO_RESIZE_WIDGET=1))


def info_panel():
    rows = [("gWgSurgery", "Surgery", "RES_SURGERY"), ("gWgDoctor", "Doctor", "RES_DOCTOR"),
            ("gWgChartNumber", "ChartNumber", "RES_INSERT_DATA"), ("gWgPatient", "Patient", "RES_PATIENT"),
            ("gWgPatientAge", "PatientAge", "GUI_NULL_ICON"), ("gWgPatientSex", "PatientSex", "GUI_NULL_ICON"),
            ("gWgPatientCity", "PatientCity", "GUI_NULL_ICON"),
            ("gWgPanelCountry", "PatientCountry", "GUI_NULL_ICON"), ("gWgCase", "Case", "RES_CASE16"),
            ("gWgDate", "Date", "RES_CALENDAR16")]
    children = []
    middle = dict(VERTICAL=2)
    for index, (group, name, icon) in enumerate(rows):
        height = 24 if name in ("Case", "Date") else 26
        children.append(widget(
            "widgetgroup", group, 0, 300 - 30 * index, 543, height,
            widget("picturebox", "gPic" + name, 5, 5, 16, 16, layout=middle, ICON_TEXTURE=icon),
            widget("label", "gLabel" + name, 26, 5, 120, 16, layout=middle, caption=name + ":", halign=0),
            widget("label", "gLabel" + name + "Value", 151, 5, 380, 16, layout=middle, caption="", halign=0),
            layout=dict(HORIZONTAL=2, VERTICAL=0, VERTICAL_OFFSET=30 * index), WIDGET_ORIENTATION=0,
            WIDGET_SPACE=5))
    return descriptor(widget("widgetgroup", "gWidgetgroup", 0, 0, 543, 300, *children, WIDGET_ORIENTATION=1,
                             WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1))


def toolbox_workflow():
    centre = (124, 128)
    places = [(0, 40), (70, 20), (70, -40), (0, -60), (-70, -40), (-70, 20)]
    pictures = [widget("picturebox", f"gPic{i + 1}", centre[0] + dx - 16, centre[1] + dy - 16, 32, 32,
                       ICON_TEXTURE="GUI_NULL_ICON") for i, (dx, dy) in enumerate(places)]
    return descriptor(widget(
        "toolbox", "gToolbox", 20, 200, 248, 280,
        widget("picturebox", "gPicFlow", 0, 0, 248, 256, *pictures,
               widget("picturebox", "gPicCurrent", centre[0] - 24, centre[1] - 24, 48, 48,
                      ICON_TEXTURE="GUI_NULL_ICON"),
               ICON_TEXTURE="RES_WORKFLOW256"),
        caption="Workflow", FIXED=0, BUTTON_CLOSE=0, BUTTON_MINIMIZED=1, AUTO_RESIZE_WIDGET=1))


# Tooth places over the 248-pixel arch pictures (drawFrameArt.py draws the
# band): positions 0..15 from the patient's right (the picture's left) at
# equal steps along the middle of the band, a half ellipse around a centre
# 20 pixels from the bottom (upper arch, opening downwards) or the top
# (lower arch, opening upwards), the front teeth at its apex. A place is
# the centre's horizontal offset from the picture's middle in percent of its
# width (the picture widens with its panel and the band with it) and the
# tooth picture's bottom edge in pixels.
def tooth_places(upper, height):
    import math
    rx, ry = 99, height - 50

    def point(t):
        return 124 - rx * math.cos(t), ry * math.sin(t)
    steps = 2000
    points = [point(math.pi * k / steps) for k in range(steps + 1)]
    lengths = [0.0]
    for a, b in zip(points, points[1:]):
        lengths.append(lengths[-1] + math.dist(a, b))
    places = []
    for i in range(16):
        wanted = lengths[-1] * (i + 0.5) / 16
        k = min(range(steps + 1), key=lambda j: abs(lengths[j] - wanted))
        x, rise = points[k]
        y = 20 + rise if upper else height - 20 - rise
        places.append((round((x / 248 - 0.5) * 100), round(x) - 11, round(y) - 11))
    return places


def toolbox_teeth():
    def arch(name, picture, height, upper):
        teeth = [widget("picturebox", f"gPicTooth{name}{i}", x, y, 22, 22, caption="",
                        layout=dict(HORIZONTAL=2, HORIZONTAL_OFFSET=offset, HORIZONTAL_PERC=1),
                        ICON_TEXTURE=f"RES_ARCH_PREVIEW_{picture}_{i}")
                 for i, (offset, x, y) in enumerate(tooth_places(upper, height))]
        # The average and length lines stand between the band's legs, clear
        # of its teeth: at the bottom of the upper arch, the top of the lower.
        place = dict(VERTICAL=1, VERTICAL_OFFSET=6) if upper else dict(VERTICAL=0, VERTICAL_OFFSET=-6)
        text = widget("widgetgroup", f"gWidgetgroup{name}", 74, 6 if upper else height - 46, 100, 40,
                      widget("label", f"gLabel{name}0", 0, 20, 100, 16, caption=""),
                      widget("label", f"gLabel{name}1", 0, 0, 100, 16, caption=""),
                      layout=dict(HORIZONTAL=2, **place), WIDGET_ORIENTATION=1, WIDGET_SPACE=2,
                      AUTO_RESIZE_WIDGET=1)
        return widget("picturebox", f"gPic{name}", 0, 0, 248, height, *teeth, text,
                      ICON_TEXTURE=f"RES_ARCH_PREVIEW_{picture}")
    return descriptor(widget("toolbox", "gToolbox", 20, 500, 248, 420, arch("Up", "UP", 190, True),
                             arch("Down", "DOWN", 200, False), caption="Teeth", FIXED=0, BUTTON_CLOSE=0,
                             BUTTON_MINIMIZED=1, AUTO_RESIZE_WIDGET=1))


def toolbox_help():
    return descriptor(widget(
        "toolbox", "gToolboxHelp", 20, 100, 248, 300,
        widget("panel", "gPanelSupportSample", 0, 0, 248, 130,
               widget("picturebox", "gPicSample", 0, 0, 128, 128, layout=dict(HORIZONTAL=2, VERTICAL=2),
                      ICON_TEXTURE="RES_ORTHO_FRONT")),
        widget("panel", "gPanelSupportKey", 0, 0, 248, 70,
               widget("picturebox", "gPicKey", 0, 0, 128, 64, layout=dict(HORIZONTAL=2, VERTICAL=2),
                      ICON_TEXTURE="RES_KEY_SHIFT_MOUSE_SX")),
        widget("separator", "gSeparator5", 0, 0, 248, 4, WIDGET_ORIENTATION=0),
        widget("textedit", "gTextedit", 0, 0, 248, 64, caption="", WIDGET_ENABLED=0, colours=READ_ONLY_TEXT),
        caption="Help", FIXED=0, BUTTON_CLOSE=0, BUTTON_MINIMIZED=1, AUTO_RESIZE_WIDGET=1))


def form_load_models():
    slots = []
    for i in range(3):
        slots.append(widget(
            "panel", f"gLMPanel{i}", 10 + 379 * i, 58, 369, 300,
            widget("treeview", f"gLMtreeview{i}", 5, 5, 317, 290,
                   item(f"gLMroot{i}", 0, 0, 200, 20, "GUI_NULL_ICON", "Brivant Scan Data"),
                   layout=dict(HEIGHT=0, HEIGHT_OFFSET=-10, HORIZONTAL=0, HORIZONTAL_OFFSET=5, VERTICAL=2)),
            item(f"gLMOpen{i}", 327, 255, 37, 37, "GUI_FILE_OPEN_ICON", "Open model from disk", 32,
                 layout=dict(HORIZONTAL=1, HORIZONTAL_OFFSET=-5, VERTICAL=0, VERTICAL_OFFSET=5)),
            item(f"gLMClear{i}", 327, 210, 37, 37, "GUI_UNDO_ICON", "Remove", 32,
                 layout=dict(HORIZONTAL=1, HORIZONTAL_OFFSET=-5, VERTICAL=0, VERTICAL_OFFSET=50))))
    return descriptor(widget(
        "panel", "gLMPanelForm", 0, 0, 1157, 660,
        widget("panel", "gLMPanelPreview", 10, 420, 1137, 229.2,
               layout=dict(WIDTH=0, WIDTH_OFFSET=-20, HEIGHT=0, HEIGHT_OFFSET=-60, HEIGHT_PERC=1, HORIZONTAL=2,
                           VERTICAL=0, VERTICAL_OFFSET=5)),
        *slots,
        widget("panel", "gLMPanelNext", 0, 0, 1157, 48,
               item("gLMPrev", 800, 8, 61, 32, "GUI_ARROW_LEFT_ICON", "Back", 32,
                    layout=dict(HORIZONTAL=1, HORIZONTAL_OFFSET=-200, VERTICAL=2)),
               item("gLMNext", 900, 8, 68, 32, "GUI_ARROW_RIGHT_ICON", "Avanti", 32,
                    layout=dict(HORIZONTAL=1, HORIZONTAL_OFFSET=-100, VERTICAL=2)),
               item("gLMCancel", 1000, 8, 70, 32, "GUI_UNDO_ICON", "Cancel", 32,
                    layout=dict(HORIZONTAL=1, HORIZONTAL_OFFSET=-5, VERTICAL=2)),
               layout=dict(WIDTH=0, HORIZONTAL=2, VERTICAL=1))))


def settings_window():
    def colour_row(name, panel, label, default, y):
        return widget("widgetgroup", name, 0, y, 330, 40,
                      widget("panel", panel, 0, 4, 32, 32, WIDGET_SHADOW=1),
                      widget("label", label, 40, 12, 200, 16, caption=label, halign=0),
                      item(default, 250, 8, 24, 24, "RES_REFRESH16"),
                      WIDGET_ORIENTATION=0, WIDGET_SPACE=8, AUTO_RESIZE_WIDGET=1)

    def language_row(name, picture, icon, radio, caption, y):
        return widget("widgetgroup", name, 0, y, 300, 36,
                      widget("picturebox", picture, 0, 2, 32, 32, ICON_TEXTURE=icon),
                      widget("radiobutton", radio, 40, 8, 200, 20, caption=caption, halign=0),
                      WIDGET_ORIENTATION=0, WIDGET_SPACE=8, AUTO_RESIZE_WIDGET=1)
    colours = widget(
        "panel", "gPanelColor", 0, 0, 580, 300,
        widget("picturebox", "gPictureboxColorPreview", 360, 60, 200, 200),
        widget("separator", "gSeparator0", 340, 10, 4, 280, WIDGET_ORIENTATION=1),
        widget("widgetgroup", "gWidgetgroupColor", 10, 60, 330, 200,
               colour_row("gWidgetgroupColorBk0", "gPanelColorBk0", "gLabelColorBk0", "gColorItemDefault1", 150),
               colour_row("gWidgetgroupColorBk1", "gPanelColorBk1", "gLabelColorBk1", "gColorItemDefault2", 100),
               widget("separator", "gSeparator1", 0, 90, 330, 4, WIDGET_ORIENTATION=0),
               colour_row("gWidgetgroupColorModel", "gPanelColorModel", "gLabelColorModel", "gColorItemDefault3",
                          40),
               WIDGET_ORIENTATION=1, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1))
    numbering = widget(
        "panel", "gPanelNumeration", 0, 0, 580, 300,
        widget("widgetgroup", "gWidgetgroupNumeration", 20, 180, 300, 80,
               widget("radiobutton", "gRadiobuttonNum0", 0, 40, 280, 20, caption="FDI", halign=0),
               widget("radiobutton", "gRadiobuttonNum1", 0, 10, 280, 20, caption="Universal", halign=0),
               WIDGET_ORIENTATION=1, WIDGET_SPACE=10, AUTO_RESIZE_WIDGET=1))
    languages = widget(
        "panel", "gPanelLang", 0, 0, 580, 300,
        widget("widgetgroup", "gWidgetgroupLang", 20, 110, 300, 160,
               language_row("gWidgetgroupEng", "gPicEng", "RES_LANG_EN", "gRadiobuttonEng", "English", 90),
               language_row("gWidgetgroupEs", "gPicES", "RES_LANG_ES", "gRadiobuttonEs", "Spanish", 50),
               language_row("gWidgetgroupIta", "gPicIta", "RES_LANG_IT", "gRadiobuttonIta", "Italian", 10),
               WIDGET_ORIENTATION=1, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1))
    command = widget("widgetgroup", "gWidgetgroupCommand", 480, 0, 110, 44,
                     item("gOK", 0, 0, 40, 40, "RES_OK32", "", 32),
                     item("gCancel", 50, 0, 40, 40, "RES_CANCEL32", "", 32),
                     WIDGET_ORIENTATION=0, WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=1)
    return descriptor(colours, numbering, languages, command)


def language_window():
    items = [("gItemEN", "English", "RES_LANG_EN", 330), ("gItemES", "Spanish", "RES_LANG_ES", 430),
             ("gItemIT", "Italian", "RES_LANG_IT", 230)]
    return descriptor(widget(
        "panel", "gPanel", 0, 0, 500, 130,
        widget("label", "gLabel", 90, 90, 300, 20, caption="Select your language:", halign=0),
        widget("picturebox", "gPicWorld", 10, 33, 64, 64, ICON_TEXTURE="RES_WORLD_LANGUAGE64"),
        widget("panel", "gPanelItems", 90, 20, 400, 50,
               *[item(wid, x - 220, 9, 90, 32, icon, caption) for wid, caption, icon, x in items],
               WIDGET_SHADOW=3),
        WIDGET_SHADOW=2))


def about_window():
    return descriptor(widget(
        "picturebox", "gPicturebox", 0, 0, 564, 282,
        item("gItem0", 400, 75, 150, 20, "GUI_HELP_ICON", "www.plenvue.org",
             layout=dict(HORIZONTAL=1, HORIZONTAL_OFFSET=-20, VERTICAL=1, VERTICAL_OFFSET=75)),
        item("gItem1", 400, 50, 150, 20, "GUI_HELP_ICON", "www.vyr3d.org",
             layout=dict(HORIZONTAL=1, HORIZONTAL_OFFSET=-20, VERTICAL=1, VERTICAL_OFFSET=50)),
        widget("label", "gLabelVersion", 300, 150, 250, 20, caption="Build", halign=2,
               layout=dict(HORIZONTAL=1, HORIZONTAL_OFFSET=-20)),
        widget("label", "gLabelCopyright", 130, 110, 420, 20, caption="(c) the Plenvue developers", halign=0,
               font="ID_FONT_ABOUT_BOLD", font_name="Arial", font_size=8, bold=True),
        widget("picturebox", "gPic", 50, 116, 64, 64, ICON_TEXTURE="RES_APP_LOGO"),
        widget("label", "gLabelName", 130, 230, 420, 30, caption="Plenvue", halign=0, font="ID_FONT_ABOUT_NAME",
               font_name="Arial", font_size=16, bold=True, layout=dict(VERTICAL=0, VERTICAL_OFFSET=-20)),
        widget("picturebox", "gPicVyr", 0, 32, 564, 64, ICON_TEXTURE="RES_VYR_LOGO",
               layout=dict(VERTICAL=1, VERTICAL_OFFSET=32)),
        ICON_TEXTURE="RES_IMG_BK"))


DESCRIPTORS = {
    "wizardContainer.aui": wizard_container, "winPreview.aui": preview_toolbar, "gInfo.aui": info_panel,
    "gToolboxWorkflow.aui": toolbox_workflow, "gToolboxTeeth.aui": toolbox_teeth, "gToolboxHelp.aui": toolbox_help,
    "formLoadModels.aui": form_load_models, "winSettings.aui": settings_window,
    "winLanguage.aui": language_window, "winAbout.aui": about_window,
}

if __name__ == "__main__":
    write_descriptors(DESCRIPTORS)
