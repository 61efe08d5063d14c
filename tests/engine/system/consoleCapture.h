// Captures the console text written while it lives: standard output in
// text, standard error in errors.
#pragma once

#include <string>
#include <string_view>

#include "engine/system/console.h"

namespace VYR::TEST {

class consoleCapture {
public:
    consoleCapture()
        : previous_(SYSTEM::setConsoleSink([this](std::string_view s) { text.append(s); }))
        , previousErrors_(SYSTEM::setConsoleErrorSink([this](std::string_view s) { errors.append(s); }))
    {
    }
    ~consoleCapture()
    {
        SYSTEM::setConsoleSink(std::move(previous_));
        SYSTEM::setConsoleErrorSink(std::move(previousErrors_));
    }
    consoleCapture(const consoleCapture&) = delete;
    consoleCapture& operator=(const consoleCapture&) = delete;

    std::string text;
    std::string errors;

private:
    SYSTEM::consoleSink previous_;
    SYSTEM::consoleSink previousErrors_;
};

} // namespace VYR::TEST
