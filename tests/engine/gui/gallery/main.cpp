// The widget gallery program: run under an X display (Xvfb with Mesa's
// software OpenGL gives the golden images' pixels), it writes one PNG per
// widget class, and gallery.png of the whole window, to
// <build>/test-artifacts/engine_gui_gallery and lists them.
#include "tests/engine/gui/gallery/galleryScene.h"

#include <cstdio>

int main()
{
    std::vector<gui_gallery::shot> shots;
    std::string why;
    plat::testing::Capture overview;
    if (!gui_gallery::captureGallery(shots, why, &overview)) {
        std::fprintf(stderr, "gallery: %s\n", why.c_str());
        return 1;
    }
    int failed = 0;
    for (const gui_gallery::shot& s : shots) {
        const bool written = plat::testing::writeArtifact(s.picture, "engine_gui_gallery", s.name);
        std::printf("%s %s\n", written ? "wrote" : "could not write", s.name.c_str());
        failed += written ? 0 : 1;
    }
    // The whole window, to see the widgets side by side.
    failed += plat::testing::writeArtifact(overview, "engine_gui_gallery", "gallery") ? 0 : 1;
    return failed == 0 ? 0 : 1;
}
