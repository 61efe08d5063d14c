// Drives an engine application's loop in display tests: passes until a
// condition holds or for a while, and xdotool aimed at one X window.
#pragma once

#include "engine/windows/application.h"
#include "tests/support/displayFixture.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace plat::testing {

// Runs passes of app's loop until done() holds; false after timeoutMs.
// There is always a first pass, however short the time: a caller that
// pushes input and pumps for a moment relies on it being handled then,
// and a loaded machine can spend the whole moment before the first look
// at the clock.
inline bool runPassesUntil(
    VYR::SYSTEM::application& app, const std::function<bool()>& done, int timeoutMs = waitLimitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        app.runPass();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs passes of app's loop for a while.
inline void runPassesFor(VYR::SYSTEM::application& app, int milliseconds)
{
    runPassesUntil(
        app, [] { return false; }, milliseconds);
}

// Runs xdotool (argv, no shell) with the window's X id after each "--window".
inline int xdotoolOn(const std::string& xid, std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--window")
            args.insert(args.begin() + static_cast<long>(i) + 1, xid);
    return runProgram(args);
}

} // namespace plat::testing
