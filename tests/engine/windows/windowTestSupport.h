// Test doubles for engine windows: a renderer that records the calls of the
// loop instead of drawing, and a GUI controller with rectangular widgets
// that records what it drains.
#pragma once

#include "engine/rendering/audioRenderer.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/dropFileEvent.h"
#include "engine/system/inputContext.h"
#include "engine/windows/winMain.h"
#include "engine/windows/windowGui.h"
#include "platform/win/errors.h"
#include "platform/win/waits.h"
#include "tests/engine/rendering/fixedFace.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Records "createContext", "makeCurrent", ... in calls.
class recordingRenderer : public VYR::RENDERING::renderGL {
public:
    bool createContext(HDC dc, HWND hwnd, bool& recreate) override
    {
        recreate = recreateNext;
        recreateNext = false;
        calls.push_back("createContext");
        if (failCreateWith) {
            plat::win::setLastError(failCreateWith);
            return false;
        }
        live = dc && hwnd;
        return live;
    }
    bool makeCurrentContext() override { return live; }
    bool deleteContext() override
    {
        calls.push_back("deleteContext");
        const bool was = live;
        live = false;
        return was;
    }
    void swapBuffers() override { calls.push_back("swapBuffers"); }
    bool canPresentArea() override { return presentsAreas; }
    bool presentArea(int x, int y, int width, int height) override
    {
        calls.push_back("presentArea " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " "
            + std::to_string(height));
        return presentsAreas && presentSucceeds;
    }
    bool init() override
    {
        calls.push_back("init");
        return true;
    }
    void emptyDiscardList() override { calls.emplace_back("emptyDiscardList"); }
    void resetDevice(VYR::RENDERING::renderingContext* c) override { calls.push_back("resetDevice"); }

    std::vector<std::string> calls;
    bool live = false;
    // Whether it can show part of the back buffer, and whether showing it
    // then works.
    bool presentsAreas = false;
    bool presentSucceeds = true;
    // The next createContext asks for the window to be built again.
    bool recreateNext = false;
    // Non-zero: createContext fails with this error.
    std::uint32_t failCreateWith = 0;
};

// A widget is a rectangle in GUI coordinates; widgets are told apart by address.
struct fakeWidget {
    float x0, y0, x1, y1;
};

class fakeGui : public VYR::SYSTEM::windowGui {
public:
    using windowGui::windowGui;
    VYR::GUI::widget* getWidgetBelowMouse(float x, float y) override
    {
        for (auto* w : widgets)
            if (x >= w->x0 && x < w->x1 && y >= w->y0 && y < w->y1)
                return reinterpret_cast<VYR::GUI::widget*>(w);
        return nullptr;
    }
    VYR::GUI::widget* getDesktopWidget() override { return reinterpret_cast<VYR::GUI::widget*>(&desktop); }
    VYR::GUI::widget* getFocusWidget() override { return focus; }
    void deliverDrop(
        VYR::GUI::widget* target, VYR::SYSTEM::sharedPointer<VYR::SYSTEM::INPUT::dropFileEvent>& e) override
    {
        drops.push_back(e->path);
        dropEvents.push_back(*e);
    }
    void showFullScreenTitleBar(bool on) override { titleBarShown = on; }
    void render() override
    {
        if (onRender)
            onRender();
    }
    bool canRenderArea() const override { return rendersAreas; }
    bool renderArea(int x, int y, int width, int height) override
    {
        if (onRenderArea)
            onRenderArea(x, y, width, height);
        return rendersAreas;
    }
    // Whether another thread gets the GUI mutex (waiting up to 30 s).
    bool lockableFromAnotherThread()
    {
        bool got = false;
        std::thread([&] {
            got = plat::win::acquired(guiMutex.wait(30000));
            if (got)
                guiMutex.release();
        }).join();
        return got;
    }

    std::vector<fakeWidget*> widgets;
    fakeWidget desktop{0, 0, 0, 0};
    VYR::GUI::widget* focus = nullptr;
    std::vector<std::string> drops;
    std::vector<VYR::SYSTEM::INPUT::dropFileEvent> dropEvents;
    bool titleBarShown = false;
    // Run where the GUI would draw.
    std::function<void()> onRender;
    // Whether it draws rectangles alone, and what runs where it would.
    bool rendersAreas = false;
    std::function<void(int, int, int, int)> onRenderArea;
};

inline VYR::SYSTEM::windowGui* makeFakeGui(VYR::SYSTEM::winMain* w) { return new fakeGui(w); }

} // namespace testing_support
