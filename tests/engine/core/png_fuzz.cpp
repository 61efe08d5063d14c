// Feeds arbitrary bytes to the PNG reader: it must fail cleanly or deliver a
// picture, never crash, read out of bounds or allocate what the data declare.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/FCImageHandleBase.h"
#include "engine/system/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Quiet, and decoding with the platform codecs, as every image object does.
    static const FCImageHandleFactory_Gdiplus codecs;
    static const bool ready
        = (VYR::SYSTEM::setConsoleSink([](std::string_view) {}), installFactory(&codecs, false), true);
    (void)ready;
    FCObjImage picture;
    if (picture.loadFromMemory(data, size, IMG_PNG) && picture.isValid())
        picture.convertTo24Bit();
    return 0;
}
