// The widget gallery: one compiled-in descriptor holding a widget of every
// class, shown in a 1000 x 600 engine window through the OpenGL renderer
// with the full-screen title bar on and a clip playing in the video box, on
// a stopped update clock so that every run draws the same pixels. Each
// widget is cut out of the screen as one picture. The gallery program
// writes them as PNG files; the gallery test compares them with golden
// images.
#pragma once

#include "tests/support/displayFixture.h"

#include <string>
#include <vector>

namespace gui_gallery {

struct shot {
    // The widget class, -1 for parts of the controller (the title bar).
    int widgetClass = -1;
    // "NN_className": the file name without extension.
    std::string name;
    plat::testing::Capture picture;
};

// Shows the gallery and captures every widget, and the whole client area
// into overview when given. False, with the reason, when there is no
// display or a step fails.
bool captureGallery(std::vector<shot>& shots, std::string& why, plat::testing::Capture* overview = nullptr);

} // namespace gui_gallery
