// What the GUI benchmarks share: a painter that only counts what it is
// given, a face whose glyphs all advance 7 pixels, and an engine window
// (never shown) whose controller draws with them on a 1920 x 1080 area.
#pragma once

#include "engine/gui/guiController.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/winMain.h"

#include <memory>
#include <string>

namespace gui_bench {

using namespace VYR::GUI;

class countingPainter : public guiPainter {
public:
    void pushSkin(const std::string&, bool) override {}
    void pushAlpha() override {}
    void pushBlend() override {}
    void popState(int) override {}
    bool pushScissor(const clipRect& r) override { return r.width > 0 && r.height > 0; }
    void popScissor() override {}
    bool cacheGrid(gridGeometry& g) override { return g.cached = true; }
    void drawGrid(gridGeometry& g, const widget*) override
    {
        ++grids;
        g.dirty = 0;
    }
    void discardGrid(gridGeometry& g) override { g.cached = false; }
    void drawText(const font&, const std::string& text, int, int, const VYR::CORE::color&) override
    {
        chars += text.size();
    }
    std::size_t grids = 0, chars = 0;
};

class fixedFace : public fontFace {
public:
    bool measure(const std::string& text, int& width) const override
    {
        width = static_cast<int>(text.size()) * 7;
        return true;
    }
};

inline std::unique_ptr<fontFace> loadFace(const std::string&, int, bool, bool)
{
    return std::make_unique<fixedFace>();
}

struct guiWindow {
    guiWindow()
    {
        guiController::install();
        font::setFaceLoader(&loadFace);
        win = std::make_unique<VYR::SYSTEM::winMain>(nullptr, nullptr, false, false, "bench");
        gui = static_cast<guiController*>(win->getGuiController());
        auto p = std::make_unique<countingPainter>();
        painter = p.get();
        gui->setPainter(std::move(p));
        win->getRenderingContext()->width = 1920;
        win->getRenderingContext()->height = 1080;
        gui->init();
    }
    std::unique_ptr<VYR::SYSTEM::winMain> win;
    guiController* gui = nullptr;
    countingPainter* painter = nullptr;
};

} // namespace gui_bench
