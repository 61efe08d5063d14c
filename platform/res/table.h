// Layout of the resource table that tools/resgen writes into the generated
// source of the resources library. Only platform/res and that source use it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::res::generated {

struct entry {
    const char* type;
    const char* name;
    const unsigned char* bytes;
    std::uint32_t size;
    int hotX; // -1 when the manifest gives no hot spot
    int hotY;
};

extern const entry table[];
extern const std::size_t tableSize;

} // namespace plat::res::generated
