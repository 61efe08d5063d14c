// Fuzz target of the STL reader: the input is a whole file. Refused input
// must give false and leave the lists as they were; accepted input gives
// three points per normal.
#include "engine/mesh/ioStl.h"
#include "tests/engine/mesh/fuzzSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    meshfuzz::silenceConsole();
    VYR::IO::STL::ioStl::points v{{7, 7, 7}}, n;
    const bool ok = VYR::IO::STL::ioStl::readStlFromMemory(data, size, v, n, nullptr, "fuzz");
    if (!ok && (v.size() != 1 || !n.empty()))
        std::abort();
    if (ok && v.size() != 1 + 3 * n.size())
        std::abort();
    return 0;
}
