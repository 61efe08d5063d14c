// Fuzz target of GUI descriptors (".aui"): the input goes through the
// controller's own reader, which creates every widget it names; the widgets
// then live through updates, hit tests and drawing, are saved, and the same
// descriptor is read a second time over them. Nothing may crash, leak, loop
// without bound or read out of bounds.
#include "engine/rendering/font.h"
#include "engine/gui/guiController.h"
#include "engine/gui/guiPainter.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/console.h"
#include "engine/system/updateContext.h"
#include "engine/system/winMain.h"
#include "platform/window/window.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace VYR::GUI;

// Accepts every clip and grid, so that each widget draws all it has.
class acceptingPainter : public guiPainter {
public:
    void pushSkin(const std::string&, bool) override {}
    void pushAlpha() override {}
    void pushBlend() override {}
    void popState(int) override {}
    bool pushScissor(const clipRect& r) override { return r.width > 0 && r.height > 0; }
    void popScissor() override {}
    bool cacheGrid(gridGeometry& grid) override
    {
        grid.cached = true;
        return true;
    }
    void drawGrid(gridGeometry& grid, const widget*) override { grid.dirty = 0; }
    void discardGrid(gridGeometry& grid) override { grid.cached = false; }
    void drawText(const font&, const std::string&, int, int, const VYR::CORE::color&) override {}
};

// Every character advances 7 pixels: no font files, the same layout each run.
class fixedFace : public fontFace {
public:
    bool measure(const std::string& text, int& width) const override
    {
        width = static_cast<int>(text.size()) * 7;
        return true;
    }
};

std::unique_ptr<fontFace> loadFixedFace(const std::string&, int, bool, bool) { return std::make_unique<fixedFace>(); }

void live(guiController& gui, VYR::SYSTEM::updateContext& clock)
{
    for (unsigned ms : {0u, 40u, 1000u}) {
        clock.updateElapsedTime = ms;
        clock.totalTime = clock.totalTime.cV() + ms;
        gui.update();
        gui.render();
    }
    for (float x : {1.0f, 150.0f, 400.0f, 799.0f})
        for (float y : {1.0f, 120.0f, 300.0f, 599.0f})
            gui.getWidgetBelowMouse(x, y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        VYR::SYSTEM::setConsoleSink([](std::string_view) {});
        plat::window::useHeadlessVideo(true);
        guiController::install();
        font::setFaceLoader(&loadFixedFace);
        return true;
    }();
    (void)ready;
    static const std::string saved = "/tmp/plenvue-aui-fuzz-" + std::to_string(::getpid()) + ".aui";

    const std::string text(reinterpret_cast<const char*>(data), size);
    VYR::SYSTEM::winMain window(nullptr, nullptr, false, false, "auiFuzz");
    auto* gui = dynamic_cast<guiController*>(window.getGuiController());
    if (!gui)
        return 0;
    gui->setPainter(std::make_unique<acceptingPainter>());
    window.getRenderingContext()->width = 800;
    window.getRenderingContext()->height = 600;
    if (!gui->init())
        return 0;
    VYR::SYSTEM::updateContext& clock = *window.getUpdateContext();
    if (gui->openFromString(text, nullptr, "", false)) {
        live(*gui, clock);
        gui->saveToFile(saved);
        std::remove(saved.c_str());
        // Read again over the widgets it made, as a window reloading its layout.
        gui->openFromString(text, nullptr, "", true);
        live(*gui, clock);
    }
    return 0;
}
