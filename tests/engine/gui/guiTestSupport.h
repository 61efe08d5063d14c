// Test doubles of the GUI toolkit: a painter that records what a pass
// draws, a face whose glyphs all advance the same number of pixels, and a
// fixture with an engine window whose controller uses both.
#pragma once

#include "engine/gui/canvas.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/inputContext.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winMain.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gui_testing {

using namespace VYR::GUI;
namespace IN = VYR::SYSTEM::INPUT;

class recordingPainter : public guiPainter {
public:
    void pushSkin(const std::string& id, bool enabled) override
    {
        log.push_back("push 40 " + (enabled ? id : std::string("-")));
    }
    void pushAlpha() override { log.push_back("push 0"); }
    void pushBlend() override { log.push_back("push 1"); }
    void popState(int channel) override { log.push_back("pop " + std::to_string(channel)); }
    bool pushScissor(const clipRect& r) override
    {
        pushed.push_back(r);
        clipRect top = r;
        if (!clips.empty()) {
            const clipRect& o = clips.back();
            const float x0 = std::max(o.x, r.x), y0 = std::max(o.y, r.y);
            const float x1 = std::min(o.x + o.width, r.x + r.width), y1 = std::min(o.y + o.height, r.y + r.height);
            top = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
        clips.push_back(top);
        return top.width > 0 && top.height > 0;
    }
    void popScissor() override
    {
        if (!clips.empty())
            clips.pop_back();
    }
    bool cacheGrid(gridGeometry& g) override
    {
        g.cached = acceptGrids;
        return acceptGrids;
    }
    void drawGrid(gridGeometry& g, const widget* owner) override
    {
        log.push_back("draw " + (owner ? owner->getId() : std::string("?")));
        if (owner)
            grids[owner->getId()] = g;
        g.dirty = 0;
    }
    void discardGrid(gridGeometry& g) override { g.cached = false; }
    void drawText(const font&, const std::string& text, int x, int y, const VYR::CORE::color& c) override
    {
        log.push_back("text " + text);
        texts.push_back({text, x, y, c});
    }

    // Textures made through the painter: size, depth and uploads.
    struct textureRecord {
        int width = 0, height = 0, bits = 0, uploads = 0;
    };
    bool hasTexture(const std::string& id) const override { return textures.count(id) != 0; }
    bool getTextureSize(const std::string& id, int& w, int& h) const override
    {
        auto it = textures.find(id);
        if (it == textures.end())
            return false;
        w = it->second.width, h = it->second.height;
        return true;
    }
    int getTextureBits(const std::string& id) const override
    {
        auto it = textures.find(id);
        return it == textures.end() ? 0 : it->second.bits;
    }
    bool createTexture(const std::string& id, int w, int h, int bits) override
    {
        return textures.emplace(id, textureRecord{w, h, bits, 0}).second;
    }
    bool updateTexture(const std::string& id, const void*) override
    {
        auto it = textures.find(id);
        return it != textures.end() && ++it->second.uploads > 0;
    }
    std::map<std::string, textureRecord> textures;

    struct textCall {
        std::string text;
        int x, y;
        VYR::CORE::color c;
    };
    std::vector<std::string> log;
    std::map<std::string, gridGeometry> grids;
    std::vector<textCall> texts;
    // The clip stack, each entry combined with the one below, and every
    // rectangle pushed as it was given.
    std::vector<clipRect> clips;
    std::vector<clipRect> pushed;
    bool acceptGrids = true;
};

// The characters every fixedFace has measured: one glyph look-up each.
inline std::size_t& measuredCharacters()
{
    static std::size_t count = 0;
    return count;
}

// Every character advances `advance` pixels.
class fixedFace : public fontFace {
public:
    explicit fixedFace(int advance) : advance(advance) { }
    bool measure(const std::string& text, int& width) const override
    {
        measuredCharacters() += text.size();
        width = static_cast<int>(text.size()) * advance;
        return true;
    }
    int advance;
};

inline int& faceAdvance()
{
    static int advance = 7;
    return advance;
}

inline std::unique_ptr<fontFace> loadFixedFace(const std::string&, int, bool, bool)
{
    return std::make_unique<fixedFace>(faceAdvance());
}

// An engine window (never shown) with a controller on a recording painter,
// a 800 x 600 client area and a fixed-advance font.
class guiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiController::install();
        font::setFaceLoader(&loadFixedFace);
        win = makeWindow();
        gui = dynamic_cast<guiController*>(win->getGuiController());
        ASSERT_NE(gui, nullptr);
        auto p = std::make_unique<recordingPainter>();
        painter = p.get();
        gui->setPainter(std::move(p));
        win->getRenderingContext()->width = 800;
        win->getRenderingContext()->height = 600;
        ASSERT_TRUE(gui->init());
        input = win->getInputContext();
        clock = win->getUpdateContext();
    }
    void TearDown() override
    {
        win.reset();
        font::setFaceLoader(nullptr);
    }
    // The engine window the controller lives in; a fixture may hand back one that records more.
    virtual std::unique_ptr<VYR::SYSTEM::winMain> makeWindow()
    {
        return std::make_unique<VYR::SYSTEM::winMain>(nullptr, nullptr, false, false, "guiTest");
    }

    // Queues an event as the window procedure does.
    void queue(IN::EVENT_TYPE type, widget* target, float x = 0, float y = 0)
    {
        input->eventQueue.emplace_back(
            type, widget::eventPointer(new IN::inputEvent(type, target, nullptr, x, y, 0, 0, 0)));
    }
    void queueKey(IN::EVENT_TYPE type, widget* target, int key)
    {
        input->eventQueue.emplace_back(type, widget::eventPointer(new IN::inputEvent(type, target, nullptr, key, 0)));
    }
    // Advances the update clock by ms and runs one update.
    void tick(unsigned ms = 0)
    {
        clock->updateElapsedTime = ms;
        clock->totalTime = clock->totalTime.cV() + ms;
        gui->update();
    }

    std::unique_ptr<VYR::SYSTEM::winMain> win;
    guiController* gui = nullptr;
    recordingPainter* painter = nullptr;
    IN::inputContext* input = nullptr;
    VYR::SYSTEM::updateContext* clock = nullptr;
};

// Records the events a widget receives, by type.
struct eventLog {
    void onEvent(const IN::inputEvent* e)
    {
        types.push_back(e->type);
        targets.push_back(e->widget);
        sources.push_back(e->sourceWidget);
        xs.push_back(e->x);
        ys.push_back(e->y);
    }
    IN::inputEventDelegate handler() { return IN::inputEventDelegate::fromMethod<&eventLog::onEvent>(this); }
    void listen(widget* w, std::initializer_list<int> codes)
    {
        for (int c : codes) {
            auto d = handler();
            w->registerInputEventCallBack(static_cast<IN::EVENT_TYPE>(c), d);
        }
    }
    std::vector<int> types;
    std::vector<widget*> targets;
    std::vector<widget*> sources;
    std::vector<float> xs, ys;
};

} // namespace gui_testing
