// Captures the console lines written while it lives.
#pragma once

#include <string>
#include <string_view>

#include "engine/system/console.h"

namespace VYR::TEST {

class consoleCapture {
public:
    consoleCapture()
        : previous_(SYSTEM::setConsoleSink([this](std::string_view s) { text.append(s); }))
    {
    }
    ~consoleCapture() { SYSTEM::setConsoleSink(std::move(previous_)); }
    consoleCapture(const consoleCapture&) = delete;
    consoleCapture& operator=(const consoleCapture&) = delete;

    std::string text;

private:
    SYSTEM::consoleSink previous_;
};

} // namespace VYR::TEST
