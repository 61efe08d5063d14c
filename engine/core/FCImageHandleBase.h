// Codecs of the image library. A handler decodes a file image into frames
// (pictures) and writes a picture to a file; the factory makes the handler
// for an image type derived from a file extension. BMP and TGA are our own
// codecs; JPEG, GIF, PNG and TIFF go through the platform's image libraries.
// Handlers and factories keep no state, and the current factory is an atomic
// pointer to a factory that lives until the process ends, so pictures may be
// decoded and saved on any thread while another thread installs a factory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/FCObjImage.h"
#include "engine/core/FCPropertyBag.h"

// Image type codes exchanged by factories and handlers.
enum FCImageFormat : int {
    IMG_UNKNOW = 0,
    IMG_BMP = 1,
    IMG_PCX = 2,
    IMG_JPG = 3,
    IMG_GIF = 4,
    IMG_TGA = 5,
    IMG_TIF = 6,
    IMG_PNG = 7,
    IMG_PSD = 8,
    IMG_ICO = 9,
    IMG_XPM = 10,
    IMG_PHOXO = 11,
};

class FCImageHandleBase {
public:
    virtual ~FCImageHandleBase() = default;

    // Reads the whole file and hands it to readMemory; false when it cannot
    // be opened, is empty or is too large to be a picture.
    virtual bool readFile(
        const char* path, PCL_Interface_Composite<FCObjImage>& frames, FCPropertyBag& properties) const;
    // Decodes the bytes and appends one picture per frame. A handler may
    // replace the properties with those it read. On failure the frames list
    // is left empty and one console line names the format and the reason.
    virtual bool readMemory(
        const uint8_t* data, size_t size, PCL_Interface_Composite<FCObjImage>& frames, FCPropertyBag& properties) const;
    // Writes the first frame with writePicture; false for an empty list.
    virtual bool writeFile(
        const char* path, const PCL_Interface_Composite<FCObjImage>& frames, const FCPropertyBag& properties) const;
    // Writes one picture (plat::fs::fileReplacement: a failed write keeps
    // the old file); false for a picture without pixels, a failed write or a
    // handler that cannot write, errno then the system's reason where there
    // is one (else 0).
    virtual bool writePicture(const char* path, const FCObjImage& picture, const FCPropertyBag& properties) const;

protected:
    // Writes "<format>: <reason>" to the console; returns false, errno as
    // it was.
    static bool fail(const char* format, const std::string& reason);
};

class FCImageHandleFactory {
public:
    virtual ~FCImageHandleFactory() = default;
    // The type for the text after the last '.' of the path, lower-cased:
    // "jpg"/"jpeg" 3, "gif" 4, "png" 7, "bmp" 1, "pcx" 2, "tif"/"tiff" 6,
    // "tga" 5, "ico" 9, "psd" 8, "xpm" 10, "oxo" 11; anything else 0.
    static FCImageFormat typeFromPath(const char* path);
    // A new handler for the type, or null when this factory has none.
    virtual std::unique_ptr<FCImageHandleBase> makeHandler(int type) const = 0;
};

// Our BMP and TGA codecs and the platform's JPEG, GIF, TIFF and PNG codecs.
class FCImageHandleFactory_Gdiplus : public FCImageHandleFactory {
public:
    std::unique_ptr<FCImageHandleBase> makeHandler(int type) const override;
};

// Our BMP and TGA codecs and the read-only JPEG and GIF decoder of
// FCImageHandle_IPicture; no handler for TIFF, PNG or the other types.
class FCImageHandleFactory_IPicture : public FCImageHandleFactory {
public:
    std::unique_ptr<FCImageHandleBase> makeHandler(int type) const override;
};

// The factory every picture decodes and saves with. Until one is installed it
// is an FCImageHandleFactory_IPicture; every image object (img) installs the
// FCImageHandleFactory_Gdiplus.
const FCImageHandleFactory& currentFactory();
// Makes sure a factory is current, as currentFactory does. With queryOnly set
// or a null factory, returns the current one; otherwise makes factory current
// and returns it. The caller keeps the factory, which must live until the
// process ends: nothing is deleted on replacement, since a picture decoding on
// another thread may still be using the factory replaced. Factories hold no
// state, so one object of each kind serves every caller.
const FCImageHandleFactory& installFactory(const FCImageHandleFactory* factory, bool queryOnly);
