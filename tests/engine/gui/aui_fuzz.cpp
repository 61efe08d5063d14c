// Fuzz target of GUI descriptors (".aui"): the input goes through the
// controller's own reader, which creates every widget it names; the widgets
// then live through updates, hit tests and drawing, are saved, and the same
// descriptor is read a second time over them. Nothing may crash, leak, loop
// without bound or read out of bounds.
#include "bench/guiBenchSupport.h"
#include "engine/system/console.h"
#include "engine/system/updateContext.h"
#include "platform/window/window.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace VYR::GUI;

void live(guiController& gui, VYR::SYSTEM::updateContext& clock)
{
    for (unsigned ms : {0u, 40u, 1000u}) {
        clock.updateElapsedTime = ms;
        clock.totalTime = clock.totalTime.cV() + ms;
        gui.update();
        gui.render();
    }
    for (float x : {1.0f, 150.0f, 400.0f, 799.0f, 1500.0f})
        for (float y : {1.0f, 120.0f, 300.0f, 599.0f, 1000.0f})
            gui.getWidgetBelowMouse(x, y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        VYR::SYSTEM::setConsoleSink([](std::string_view) {});
        plat::window::useHeadlessVideo(true);
        return true;
    }();
    (void)quiet;
    static const std::string saved = "/tmp/plenvue-aui-fuzz-" + std::to_string(::getpid()) + ".aui";

    const std::string text(reinterpret_cast<const char*>(data), size);
    // A window never shown, its painter taking every clip and grid, its
    // glyphs 7 pixels wide: no font files, the same layout each run.
    gui_bench::guiWindow window;
    guiController& gui = *window.gui;
    VYR::SYSTEM::updateContext& clock = *window.win->getUpdateContext();
    if (gui.openFromString(text, nullptr, "", false)) {
        live(gui, clock);
        gui.saveToFile(saved);
        std::remove(saved.c_str());
        // Read again over the widgets it made, as a window reloading its layout.
        gui.openFromString(text, nullptr, "", true);
        live(gui, clock);
    }
    return 0;
}
