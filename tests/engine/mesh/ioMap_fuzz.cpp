// Fuzz target of the raw value-map reader: the first two bytes choose the
// sides, the rest is the file. Any input gives true or false without
// writing outside the grid.
#include "engine/mesh/ioMap.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int w = static_cast<signed char>(data[0]);
    const int h = static_cast<signed char>(data[1]);
    const auto length = static_cast<std::uint32_t>(size - 2);
    VYR::SYSTEM::map<float> f;
    VYR::IO::ioMap<float>::loadMapRAWFromMemory(data + 2, length, w, h, f);
    VYR::SYSTEM::map<unsigned int> u;
    VYR::IO::ioMap<unsigned int>::loadMapRAWFromMemory(data + 2, length, static_cast<unsigned long>(data[0] & 15), u);
    VYR::SYSTEM::map<signed char> c;
    VYR::IO::ioMap<signed char>::loadMapRAWFromMemory(data + 2, length, w, w, c);
    return 0;
}
