// Our TGA codec: 8-bit colour-mapped or grey, 15/16-bit 5-5-5, 24- and
// 32-bit pictures, raw or run-length encoded, bottom-up or top-down. The
// writer puts out top-down files with the image ID "Velto -- TGA" and only
// run packets when compressing.
#pragma once

#include "engine/core/FCImageHandleBase.h"

class FCImageHandle_Tga : public FCImageHandleBase {
public:
    // Every read is bounded by size; run-length packets never write past a
    // row. Data that end before the last pixel fail. Sets key 1000 to "1"
    // for a run-length file and "-1" otherwise.
    bool readMemory(const uint8_t* data, size_t size, PCL_Interface_Composite<FCObjImage>& frames,
        FCPropertyBag& properties) const override;
    // Compressed unless key 500 (or, without it, key 1000) reads -1; neither
    // key: raw. 8, 16, 24 and 32 bits only.
    bool writePicture(const char* path, const FCObjImage& picture, const FCPropertyBag& properties) const override;
};
