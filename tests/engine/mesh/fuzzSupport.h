// Shared by the mesh fuzz targets: the readers' refusal lines go nowhere.
#pragma once

#include "engine/system/console.h"

namespace meshfuzz {

inline void silenceConsole()
{
    static const bool done = [] {
        VYR::SYSTEM::setConsoleSink([](std::string_view) {});
        return true;
    }();
    (void)done;
}

} // namespace meshfuzz
