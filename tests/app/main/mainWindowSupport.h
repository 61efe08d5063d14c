// The program's main window in the test process under Xvfb: an application
// object on a program folder of the test's own (the translations of the
// repository beside it), the main window built with a command line and
// created by the engine's loop, which the tests drive pass by pass. The
// window is not the process's main window, so closing it does not end the
// test program.
#pragma once

#include "app/main/application.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/main/win1.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/item.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/inputContext.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/gl/context.h"
#include "platform/win/messageBox.h"
#include "platform/window/window.h"
#include "tests/support/displayFixture.h"
#include "tests/support/engineLoop.h"
#include "tests/support/guiSettle.h"
#include "tests/support/pinnedFonts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace mainWindowTesting {

namespace fs = std::filesystem;
namespace pt = plat::testing;
namespace pw = plat::window;

using rgb = std::array<int, 3>;

inline bool near(const rgb& a, const rgb& b, int tolerance = 6)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

class mainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        pw::useHeadlessVideo(false);
        if (!pw::startVideo())
            GTEST_SKIP() << "no display";
        plat::gl::setMaxSamples(0);
        pt::pinTestFonts();
        VYR::GUI::guiController::install();
        programFolder = fs::path(std::getenv("HOME")) / "program";
        fs::create_directories(programFolder / "config");
        for (const char* file : {"en.xml", "it.xml", "es.xml"})
            fs::copy_file(fs::path(PLENVUE_SOURCE_DIR) / "resources/config" / file, programFolder / "config" / file,
                fs::copy_options::overwrite_existing);
        boxes = plat::dialog::scriptedProvider();
    }

    void TearDown() override
    {
        if (window && window->getHWnd()) {
            // Closing asks first: answer Yes so the window goes.
            if (boxes)
                boxes->expectMessageBox("", plat::win::IDYES);
            window->closeWindow();
            app->runPass();
        }
        window.reset();
        app.reset();
    }

    // The application and the main window, created and drawn.
    void start(const std::string& commandLine = std::string(), const std::string& title = "Brivant 3D Plenvue Viewer")
    {
        app = std::make_unique<application>(std::string(), title, programFolder.string() + "/");
        window = std::make_unique<win1>(commandLine, title != application::DEFAULT_TITLE);
        window->application = app.get();
        app->mainWindow = window.get();
        ASSERT_TRUE(app->addWin(window.get()));
        ASSERT_TRUE(pumpUntil([&] { return window->getHWnd() != 0 && window->gPanel; })) << "no main window";
        pumpFor(300);
        xid = std::to_string(pw::x11WindowId(window->getHWnd()));
    }

    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = pt::waitLimitMs)
    {
        return pt::runPassesUntil(
            *app,
            [&] {
                window->refresh();
                return done();
            },
            timeoutMs);
    }
    void pumpFor(int milliseconds)
    {
        pt::runPassesUntil(
            *app,
            [&] {
                window->refresh();
                return false;
            },
            milliseconds);
    }

    // Passes until no shown widget fades and the window at rest is on the
    // screen: before pixels are read after a widget changed state.
    bool settle(int timeoutMs = pt::waitLimitMs)
    {
        return pt::runPassesUntilSettled(*app, *window, *window->getGui(), timeoutMs);
    }

    // The client area as the screen shows it; rgb(x, y) with y up.
    pt::Capture screen()
    {
        pt::Capture c;
        const auto* context = window->getRenderingContext();
        EXPECT_TRUE(pt::captureScreen(0, 0, context->width.cV(), context->height.cV(), c));
        return c;
    }
    // The client area once the window is at rest (settle): what a person
    // sees after a change, with no colour caught halfway through a fade.
    pt::Capture screenAtRest()
    {
        EXPECT_TRUE(settle()) << "the window never came to rest";
        return screen();
    }
    int width() const { return window->getRenderingContext()->width.cV(); }
    int height() const { return window->getRenderingContext()->height.cV(); }

    // A click in GUI coordinates (y up) on the widget's centre.
    int click(VYR::GUI::widget* w)
    {
        const auto p = w->getAbsolutePos();
        const int x = static_cast<int>(p.x + w->getWidth() / 2);
        const int y = static_cast<int>(p.y + w->getHeight() / 2);
        return clickAt(x, y);
    }
    // A click on the widget's centre once the window finds the widget under
    // the pointer there (pointOnceAt). False when it never comes under the
    // pointer.
    bool clickOnceBelow(VYR::GUI::widget* w)
    {
        return pointOnceAt(w) && pt::xdotoolOn(xid, {"click", "--window", "1"}) == 0;
    }
    // The pointer on the widget's centre, until the window finds the widget
    // (or one of its parts) under it: a drop-down entry placed while the
    // window still takes its size is sought again where it ends up, instead
    // of pointing at what lies there by then. False when it never comes
    // under the pointer.
    bool pointOnceAt(VYR::GUI::widget* w)
    {
        auto* input = window->getGui()->getInputContext();
        const auto below = [&] {
            for (const VYR::GUI::widget* u = input ? input->widgetBelowMouse : nullptr; u; u = u->getParent())
                if (u == w)
                    return true;
            return false;
        };
        int movedX = -1, movedY = -1;
        const bool found = pumpUntil([&] {
            const auto p = w->getAbsolutePos();
            const int x = static_cast<int>(p.x + w->getWidth() / 2);
            const int y = height() - 1 - static_cast<int>(p.y + w->getHeight() / 2);
            if (x != movedX || y != movedY) {
                pt::xdotoolOn(xid, {"mousemove", "--window", std::to_string(x), std::to_string(y)});
                movedX = x;
                movedY = y;
                return false;
            }
            return below();
        });
        return found;
    }
    int clickAt(int x, int y)
    {
        const int screenY = height() - 1 - y;
        pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(x), std::to_string(screenY)});
        pumpFor(50);
        return pt::xdotoolOn(xid, {"click", "--window", "1"});
    }
    unsigned long state() const { return app->stateManager->currentState.cV(); }

    fs::path programFolder;
    std::unique_ptr<application> app;
    std::unique_ptr<win1> window;
    plat::dialog::ScriptedProvider* boxes = nullptr;
    std::string xid;
};

} // namespace mainWindowTesting
