// The numbering shared by every widget class of the GUI toolkit: widget
// classes as descriptors store them, colour classes of the colour table,
// the built-in icons and the skins.
#pragma once

namespace VYR::GUI {

enum WIDGET_CLASS : int {
    WC_BUTTON = 0,
    WC_CHECKBOX = 1,
    WC_LABEL = 2,
    WC_MENU = 3,
    WC_PANEL = 4,
    WC_PICTUREBOX = 5,
    WC_PROGRESSBAR = 6,
    WC_RADIOBUTTON = 7,
    WC_SCROLLBAR = 8,
    WC_SEPARATOR = 9,
    WC_SLIDER = 10,
    WC_TEXTEDIT = 11,
    WC_COMBOBOX = 12,
    WC_TOOLBOX = 13,
    WC_WIDGET = 14,
    WC_WIDGETGROUP = 15,
    WC_WINDOW = 16,
    WC_CANVAS = 17,
    WC_RICHTEXTBOX = 18,
    WC_VIDEOBOX = 19,
    WC_TREEVIEW = 20,
    WC_BUTTONGROUP = 21,
    WC_ITEM = 22,
    WC_TAB = 23,
    WC_COUNT = 24,
};

// Row of the controller's colour table; the four columns are the states
// normal, highlighted, disabled and down.
enum WIDGET_CLASS_COLOR : int {
    WCC_BUTTON = 0,
    WCC_CHECK_RADIO = 1,
    WCC_BUTTON_ARROW = 2,
    WCC_INPUT_AREA = 3,
    WCC_MENU = 4,
    WCC_BAR = 5,
    WCC_PANEL = 6,
    WCC_CURSOR_SLIDER = 7,
    WCC_BUTTON_RESTORE = 8,
    WCC_BUTTON_CLOSE = 9,
    WCC_ARROW = 10,
    WCC_WINDOW_CLIENT_AREA = 11,
    WCC_WINDOW_BORDER = 12,
    WCC_TEXT = 13,
    WCC_ITEM = 14,
    WCC_SEPARATOR = 15,
    WCC_ICON = 16,
    WCC_TOOLTIP = 17,
    WCC_CUSTOM_WIDGET = 18,
    WCC_COUNT = 19,
};

enum WIDGET_COLOR_STATE : int {
    WCS_NORMAL = 0,
    WCS_HIGHLIGHTED = 1,
    WCS_DISABLED = 2,
    WCS_DOWN = 3,
    WCS_COUNT = 4,
};

enum WIDGET_SHADOW : int {};
enum WIDGET_ORIENTATION : int { WO_HORIZONTAL = 0, WO_VERTICAL = 1 };
enum WIDGET_VALUE_TYPE : int {};

enum GUI_ICON : int {
    GUI_AXIS_ICON = 0,
    GUI_BUNNY_ICON,
    GUI_COPY_ICON,
    GUI_CUT_ICON,
    GUI_PASTE_ICON,
    GUI_EXIT_ICON,
    GUI_FILE_NEW_ICON,
    GUI_FILE_OPEN_ICON,
    GUI_FILE_SAVE_ICON,
    GUI_FILE_SAVE_AS_ICON,
    GUI_FULLSCREEN_ICON,
    GUI_HELP_ICON,
    GUI_LIST_ADD_ICON,
    GUI_LIST_REMOVE_ICON,
    GUI_MOUSE_ICON,
    GUI_PRINT_ICON,
    GUI_REDO_ICON,
    GUI_UNDO_ICON,
    GUI_REFRESH_ICON,
    GUI_SEARCH_ICON,
    GUI_TOOLS_ICON,
    GUI_TRACKBALL_ICON,
    GUI_ARROW_LEFT_ICON,
    GUI_ARROW_RIGHT_ICON,
    GUI_ARROW_UP_ICON,
    GUI_ARROW_DOWN_ICON,
    GUI_NULL_ICON,
    GUI_ICON_COUNT,
};

// Descriptor names of the colour classes, "BUTTON" .. "CUSTOM_WIDGET".
const char* colorClassName(int colorClass);

} // namespace VYR::GUI
