#!/usr/bin/env python3
"""Writes the GUI descriptors of the patient database window
(resources/databaseForms/*.aui) from the layout tables below, so the forms
can be changed here and written again:

  python3 scripts/writeDatabaseDescriptors.py resources

Positions are pixels from the parent's bottom-left corner (the descriptors'
y axis points up); the helpers take rows from the top and convert. Row
panels are 41 pixels high in the views and add forms, 44 in the title rows
and the selection form.
"""
import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

BUTTON, LABEL, PANEL, PICTURE, TEXTEDIT, COMBOBOX, TOOLBOX, GROUP, TREEVIEW, ITEM = 0, 2, 4, 5, 11, 12, 13, 15, 20, 22

FORM_WIDTH = 760


class W:
    def __init__(self, cls, wid, x=0, y=0, w=100, h=20, caption="", children=(), align=(0, 1), **attrs):
        self.cls, self.id, self.x, self.y, self.w, self.h = cls, wid, x, y, w, h
        self.caption, self.children, self.align, self.attrs = caption, list(children), align, attrs

    def xml(self, parent_h, depth):
        pad = "    " * depth
        attrs = {"WIDGET_CLASS": self.cls, "WIDGET_ID": self.id, "WIDGET_ENABLED": 1, "WIDGET_VISIBLE": 1,
                 "WIDGET_CHECKED": 0, "WIDGET_USE_SCHEMA_COLOR": 1}
        attrs.update(self.attrs)
        head = " ".join(f"{k}={quoteattr(str(v))}" for k, v in attrs.items())
        # x, y: the top-left corner inside the parent; stored from the bottom.
        bottom = parent_h - self.y - self.h
        out = [f"{pad}<WIDGET {head}>",
               f'{pad}    <WIDGET_POSITION X="{self.x:.6f}" Y="{bottom:.6f}" Z="0.000000" />',
               f'{pad}    <WIDGET_SIZE X="{self.w:.6f}" Y="{self.h:.6f}" Z="1.000000" />',
               f'{pad}    <FONT_ISTANCE APPEND="..." CAPTION={quoteattr(self.caption)} CUT_TYPE="1" '
               f'FONT_BOLD="0" FONT_ITALIC="0" FONT_NAME="Arial" FONT_SIZE="8" '
               f'HORIZONTAL_ALIGNMENT="{self.align[0]}" RESOURCE_ID="ID_FONT1" VERTICAL_ALIGNMENT="{self.align[1]}">',
               f'{pad}        <COLOR Alpha="255" Blue="6" Green="6" Red="6" />',
               f"{pad}    </FONT_ISTANCE>"]
        for c in self.children:
            out += c.xml(self.h, depth + 1)
        out.append(f"{pad}</WIDGET>")
        return out


def document(widgets, height=768):
    lines = ["<!-- VYR3D -->", "<!-- VYR - gui descriptor -->", '<?xml version="1.0" ?>', "<VYR_GUI_PROJECT>",
             "    <COLOR_CLASS />"]
    for w in widgets:
        lines += w.xml(height, 1)
    lines.append("</VYR_GUI_PROJECT>")
    return "\n".join(lines) + "\n"


def label(wid, x, caption, w=None, row_h=41):
    return W(LABEL, wid, x, (row_h - 16) // 2, w or max(40, 7 * len(caption)), 16, caption)


def edit(wid, x, w, row_h=41):
    return W(TEXTEDIT, wid, x, (row_h - 20) // 2, w, 20, "", align=(0, 1))


def combo(wid, x, w, row_h=41, entries=()):
    return W(COMBOBOX, wid, x, (row_h - 20) // 2, w, 20, "", children=entries, ITEM_SELECT=0 if entries else -1)


def row(wid, children, h=41, w=FORM_WIDTH, y=0):
    return W(PANEL, wid, 0, y, w, h, "", children)


def sex_combo(prefix, x, row_h=41):
    return combo(prefix + "SexCombo", x, 105, row_h, [
        W(ITEM, prefix + "ItemMale", 0, 0, 100, 18, "Male", ICON_SIZE=16),
        W(ITEM, prefix + "ItemFemale", 0, 0, 100, 18, "Female", ICON_SIZE=16)])


def date_group(prefix, x, row_h=41):
    """Label, then day, month and year, each a label and a 36-wide field. The
    label holds "Fecha de nacimiento"; the others size to their words."""
    parts = [W(LABEL, prefix + "LabelDateBirth", 0, 12, 104, 16, "Date of birth")]
    for name, cap in (("Day", "GIORNOO"), ("Month", "MESEEE"), ("Year", "ANNOOO")):
        parts.append(W(LABEL, prefix + "Label" + name, 0, 12, 56, 16, cap))
        parts.append(W(TEXTEDIT, prefix + "Textedit" + name, 0, 10, 36, 20, ""))
    return W(GROUP, prefix + "WgDate", x, 0, 420, row_h, "", parts, WIDGET_ORIENTATION=0, WIDGET_SPACE=4)


def address_rows(prefix, names, country_x=520):
    """Address; city, zip and country; telephone, fax and mail; note."""
    p_addr, p_city, p_tel, p_note = names
    return [
        row(p_addr, [label(prefix + "LabelAddress", 50, "Address", 90), edit(prefix + "Address", 150, 590)]),
        row(p_city, [label(prefix + "LabelCity", 50, "City", 90), edit(prefix + "City", 150, 180),
                     label(prefix + "LabelZip", 340, "ZIP/Postal", 70), edit(prefix + "Zip", 415, 90),
                     label(prefix + "LabelCountry", country_x, "Country", 60),
                     combo(prefix + "ComboboxCountry", country_x + 60, 160)]),
        row(p_tel, [label(prefix + "LabelTel", 50, "Tel.", 90), edit(prefix + "Tel", 150, 150),
                    label(prefix + "LabelFax", 310, "Fax", 40), edit(prefix + "Fax", 355, 150),
                    label(prefix + "LabelMail", 515, "Mail", 40), edit(prefix + "Mail", 560, 180)]),
        row(p_note, [label(prefix + "LabelNote", 50, "Note", 90), edit(prefix + "Note", 150, 590)]),
    ]


def toolbox(wid, caption, rows):
    return W(TOOLBOX, wid, 0, 0, FORM_WIDTH, 24 + 41 * len(rows), caption, rows, WIDGET_ORIENTATION=1,
             WIDGET_SPACE=0, AUTO_RESIZE_WIDGET=0, ENABLED_SCROLLBAR=0, FIXED=1, BUTTON_CLOSE=0, BUTTON_MINIMIZED=1)


def view_surgery():
    p = "gDBViewS"
    rows = [row(p + "PanelName", [W(PICTURE, p + "Picture", 8, 4, 32, 32),
                                  label(p + "LabelName", 50, "Name", 90), edit(p + "Name", 150, 590)])]
    rows += address_rows(p, (p + "Panel2", p + "Panel4", p + "Panel5", p + "Panel6"))
    return [toolbox(p + "Toolbox", "Surgery", rows)]


def view_person(letter, caption, chart):
    p = "gDBView" + letter
    sex_row = []
    x = 50
    if chart:
        sex_row += [label(p + "LabelChartNumber", 50, "Chart number", 90), edit(p + "ChartNumber", 150, 110)]
        x = 270
    sex_row += [label(p + "LabelSex", x, "Sex", 40), sex_combo(p, x + 42), date_group(p, x + 150)]
    rows = [row(p + "PanelSex", sex_row),
            row(p + "Panel2", [W(PICTURE, p + "Picture", 8, 4, 32, 32),
                               label(p + "LabelFirstName", 50, "Name", 90), edit(p + "FirstName", 150, 240),
                               label(p + "LabelSecondName", 400, "Second Name", 90),
                               edit(p + "SecondName", 500, 240)])]
    rows += address_rows(p, (p + "Panel3", p + "Panel4", p + "Panel5", p + "Panel6"))
    return [toolbox(p + "Toolbox", caption, rows)]


def add_form(letter, title, id_caption, person, chart):
    p = "gDB" + letter
    title_row = row(p + "Panel1", [W(PICTURE, p + "Picture", 8, 6, 32, 32),
                                   label(p + "Label" + {"s": "Surgery", "d": "Doctor", "p": "Patient"}[letter], 50,
                                         title, 300, 44)], h=44)
    id_row = [label(p + "LabelID", 50, id_caption, 90), edit(p + "ID", 150, 90)]
    if person:
        id_row += [label(p + "LabelName", 250, "First name", 70), edit(p + "Name", 320, 160),
                   label(p + "LabelSecondName", 490, "Second Name", 80), edit(p + "SecondName", 575, 165)]
    else:
        id_row += [label(p + "LabelName", 250, "Name", 70), edit(p + "Name", 320, 420)]
    rows = [title_row]
    if person:
        sex_row = []
        x = 50
        if chart:
            sex_row += [label(p + "LabelChartNumber", 50, "Chart number", 90), edit(p + "ChartNumber", 150, 110)]
            x = 270
        sex_row += [label(p + "LabelSex", x, "Sex", 40), sex_combo(p, x + 42), date_group(p, x + 150)]
        rows.append(row(p + "PanelSex", sex_row))
    rows.append(row(p + "Panel2", id_row))
    rows += address_rows(p, (p + "Panel3", p + "Panel4", p + "Panel5", p + "Panel6"))
    height = sum(r.h for r in rows)
    if person:
        # A widget group stacks its rows itself.
        return [W(GROUP, p + "PanelWG", 0, 0, FORM_WIDTH, height + 30, "", rows, WIDGET_ORIENTATION=1, WIDGET_SPACE=0,
                  AUTO_RESIZE_WIDGET=0, ENABLED_SCROLLBAR=0)]
    top = 0
    for r in rows:
        r.y = top
        top += r.h
    return [W(PANEL, p + "Panel", 0, 0, FORM_WIDTH, height, "", rows)]


def form_db():
    item = lambda wid, cap, x, w=120: W(ITEM, wid, x, 12, w, 24, cap, ICON_SIZE=24)
    mode = lambda wid, cap: W(BUTTON, wid, 0, 0, 236, 40, cap, align=(0, 1), BUTTON_CHECKABLE=1, BUTTON_FLAT=0,
                              ICON_TEXTURE_SQUARE_SIZE=32, BUTTON_STYLE=4)
    select_box = W(TOOLBOX, "gDBTbSelectData", 0, 0, 246, 80, "View", [mode("gDBSelect", "Select patient")],
                   WIDGET_ORIENTATION=1, WIDGET_SPACE=4, FIXED=1, BUTTON_CLOSE=0, BUTTON_MINIMIZED=0)
    manage_box = W(TOOLBOX, "gDBTbManagementData", 0, 0, 246, 180, "Add",
                   [mode("gDBAddSurgery", "Add a new surgery"), mode("gDBAddDoctor", "Add a new doctor"),
                    mode("gDBAddPatient", "Add a new patient")],
                   WIDGET_ORIENTATION=1, WIDGET_SPACE=4, FIXED=1, BUTTON_CLOSE=0, BUTTON_MINIMIZED=0)
    command = W(GROUP, "gDBWGCommand", 0, 0, 256, 710, "", [select_box, manage_box], WIDGET_ORIENTATION=1,
                WIDGET_SPACE=5, AUTO_RESIZE_WIDGET=0, ENABLED_SCROLLBAR=0)
    main = W(GROUP, "gDBWGMain", 261, 0, 763, 710, "", [], WIDGET_ORIENTATION=1, WIDGET_SPACE=10,
             AUTO_RESIZE_WIDGET=0, ENABLED_SCROLLBAR=1)
    buttons = W(PANEL, "gDBPanelButton", 261, 662, 763, 48, "",
                [item("gDBInsert", "Insert Patient", 10, 150), item("gDBClear", "Clear", 170)])
    nexts = W(PANEL, "gDBPanelNext", 261, 716, 763, 48, "",
              [item("gDBNext", "Avanti", 10), item("gDBCancel", "Cancel", 140)])
    return [W(PANEL, "gDBPanelFormAdd", 0, 0, 1024, 768, "", [command, main, buttons, nexts])]


def form_select():
    # Items size themselves to icon and caption: each has room for its
    # longest caption ("Aggiungi" 71 pixels, "Remove" 68), the label of the
    # other records for "Todos los pacientes".
    def record_row(letter, caption, all_caption, top):
        p = "gDBselect" + letter
        children = [W(PICTURE, p + "Picture", 8, 6, 32, 32), label(p + "Label", 48, caption, 60, 44),
                    combo(p + "Combobox", 110, 170, 44),
                    W(ITEM, p + "Del", 285, 10, 70, 24, "delete", ICON_SIZE=24)]
        if letter != "S":
            q = "gDBSelect" + letter + "panel2"
            children.append(W(PANEL, q, 355, 0, 405, 44, "", [
                label(p + "LabelAll", 4, all_caption, 100, 44), combo(p + "comboboxAll", 106, 146, 44),
                W(ITEM, p + "add", 256, 10, 72, 24, "Add", ICON_SIZE=24),
                W(ITEM, p + "DelAll", 331, 10, 68, 24, "delete", ICON_SIZE=24)]))
            # The delete item of the linked list unlinks.
        return W(PANEL, p + "Panel1", 0, top, FORM_WIDTH, 44, "", children)

    rows = [record_row("S", "Surgery", "", 0), record_row("D", "Doctor", "All Doctors", 44),
            record_row("P", "Patient", "All Patients", 88)]
    return [W(PANEL, "gDBselectMainPanel", 0, 0, FORM_WIDTH, 132, "", rows)]


def form_case():
    caption_row = W(PANEL, "gDBcaseSupportPanel2", 0, 0, FORM_WIDTH, 44, "", [
        W(PICTURE, "gDBcasePic", 8, 6, 32, 32), W(LABEL, "gDBcaseCaption", 48, 14, 400, 16, ""),
        W(ITEM, "gDBcaseSortAscending", 470, 10, 24, 24, "", ICON_TEXTURE="RES_SORT_ASCENDING16", ICON_SIZE=16),
        W(ITEM, "gDBcaseSortDescending", 500, 10, 24, 24, "", ICON_TEXTURE="RES_SORT_DESCENDING16", ICON_SIZE=16),
        W(ITEM, "gDBcaseDel", 540, 6, 32, 32, "", ICON_TEXTURE="RES_CASE_DELETE", ICON_SIZE=32)])
    tree_panel = W(PANEL, "gDBsupportcasePanel", 0, 0, FORM_WIDTH, 270, "", [
        W(TREEVIEW, "gDBtreeviewCaseRef", 5, 5, 200, 260, "", SELECTION_MODE=0)])
    return [W(TOOLBOX, "gDBtoolboxCase", 0, 0, FORM_WIDTH, 24 + 44 + 270 + 40, "Case", [caption_row, tree_panel],
              WIDGET_ORIENTATION=1, WIDGET_SPACE=0, AUTO_RESIZE_WIDGET=0, ENABLED_SCROLLBAR=0, FIXED=1,
              BUTTON_CLOSE=0, BUTTON_MINIMIZED=1)]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else "resources") / "databaseForms"
    root.mkdir(parents=True, exist_ok=True)
    forms = {
        "formDB.aui": form_db(),
        "FormSelect.aui": form_select(),
        "ToolboxViewSurgery.aui": view_surgery(),
        "ToolboxViewDoctor.aui": view_person("D", "Doctor", False),
        "toolboxViewPatient.aui": view_person("P", "Patient", True),
        "formAddSurgery.aui": add_form("s", "Add a new surgery", "Surgery ID", False, False),
        "formAddDoctor.aui": add_form("d", "Add a new doctor", "Doctor ID", True, False),
        "formAddPatient.aui": add_form("p", "Add a new patient", "Patient ID", True, True),
        "formCase.aui": form_case(),
    }
    for name, widgets in forms.items():
        (root / name).write_text(document(widgets), encoding="ascii")


if __name__ == "__main__":
    main()
