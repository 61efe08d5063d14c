// The widget gallery under Xvfb: every widget class of one compiled-in
// descriptor, each picture compared with its golden image in
// tests/reference/engine_gui_gallery (2 per channel, 0.1 % of the pixels).
// The pictures stay in <build>/test-artifacts/engine_gui_gallery for review;
// PLENVUE_UPDATE_REFERENCES=1 writes new golden images.
#include "engine/gui/guiTypes.h"
#include "tests/engine/gui/gallery/galleryScene.h"

#include <algorithm>

namespace {

TEST(GalleryDisplay, everyWidgetClassLooksAsItsGoldenImage)
{
    std::vector<gui_gallery::shot> shots;
    std::string why;
    if (!gui_gallery::captureGallery(shots, why)) {
        if (why == "no display")
            GTEST_SKIP() << why;
        FAIL() << why;
    }
    // One picture for every widget class, the title bar besides.
    for (int k = 0; k < VYR::GUI::WC_COUNT; ++k)
        EXPECT_TRUE(std::any_of(shots.begin(), shots.end(), [k](const auto& s) { return s.widgetClass == k; }))
            << "class " << k;
    for (const gui_gallery::shot& s : shots)
        EXPECT_TRUE(plat::testing::matchesReference(s.picture, "engine_gui_gallery", s.name, 2, 0.001)) << s.name;
}

} // namespace
