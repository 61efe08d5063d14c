// What the GUI benchmarks share: a painter that only counts what it is
// given, a face whose glyphs all advance 7 pixels, and an engine window
// (never shown) whose controller draws with them on a 1920 x 1080 area.
#pragma once

#include "engine/gui/guiController.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/windows/application.h"
#include "platform/window/window.h"

#include <GL/gl.h>
#include <chrono>
#include <functional>
#include <thread>
#include "engine/rendering/renderingContext.h"
#include "engine/windows/winMain.h"

#include <memory>
#include <string>

namespace gui_bench {

using namespace VYR::GUI;

class countingPainter : public guiPainter {
public:
    void pushSkin(const std::string&, bool) override { }
    void pushAlpha() override { }
    void pushBlend() override { }
    void popState(int) override { }
    bool pushScissor(const clipRect& r) override { return r.width > 0 && r.height > 0; }
    void popScissor() override { }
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

inline std::unique_ptr<fontFace> loadFace(const std::string&, int, bool, bool) { return std::make_unique<fixedFace>(); }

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

struct rendererHolder {
    VYR::RENDERING::renderGL renderer;
};

// A shown engine window of width x height whose scene is cleared every
// frame (then drawn by `scene` when set) and whose controller draws through
// the OpenGL renderer.
template <int WIDTH, int HEIGHT> class shownWindowOf : public rendererHolder, public VYR::SYSTEM::winMain {
public:
    shownWindowOf() : winMain(&renderer, nullptr, false, false, "")
    {
        setCaption("bench window");
        const plat::win::POINT screen = plat::window::screenSize();
        setRect2D(20, static_cast<float>(screen.y - 40 - HEIGHT), WIDTH, HEIGHT);
    }
    void draw() override
    {
        renderer.clearFrame(0.2f, 0.4f, 0.8f);
        if (scene)
            scene();
        ++frames;
    }
    int frames = 0;
    std::function<void()> scene;
};

// The window added to a loop and run until its first frame is drawn; not
// shown() when no frame comes.
template <int WIDTH, int HEIGHT> struct shownWindowLoopOf {
    shownWindowLoopOf()
    {
        guiController::install();
        font::setFaceLoader(&font::platformFaceLoader);
        window = std::make_unique<shownWindowOf<WIDTH, HEIGHT>>();
        app.addWin(window.get());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (window->frames == 0 && std::chrono::steady_clock::now() < end) {
            app.runPass();
            window->refresh();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        gui = static_cast<guiController*>(window->getGuiController());
    }
    ~shownWindowLoopOf()
    {
        if (window && window->getHWnd()) {
            window->closeWindow();
            app.runPass();
        }
    }
    bool shown() const { return window->frames > 0; }
    // The scene and the GUI drawn once, without the swap.
    void frame()
    {
        window->drawFrame();
        glFinish();
    }
    VYR::SYSTEM::application app;
    std::unique_ptr<shownWindowOf<WIDTH, HEIGHT>> window;
    guiController* gui = nullptr;
};

} // namespace gui_bench
