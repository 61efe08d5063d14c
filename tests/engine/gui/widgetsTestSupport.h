// Test doubles for the widget classes: the recording painter extended with
// picture-box quads and a texture table, a fixture that installs it, and
// helpers that queue clicks, drags, wheel steps and keys as the window
// procedure would.
#pragma once

#include "guiTestSupport.h"

namespace gui_testing {

// The drawing and canvas overrides append lines to the inherited log, and drawQuad and pushCanvas
// also keep the data behind them. A test can thus check the order of calls through log and their
// content through quads and spaces.
class widgetPainter : public recordingPainter {
public:
    bool cacheQuad(quadGeometry& q) override
    {
        // acceptGrids sets both the quad's own flag and the answer, so the two agree and a test
        // switches caching for all quads at once.
        q.cached = acceptGrids;
        return acceptGrids;
    }
    void drawQuad(quadGeometry& q, const widget* owner) override
    {
        // A quad without an owner is logged as "quad ?" and leaves no entry in quads. For an owned
        // one the copy is taken before dirty is cleared, so it still holds the dirty value the
        // caller passed in. A later draw under the same id replaces it.
        log.push_back("quad " + (owner ? owner->getId() : std::string("?")));
        if (owner)
            quads[owner->getId()] = q;
        q.dirty = 0;
    }
    void pushTexture(const std::string& id, int mode) override
    {
        log.push_back("push 40 " + id + " mode " + std::to_string(mode));
    }
    bool hasTexture(const std::string& id) const override { return textures.count(id) != 0; }
    bool getTextureSize(const std::string& id, int& w, int& h) const override
    {
        // An unknown id returns false and leaves w and h untouched.
        const auto it = textures.find(id);
        if (it == textures.end())
            return false;
        w = it->second.first;
        h = it->second.second;
        return true;
    }
    int getRenderType() const override { return renderType; }
    bool pushCanvas(const canvasSpace& space) override
    {
        for (const char* state : {"79", "76", "75", "74", "transform", "camera", "3", "35"})
            log.push_back(std::string("push ") + state);
        spaces.push_back(space);
        return pushScissor(clipRect{static_cast<float>(space.x), static_cast<float>(space.y),
            static_cast<float>(space.width), static_cast<float>(space.height)});
    }
    void popCanvas() override
    {
        // This order is not the reverse of pushCanvas, and a comparison of the whole log depends
        // on it as written.
        for (const char* state : {"79", "76", "75", "camera", "transform", "74", "3", "35"})
            log.push_back(std::string("pop ") + state);
        popScissor();
    }

    std::map<std::string, std::pair<int, int>> textures{{"GUI_NULL_ICON", {16, 16}}};
    std::map<std::string, quadGeometry> quads;
    std::vector<canvasSpace> spaces;
    int renderType = 0;
};

class widgetFixture : public guiFixture {
protected:
    void SetUp() override
    {
        guiFixture::SetUp();
        auto p = std::make_unique<widgetPainter>();
        // The raw pointer is taken before the move, which leaves p empty; wp and painter then name
        // the same object.
        wp = p.get();
        painter = wp;
        gui->setPainter(std::move(p));
        // Text 12 pixels high (9 points), 10 pixels a character.
        faceAdvance() = 10;
        ASSERT_EQ(gui->getFonts().addFont("F12", "Arial", 9, false, false), "F12");
    }
    void TearDown() override
    {
        // Undoes the 10 pixels a character from SetUp, so later tests measure text with 7.
        faceAdvance() = 7;
        guiFixture::TearDown();
    }

    void click(widget* target, float x = 0, float y = 0)
    {
        // The three events are queued before a single tick, so one pass handles them in this
        // order.
        queue(IN::MOUSE_LEFT_DOWN, target, x, y);
        queue(IN::MOUSE_LEFT_UP, target, x, y);
        queue(IN::MOUSE_LEFT_CLICK, target, x, y);
        tick();
    }
    void wheel(widget* target, float steps)
    {
        input->eventQueue.emplace_back(IN::MOUSE_WHEEL,
            widget::eventPointer(new IN::inputEvent(IN::MOUSE_WHEEL, target, nullptr, 0, 0, 0, 0, steps)));
        tick();
    }
    void key(widget* target, int vk)
    {
        queueKey(IN::KEY_DOWN, target, vk);
        tick();
    }
    void drag(widget* target, float x, float y, float dx, float dy)
    {
        // Sends the movement alone, with no press before it and no MOUSE_LEFT_DRAG_LEAVE after it.
        // A test of a drag's end queues that event itself.
        input->eventQueue.emplace_back(IN::MOUSE_LEFT_DRAG,
            widget::eventPointer(new IN::inputEvent(IN::MOUSE_LEFT_DRAG, target, nullptr, x, y, dx, dy, 0)));
        tick();
    }
    // Horizontal and vertical layout offsets of w.
    static float offsetH(widget* w)
    {
        layout::HORIZONTAL_ALIGNMENT m{};
        float o = 0;
        bool p = false;
        w->getLayout().getHorizontalAlignment(m, o, p);
        return o;
    }
    static float offsetV(widget* w)
    {
        layout::VERTICAL_ALIGNMENT m{};
        float o = 0;
        bool p = false;
        w->getLayout().getVerticalAlignment(m, o, p);
        return o;
    }

    widgetPainter* wp = nullptr;
};

} // namespace gui_testing
