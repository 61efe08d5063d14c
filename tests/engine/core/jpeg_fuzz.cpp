// Feeds arbitrary bytes to the JPEG reader: it must fail cleanly or deliver a
// picture, never crash, read out of bounds or allocate what the data declare.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/FCImageHandleBase.h"
#include "engine/core/FCImageHandle_Gdiplus.h"
#include "engine/system/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Quiet, and decoding with the platform codecs, as every image object does.
    static const FCImageHandleFactory_Gdiplus codecs;
    static const bool ready
        = (VYR::SYSTEM::setConsoleSink([](std::string_view) {}), installFactory(&codecs, false), true);
    (void)ready;
    FCObjImage picture;
    if (picture.loadFromMemory(data, size, IMG_JPG) && picture.isValid())
        picture.convertTo24Bit();
    // The second reader, which takes the first frame in 24 bits.
    PCL_Interface_Composite<FCObjImage> frames;
    FCPropertyBag properties;
    FCImageHandle_IPicture().readMemory(data, size, frames, properties);
    return 0;
}
