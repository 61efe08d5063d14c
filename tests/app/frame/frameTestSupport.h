// What the frame's window tests share: an application object with settings,
// a state manager and an English text table whose text N reads "tN".
#pragma once

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"

#include <filesystem>
#include <string>

namespace frame_testing {

struct testApplication {
    testApplication() : app("", "Plenvue", std::filesystem::temp_directory_path().string() + "/")
    {
        app.settings = &settings;
        app.stateManager = &states;
        states.application = &app;
        for (int i = 0; i < 400; ++i)
            app.translations[0].push_back("t" + std::to_string(i));
    }
    ~testApplication()
    {
        app.settings = nullptr;
        app.stateManager = nullptr;
    }
    applicationInterface app;
    applicationSettings settings;
    applicationStateManager states;
};

} // namespace frame_testing
