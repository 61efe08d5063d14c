// The start page: shown while no case is in work (states 1000 and 1001). It
// draws the background and the practice logo only, and once its first frame
// is on the screen opens the case named on the program's command line.
#pragma once

#include <memory>

#include "app/frame/gwAppWindowInterface.h"
#include "engine/system/engine.h"

class gwReady : public gwAppWindowInterface {
public:
    explicit gwReady(VYR::SYSTEM::winBase* host);
    ~gwReady() override;

    // The base scene with a plain camera and no model root, no trackball
    // and no key handlers.
    bool initScene() override;
    void applyLanguage() override { }
    void draw() override { render(); }
    // The scene; then, from the second frame on (the first one is on the
    // screen and the splash gone), the command-line case, once.
    void render() override;
    using VYR::GUI::window::render;
    void activate() override;
    bool loadGui() override;
    // Shown in states 1000 and 1001.
    virtual void bindStateEngine();

    VYR::SYSTEM::engine<bool> stateEngine;

private:
    // Frames drawn while a command-line case waits.
    int framesBeforeOpen = 0;

    void onCurrentStateChange(VYR::SYSTEM::engine<bool>* engine);
};
