/*
 * Builds one window holding a widget of each listed class, then reads each widget's picture back
 * from the screen. The scene comes from an XML descriptor that is loaded as if it were a resource,
 * and code adds what the descriptor cannot hold, such as a short video clip written on the spot.
 * captureGallery runs the whole sequence: set up the display, load, complete the scene, advance a
 * paused clock by fixed steps, draw, then walk the entry table. For each entry the widget's
 * rectangle, joined with its drop-down list if it has one, goes through grab, which turns GUI
 * coordinates into screen coordinates. Drawing has to finish before each grab, because the
 * pictures hold what is on the screen and not what the widgets' state says.
 */
#include "tests/engine/gui/gallery/galleryScene.h"

#include "engine/gui/canvas.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/buttongroup.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/fullscreentitlebar.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/richtextbox.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/videobox.h"
#include "engine/mesh/aviWriter.h"
#include "engine/system/updateContext.h"
#include "tests/engine/gui/guiDisplaySupport.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace gui_gallery {

namespace {

namespace pw = plat::window;
namespace pt = plat::testing;
using namespace VYR::GUI;

// The descriptor's positions are worked out for this size: 5 columns x 200 = 1000, and 5 rows x
// 112 + 40 for the strip = 600. Row 0 therefore starts at 600 - 40 - 112 = 448, and its widgets
// sit 8 pixels above that, at 456. Changing either number means moving the widgets too.
constexpr int clientWidth = 1000, clientHeight = 600;
using gui_display::screenLeft;
using gui_display::screenTop;

// One widget of each class, class k in cell (k % 5, k / 5) of a grid of
// 200 x 112 cells below a 40-pixel strip left to the title bar; GUI
// coordinates, origin at the lower left.
const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
    <WIDGET WIDGET_CLASS="0" WIDGET_ID="button">
        <WIDGET_POSITION X="10" Y="456" Z="0" />
        <WIDGET_SIZE X="120" Y="26" Z="1" />
        <FONT_ISTANCE CAPTION="Button" RESOURCE_ID="ID_FONT1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="1" WIDGET_ID="checkbox" WIDGET_CHECKED="1">
        <WIDGET_POSITION X="210" Y="456" Z="0" />
        <WIDGET_SIZE X="120" Y="20" Z="1" />
        <FONT_ISTANCE CAPTION="Check box" RESOURCE_ID="ID_FONT1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="2" WIDGET_ID="label">
        <WIDGET_POSITION X="410" Y="456" Z="0" />
        <WIDGET_SIZE X="120" Y="20" Z="1" />
        <FONT_ISTANCE CAPTION="Label" RESOURCE_ID="ID_FONT1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="3" WIDGET_ID="menu">
        <WIDGET_POSITION X="610" Y="456" Z="0" />
        <WIDGET_SIZE X="120" Y="60" Z="1" />
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="menu_open">
            <FONT_ISTANCE CAPTION="Open" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="menu_save">
            <FONT_ISTANCE CAPTION="Save" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="menu_quit">
            <FONT_ISTANCE CAPTION="Quit" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
    </WIDGET>
    <WIDGET WIDGET_CLASS="4" WIDGET_ID="panel">
        <WIDGET_POSITION X="810" Y="456" Z="0" />
        <WIDGET_SIZE X="160" Y="60" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="5" WIDGET_ID="picturebox" ICON_TEXTURE="GUI_BUNNY_ICON">
        <WIDGET_POSITION X="10" Y="344" Z="0" />
        <WIDGET_SIZE X="32" Y="32" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="6" WIDGET_ID="progressbar" WIDGET_VALUE="40" WIDGET_VALUE_MIN="0" WIDGET_VALUE_MAX="100">
        <WIDGET_POSITION X="210" Y="344" Z="0" />
        <WIDGET_SIZE X="160" Y="20" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="7" WIDGET_ID="radiobutton" WIDGET_CHECKED="1">
        <WIDGET_POSITION X="410" Y="344" Z="0" />
        <WIDGET_SIZE X="120" Y="20" Z="1" />
        <FONT_ISTANCE CAPTION="Radio button" RESOURCE_ID="ID_FONT1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="8" WIDGET_ID="scrollbar" WIDGET_VALUE="30" WIDGET_VALUE_MIN="0" WIDGET_VALUE_MAX="100">
        <WIDGET_POSITION X="610" Y="344" Z="0" />
        <WIDGET_SIZE X="160" Y="16" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="9" WIDGET_ID="separator">
        <WIDGET_POSITION X="810" Y="344" Z="0" />
        <WIDGET_SIZE X="160" Y="16" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="10" WIDGET_ID="slider" WIDGET_VALUE="75" WIDGET_VALUE_MIN="0" WIDGET_VALUE_MAX="100">
        <WIDGET_POSITION X="10" Y="232" Z="0" />
        <WIDGET_SIZE X="160" Y="16" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="11" WIDGET_ID="textedit">
        <WIDGET_POSITION X="210" Y="232" Z="0" />
        <WIDGET_SIZE X="160" Y="22" Z="1" />
        <FONT_ISTANCE CAPTION="Text edit" RESOURCE_ID="ID_FONT1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="12" WIDGET_ID="combobox" ITEM_SELECT="1">
        <WIDGET_POSITION X="410" Y="300" Z="0" />
        <WIDGET_SIZE X="140" Y="20" Z="1" />
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="combo_red">
            <FONT_ISTANCE CAPTION="Red" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="combo_green">
            <FONT_ISTANCE CAPTION="Green" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="combo_blue">
            <FONT_ISTANCE CAPTION="Blue" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
    </WIDGET>
    <WIDGET WIDGET_CLASS="13" WIDGET_ID="toolbox">
        <WIDGET_POSITION X="610" Y="232" Z="0" />
        <WIDGET_SIZE X="150" Y="100" Z="1" />
        <FONT_ISTANCE CAPTION="Toolbox" RESOURCE_ID="ID_FONT1" />
        <WIDGET WIDGET_CLASS="0" WIDGET_ID="toolbox_move">
            <WIDGET_SIZE X="100" Y="22" Z="1" />
            <FONT_ISTANCE CAPTION="Move" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="0" WIDGET_ID="toolbox_turn">
            <WIDGET_SIZE X="100" Y="22" Z="1" />
            <FONT_ISTANCE CAPTION="Turn" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
    </WIDGET>
    <WIDGET WIDGET_CLASS="14" WIDGET_ID="widget">
        <WIDGET_POSITION X="810" Y="232" Z="0" />
        <WIDGET_SIZE X="60" Y="40" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="15" WIDGET_ID="widgetgroup" WIDGET_ORIENTATION="1">
        <WIDGET_POSITION X="10" Y="120" Z="0" />
        <WIDGET_SIZE X="160" Y="70" Z="1" />
        <WIDGET WIDGET_CLASS="0" WIDGET_ID="group_first">
            <WIDGET_SIZE X="100" Y="22" Z="1" />
            <FONT_ISTANCE CAPTION="First" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="0" WIDGET_ID="group_second">
            <WIDGET_SIZE X="100" Y="22" Z="1" />
            <FONT_ISTANCE CAPTION="Second" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="0" WIDGET_ID="group_third">
            <WIDGET_SIZE X="100" Y="22" Z="1" />
            <FONT_ISTANCE CAPTION="Third" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="0" WIDGET_ID="group_fourth">
            <WIDGET_SIZE X="100" Y="22" Z="1" />
            <FONT_ISTANCE CAPTION="Fourth" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
    </WIDGET>
    <WIDGET WIDGET_CLASS="16" WIDGET_ID="window">
        <WIDGET_POSITION X="210" Y="120" Z="0" />
        <WIDGET_SIZE X="180" Y="100" Z="1" />
        <FONT_ISTANCE CAPTION="Window" RESOURCE_ID="ID_FONT1" />
        <WIDGET WIDGET_CLASS="4" WIDGET_ID="window_panel">
            <WIDGET_POSITION X="8" Y="8" Z="0" />
            <WIDGET_SIZE X="60" Y="30" Z="1" />
        </WIDGET>
    </WIDGET>
    <WIDGET WIDGET_CLASS="17" WIDGET_ID="canvas">
        <WIDGET_POSITION X="410" Y="120" Z="0" />
        <WIDGET_SIZE X="160" Y="60" Z="1" />
        <WIDGET WIDGET_CLASS="4" WIDGET_ID="canvas_panel">
            <WIDGET_POSITION X="10" Y="10" Z="0" />
            <WIDGET_SIZE X="80" Y="30" Z="1" />
        </WIDGET>
    </WIDGET>
    <WIDGET WIDGET_CLASS="18" WIDGET_ID="richtextbox">
        <WIDGET_POSITION X="610" Y="120" Z="0" />
        <WIDGET_SIZE X="180" Y="60" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="19" WIDGET_ID="videobox">
        <WIDGET_POSITION X="810" Y="120" Z="0" />
        <WIDGET_SIZE X="128" Y="64" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="20" WIDGET_ID="treeview">
        <WIDGET_POSITION X="10" Y="8" Z="0" />
        <WIDGET_SIZE X="180" Y="70" Z="1" />
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="tree_root" WFLAGS_TREEVIEWITEM_OPEN="1">
            <FONT_ISTANCE CAPTION="Root" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="tree_child" TREE_PARENT="tree_root">
            <FONT_ISTANCE CAPTION="Child" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="tree_sibling">
            <FONT_ISTANCE CAPTION="Sibling" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
    </WIDGET>
    <WIDGET WIDGET_CLASS="21" WIDGET_ID="buttongroup" ITEM_SELECT="0" BUTTON_STYLE="4">
        <WIDGET_POSITION X="210" Y="80" Z="0" />
        <WIDGET_SIZE X="120" Y="24" Z="1" />
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="group_zoom">
            <FONT_ISTANCE CAPTION="Zoom" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="group_pan">
            <FONT_ISTANCE CAPTION="Pan" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="group_rotate">
            <FONT_ISTANCE CAPTION="Rotate" RESOURCE_ID="ID_FONT1" />
        </WIDGET>
    </WIDGET>
    <WIDGET WIDGET_CLASS="22" WIDGET_ID="item">
        <WIDGET_POSITION X="410" Y="8" Z="0" />
        <WIDGET_SIZE X="120" Y="20" Z="1" />
        <FONT_ISTANCE CAPTION="Item" RESOURCE_ID="ID_FONT1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="23" WIDGET_ID="tab">
        <WIDGET_POSITION X="610" Y="8" Z="0" />
        <WIDGET_SIZE X="180" Y="70" Z="1" />
        <FONT_ISTANCE CAPTION="" RESOURCE_ID="ID_FONT1" />
    </WIDGET>
</VYR_GUI_PROJECT>
)";

// Ties a class number to the widget that stands for it in the descriptor.
struct entry {
    // Becomes the two-digit start of the picture's name.
    int widgetClass;
    // Must equal a WIDGET_ID in the descriptor: the widget is looked up by it, and one that is not
    // found ends the capture. It is also the second half of the picture's name.
    const char* id;
};
// The order here is the order of the pictures. A new class needs both a descriptor widget and a
// row here; child widgets such as menu_open have no row and show up only inside their parent's
// picture.
const entry entries[] = {
    {WC_BUTTON, "button"},
    {WC_CHECKBOX, "checkbox"},
    {WC_LABEL, "label"},
    {WC_MENU, "menu"},
    {WC_PANEL, "panel"},
    {WC_PICTUREBOX, "picturebox"},
    {WC_PROGRESSBAR, "progressbar"},
    {WC_RADIOBUTTON, "radiobutton"},
    {WC_SCROLLBAR, "scrollbar"},
    {WC_SEPARATOR, "separator"},
    {WC_SLIDER, "slider"},
    {WC_TEXTEDIT, "textedit"},
    {WC_COMBOBOX, "combobox"},
    {WC_TOOLBOX, "toolbox"},
    {WC_WIDGET, "widget"},
    {WC_WIDGETGROUP, "widgetgroup"},
    {WC_WINDOW, "window"},
    {WC_CANVAS, "canvas"},
    {WC_RICHTEXTBOX, "richtextbox"},
    {WC_VIDEOBOX, "videobox"},
    {WC_TREEVIEW, "treeview"},
    {WC_BUTTONGROUP, "buttongroup"},
    {WC_ITEM, "item"},
    {WC_TAB, "tab"},
};

// 10 frames of 64 x 32 at 40 ms: a red ramp across, a green ramp up, blue
// growing with the frame.
bool writeClip(const std::string& path)
{
    // The video box is opened with the same 64 x 32, so the two places change together. The ramps
    // also rely on this size to stay within a byte: the largest values are 25 x 9 = 225, 8 x 31 =
    // 248 and 4 x 63 = 252.
    constexpr int w = 64, h = 32;
    VYR::IO::Avi out;
    if (!out.open(path, w, h, 40))
        return false;
    // Rounds the bytes of a row up to a multiple of 4. A width of 64 gives 192, which already is
    // one; a width of 63 would give 189 and be padded to 192.
    const int row = (w * 3 + 3) & ~3;
    // Zero-filled, so that padding bytes, if a width needs them, have a fixed value.
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(row) * h, 0);
    for (int k = 0; k < 10; ++k) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Steps by the padded row length and not by w * 3, or the rows would shear at a
                // width that needs padding. Row 0 is the bottom of the picture, which is why green
                // grows upwards.
                std::uint8_t* p = frame.data() + y * row + x * 3;
                // The bytes of a pixel run blue, green, red.
                p[0] = static_cast<std::uint8_t>(25 * k);
                p[1] = static_cast<std::uint8_t>(8 * y);
                p[2] = static_cast<std::uint8_t>(4 * x);
            }
        if (!out.writeFrame(frame.data()))
            return false;
    }
    // A failure while closing counts like a failed frame, so true means that every step of writing
    // succeeded.
    return out.close();
}

// A rectangle in GUI pixels, origin at the lower left.
struct box {
    // x1 and y1 are the far edges, not a size: the width is x1 - x0.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Uses the absolute position, so a widget nested in another gets a rectangle in the same
// coordinates as one on the desktop. The widget must not be null.
box boxOf(widget* w)
{
    const auto at = w->getAbsolutePos();
    return {at.x, at.y, at.x + w->getSizeMember().x, at.y + w->getSizeMember().y};
}

// The smallest rectangle around both, including any gap between them. For example, (410,
// 300)-(550, 320) and (410, 240)-(550, 300) give (410, 240)-(550, 320).
box unite(const box& a, const box& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// What the screen shows of a rectangle, cut to the client area.
bool grab(const box& b, pt::Capture& picture)
{
    // The lower left corner is cut first and the size is then taken from the cut corner, so a box
    // from -5 to 20 becomes 20 pixels wide from 0, not 25.
    const int x = std::max(0, static_cast<int>(std::lround(b.x0)));
    const int y = std::max(0, static_cast<int>(std::lround(b.y0)));
    const int width = std::min(clientWidth, static_cast<int>(std::lround(b.x1))) - x;
    const int height = std::min(clientHeight, static_cast<int>(std::lround(b.y1))) - y;
    // A box wholly outside the client area ends here: from 1010 to 1100 the width is 1000 - 1010 =
    // -10.
    if (width <= 0 || height <= 0)
        return false;
    // GUI rows count up from the bottom and screen rows down from the top, so the capture starts
    // at the box's upper edge, y + height. The button at 456, 26 high, starts 600 - 482 = 118 rows
    // below the top of the client area.
    return pt::captureScreen(screenLeft + x, screenTop + clientHeight - (y + height), width, height, picture);
}

// Opens the drop-down list of a combo box or button group as a click on its
// arrow does; the list, or null for other widgets.
widget* openList(widget* w)
{
    namespace IN = VYR::SYSTEM::INPUT;
    // The handler is called directly with a made-up event, so neither the event queue nor the
    // place of the pointer matters.
    if (auto* c = dynamic_cast<combobox*>(w)) {
        IN::inputEvent click(IN::MOUSE_LEFT_CLICK, c, c->getDropButton());
        c->onMouseLeftButtonClick(&click);
        // Returned whether or not the click opened it; the caller checks that it is visible after
        // drawing.
        return c->getDropList();
    }
    if (auto* g = dynamic_cast<buttongroup*>(w)) {
        IN::inputEvent click(IN::MOUSE_LEFT_CLICK, g->getArrowButton(), g->getArrowButton());
        g->onArrowMouseLeftButtonClick(&click);
        return g->getDropGroup();
    }
    // Null means that the widget has no list, which the caller treats as normal and not as a
    // failure.
    return nullptr;
}

// 5 gives "05" and 12 gives "12", so names sorted as text stay in class order. This holds for 0 to
// 99.
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

} // namespace

// Returns false with the reason in why at the first step that fails, and leaves why alone on
// success. The overview picture is optional: null skips it.
bool captureGallery(std::vector<shot>& shots, std::string& why, pt::Capture* overview)
{
    // The pictures are read from the screen, so the capture needs a real display and gives up if
    // video cannot start on one.
    pw::useHeadlessVideo(false);
    if (!pw::startVideo()) {
        why = "no display";
        return false;
    }
    plat::gl::setMaxSamples(0);
    pt::pinTestFonts();
    // The pointer away from the window: nothing is hovered.
    pt::runProgram({"xdotool", "mousemove", "--sync", "1270", "1015"});
    // Comes before the window is created, since the controller that the window hands out is
    // expected to be a guiController below.
    guiController::install();
    const std::string text = descriptor;
    // The name and type must match those passed to openFromResource. The overlay is given a
    // pointer into text, which is declared first and so destroyed after it.
    plat::res::overlay compiledIn{"GUI_GALLERY", "AUI", text.data(), static_cast<std::uint32_t>(text.size())};

    VYR::SYSTEM::application app;
    auto window = std::make_unique<gui_display::displayWindow>(clientWidth, clientHeight);
    window->setCaption("widget gallery");
    // A stopped clock: only the steps below move time, so every run draws
    // the same frame of the video, the same fades and the same caret.
    VYR::SYSTEM::updateContext* clock = window->getUpdateContext();
    clock->pause = true;
    auto* gui = dynamic_cast<guiController*>(window->getGuiController());
    if (!gui) {
        why = "no GUI controller";
        return false;
    }
    // The application gets a plain pointer; the unique_ptr still owns the window.
    app.addWin(window.get());
    // Runs passes until the window has drawn that many more frames, counted from the call: at
    // frame 5, pump(2) waits for frame 7. A refresh is requested at every check, so the wait does
    // not depend on something else causing a redraw. False means the frames did not come.
    auto pump = [&](int frames) {
        const int until = window->frames + frames;
        return pt::runPassesUntil(app, [&] {
            window->refresh();
            return window->frames >= until;
        });
    };
    // One frame must be drawn before the descriptor is loaded; if it is not, the load is not tried
    // and the same reason is reported.
    if (!pump(1) || !gui->openFromResource("GUI_GALLERY", "AUI", nullptr, "", true)) {
        why = "the gallery descriptor did not load";
        return false;
    }

    // What a descriptor does not hold: the open menu, the canvas's
    // rectangle, rich text, tab heads, the clip and the title bar.
    if (auto* m = dynamic_cast<menu*>(gui->getWidget("menu")))
        m->show(610, 456);
    // The target rectangle is copied from the widget's own position and size, so it follows the
    // descriptor if the canvas is moved there. A canvas that is not found is passed over here and
    // reported by the loop over the entries.
    if (canvas* c = gui->getCanvas("canvas")) {
        const auto at = c->getPositionMember();
        const auto size = c->getSizeMember();
        c->targetX = static_cast<int>(at.x);
        c->targetY = static_cast<int>(at.y);
        c->targetWidth = static_cast<int>(size.x);
        c->targetHeight = static_cast<int>(size.y);
    }
    if (auto* rich = gui->getRichtextbox("richtextbox")) {
        rich->append("Rich text ", VYR::CORE::color(6, 6, 6, 255), "ID_FONT1");
        rich->append("in two colours", VYR::CORE::color(200, 30, 30, 255), "ID_FONT1");
    }
    if (auto* t = gui->getTab("tab")) {
        t->addTab("First", "GUI_NULL_ICON", "", 16);
        t->addTab("Second", "GUI_NULL_ICON", "", 16);
    }
    // getenv returns null for an unset variable, and a std::string must not be built from null,
    // hence the fallback to /tmp.
    const std::string clip = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/gallery.avi";
    videobox* video = gui->getVideobox("videobox");
    // The order matters: the clip must be complete on disk before the video box opens it, and open
    // before it plays. Any failure ends the capture, as the box would otherwise be pictured
    // without its clip.
    if (!video || !writeClip(clip) || !video->openFromFile(clip, "GALLERY_VIDEO", 64, 32) || !video->play()) {
        why = "the video box cannot play its clip";
        return false;
    }
    // A missing title bar is no error: it is not switched on, and its picture is left out at the
    // end.
    auto* titleBar = dynamic_cast<fullscreentitlebar*>(gui->getWidget("GUICONTROLLER_WIDGET_FULLSCREENTITLEBAR"));
    if (titleBar)
        titleBar->on();
    // 80 ms: the video at its third frame.
    for (unsigned step : {0u, 40u, 40u}) {
        // With the clock paused, the elapsed time is set by hand for each update. The steps add up
        // to 0 + 40 + 40 = 80 ms, which at 40 ms a frame is frame index 2, the one written with
        // blue 25 x 2 = 50.
        clock->updateElapsedTime = step;
        gui->update();
    }
    // Puts the finished scene on the screen before the first picture is read. These frames draw
    // without moving the scene's time on.
    if (!pump(3)) {
        why = "the window stopped drawing";
        return false;
    }

    // Cleared only now, so a failure during set-up leaves the caller's list as it was, while a
    // later one leaves the pictures taken so far.
    shots.clear();
    for (const entry& e : entries) {
        shot s;
        s.widgetClass = e.widgetClass;
        // Class 12 with the id "combobox" gives "12_combobox".
        s.name = twoDigits(e.widgetClass) + "_" + e.id;
        widget* w = gui->getWidget(e.id);
        if (!w) {
            why = std::string("no widget ") + e.id;
            return false;
        }
        // One pop-up per window: each list opens (closing the one before)
        // just before its picture, which takes the list in.
        box b = boxOf(w);
        if (widget* list = openList(w)) {
            // The list needs drawn frames before it can be read from the screen. Visibility is
            // checked after them, so a click that opened nothing is reported instead of giving a
            // picture without the list.
            if (!pump(2) || !list->visible.cV()) {
                why = std::string("the list of ") + e.id + " did not open";
                return false;
            }
            b = unite(b, boxOf(list));
        }
        // The rectangle is read as it appears, so anything drawn over the widget is in its picture
        // too.
        if (!grab(b, s.picture)) {
            why = std::string("no picture of ") + e.id;
            return false;
        }
        shots.push_back(std::move(s));
    }
    if (titleBar) {
        // The title bar has no row in the table, so its name carries no number and its widgetClass
        // is not set here.
        shot s;
        s.name = "titlebar";
        if (!grab(boxOf(titleBar), s.picture)) {
            why = "no picture of the title bar";
            return false;
        }
        shots.push_back(std::move(s));
    }
    // Taken last, and nothing here closes the list opened last, so the whole-window picture can
    // still show it.
    if (overview && !pt::captureScreen(screenLeft, screenTop, clientWidth, clientHeight, *overview)) {
        why = "no picture of the window";
        return false;
    }
    window->closeWindow();
    // One more pass lets the application deal with the close while the window object still exists.
    app.runPass();
    return true;
}

} // namespace gui_gallery
