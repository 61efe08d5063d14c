// Our BMP codec: uncompressed and bit-field device-independent bitmaps of
// 1 to 32 bits, bottom-up. The file's pixel rows are the picture's memory.
#pragma once

#include "engine/core/FCImageHandleBase.h"

class FCImageHandle_Bmp : public FCImageHandleBase {
public:
    // Refuses data that do not hold the file header, an info header of at
    // least 40 bytes, its masks and palette, and a pixel offset inside the
    // data; top-down and run-length files are refused. Rows the data do not
    // reach stay zero.
    bool readMemory(const uint8_t* data, size_t size, PCL_Interface_Composite<FCObjImage>& frames,
        FCPropertyBag& properties) const override;
    // Header, palette (8 bits or fewer) or masks (bit fields), then the
    // picture's memory unchanged.
    bool writePicture(const char* path, const FCObjImage& picture, const FCPropertyBag& properties) const override;
};
