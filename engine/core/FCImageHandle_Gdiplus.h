// JPEG, GIF, TIFF and PNG through the platform's image codecs: every frame
// (GIF frames composited, TIFF pages) becomes a picture in the pixel format
// the file holds (indexed and grey 1, 4 or 8 bits with their palette, RGB 24,
// RGBA 32 bits); GIF timing and EXIF/TIFF tags become properties.
#pragma once

#include "engine/core/FCImageHandleBase.h"

class FCImageHandle_Gdiplus : public FCImageHandleBase {
public:
    explicit FCImageHandle_Gdiplus(FCImageFormat type) : type_(type) { }

    // Replaces the properties with those read: 2000 one 16-digit field of
    // milliseconds per GIF frame, 2001 the loop count, 5000.. and 10000..
    // the EXIF and TIFF tags. A file without a frame fails.
    bool readMemory(const uint8_t* data, size_t size, PCL_Interface_Composite<FCObjImage>& frames,
        FCPropertyBag& properties) const override;
    // JPEG quality: key 500, else key 3000; empty or "-1" gives 82, other
    // texts read as an int clamped to 1..100.
    bool writePicture(const char* path, const FCObjImage& picture, const FCPropertyBag& properties) const override;

    static int qualityFrom(const FCPropertyBag& properties);
    // The property-list key of a tag read from a file, or 0 for none.
    static int keyForTag(uint32_t tag);

private:
    FCImageFormat type_;
};

// The second, read-only decoder for JPEG and GIF files: the first frame of
// the file, whichever of the two formats its bytes hold, as a 24-bit picture
// (an alpha channel is dropped); no properties. Writing always fails.
class FCImageHandle_IPicture : public FCImageHandleBase {
public:
    bool readMemory(const uint8_t* data, size_t size, PCL_Interface_Composite<FCObjImage>& frames,
        FCPropertyBag& properties) const override;
};
