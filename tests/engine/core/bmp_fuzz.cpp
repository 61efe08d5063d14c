// Feeds arbitrary bytes to the BMP reader: it must fail cleanly or deliver a
// picture, never crash, read out of bounds or allocate what the data declare.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/FCImageHandleBase.h"
#include "engine/system/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (VYR::SYSTEM::setConsoleSink([](std::string_view) {}), true);
    (void)quiet;
    FCObjImage picture;
    if (picture.loadFromMemory(data, size, IMG_BMP) && picture.isValid())
        picture.convertTo24Bit();
    return 0;
}
