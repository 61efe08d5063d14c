// What the frame's window tests share: an application object with settings,
// a state manager and text tables whose text N reads "tN" in every language.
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
        // Every language reads the same, so tests need not pin one.
        for (auto& table : app.translations)
            for (int i = 0; i < 400; ++i)
                table.push_back(std::string("t").append(std::to_string(i)));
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

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <sys/stat.h>

namespace frame_testing {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of fake programs first on PATH while the object lives; each
// writes its arguments, one a line, to <folder>/<name>.args.
struct fakePrograms {
    explicit fakePrograms(const std::string& folder, std::initializer_list<const char*> names)
        : folder(folder)
        , oldPath(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        for (const char* name : names) {
            const std::string script = folder + "/" + name;
            std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << folder << "/"
                                  << name << ".args\"\n";
            ::chmod(script.c_str(), 0755);
        }
        ::setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
    }
    ~fakePrograms() { ::setenv("PATH", oldPath.c_str(), 1); }
    std::string args(const std::string& name) const { return readFile(folder + "/" + name + ".args"); }
    std::string folder;
    std::string oldPath;
};

} // namespace frame_testing
